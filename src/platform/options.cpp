#include "platform/platform.h"

PlatformOptions plat_options;

int plat_parse_options(int, char**) { return 0; }
const char* plat_usage() { return ""; }
