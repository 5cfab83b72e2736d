// Stand-in until the file-system layer lands.
#include "fileops/fs.h"

int file_exists(const char*) { return 0; }
int lfn_available() { return 0; }
