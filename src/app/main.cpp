// Entry: the platform takes its options, then the program starts as it always has.
#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    int r = plat_parse_options(argc, argv);
    if (r != 0)
        return r > 0 ? 0 : 2;
    return program_main();
}
