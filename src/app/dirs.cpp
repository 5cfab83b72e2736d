// The loop's directory and drive steps, carried out by the drive layer.
#include "app/dirs.h"

#include "dos/drive_table.h"
#include "dos/dos.h"

int enter_directory(const std::string& path)
{
    if (path.empty() || path[0] == ' ')
        return -1;
    return dos_chdir(path) == DOS_OK ? 0 : -1;
}

void select_drive(char letter)
{
    change_drive(letter);
}

char current_drive_letter()
{
    return current_drive();
}

std::string start_directory()
{
    return dos_start_path();
}
