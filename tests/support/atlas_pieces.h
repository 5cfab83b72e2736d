// The atlas of the picture files as data: every piece with its picture
// (the first letter of its id), its rectangle and what it shows.
#pragma once

#include <vector>

struct AtlasPiece {
    const char* id;  // "M001".., "B001".., "K001"..
    int x, y, w, h;
    const char* what;
};

extern const std::vector<AtlasPiece> kAtlasPieces;
