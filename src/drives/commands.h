// The drive commands of the main loop's buttons.
#pragma once

void drive_dialog();
void drive_info();
void relabel_dialog();
void format_dialog();
