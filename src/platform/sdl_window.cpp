// Stand-in until the window backend lands: behaves as the headless frame.
#include "platform/backend.h"

const Backend sdl_backend = headless_backend;
