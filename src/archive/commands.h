// The archive commands of the main loop's buttons.
#pragma once

void list_archives();
void extract_archives();
void pack_selection();
