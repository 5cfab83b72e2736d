// The tools of the main loop's buttons and keys.
#pragma once

void compare_panels();
void export_selection_list();
// 0 done, 1 not enough memory, 2 picture file missing.
int run_blanker(const char* program_dir, int counting);
