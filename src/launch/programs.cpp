#include "launch/programs.h"

#include "config/config.h"

bool program_found(const std::string& path)
{
    return program_exists(path) == 1;
}

int run_program(const std::string&, const std::vector<std::string>&)
{
    return -1;
}

int run_command_line(const std::string&)
{
    return -1;
}
