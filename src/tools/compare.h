// Directory compare: which entries of two listings have no counterpart in
// the other, by one of four rules.
#pragma once

#include <cstdint>

struct Panel;

// The options of the dialog, by their gadget codes.
enum CompareRule : int {
    COMPARE_NAME = 1,
    COMPARE_SIZE = 2,
    COMPARE_NAME_SIZE = 3,
    COMPARE_NAME_DATE_SIZE = 4,
};

struct CompareCounts {
    int32_t left = 0;
    int32_t right = 0;
};

// Selects, in both panels, every entry without a counterpart in the other
// (a file or directory record; "." and ".." take no part) and counts them.
// Selections already made stay.
CompareCounts compare_listings(Panel& left, Panel& right, int rule);
