// The options button's command.
#pragma once

void options_menu();
