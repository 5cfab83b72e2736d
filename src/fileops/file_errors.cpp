/*
 * Shows the copy engine's per-file failures on the status line during tree copies and waits for a
 * key. Each table row pairs a result with its message, the pixel column where the file name
 * starts, and the prompt drawn after the name. Results not in the table draw nothing and count as
 * not Escape.
 */
#include "fileops/file_errors.h"

#include "fileops/common.h"
#include "fileops/copy_engine.h"
#include "screen/text.h"

namespace {

struct FileError {
    CopyResult result;
    const char* message;
    int name_x;
    const char* prompt;
};

const FileError file_errors[] = {
    {COPY_NO_SOURCE, "Can't open source file: ", 216, "     Press any key to continue."},
    {COPY_NO_TARGET, "Can't write destination file: ", 264, "   Press any key to continue."},
    {COPY_READ_ERROR, "Read error: ", 120, "       Press any key to continue."},
    {COPY_WRITE_ERROR, "Write error: ", 128, "     Press any key to continue."},
};

}  // namespace

bool is_file_error(CopyResult result)
{
    for (const FileError& e : file_errors)
        if (e.result == result)
            return true;
    return false;
}

bool tree_file_error(CopyResult result, const std::string& name, bool clear_after)
{
    for (const FileError& e : file_errors) {
        if (e.result != result)
            continue;
        status_clear();
        status_at(23, e.message);
        status_at(e.name_x, name);
        // The prompt follows the name at 8 pixels a character: a five-character name after the
        // source message puts the prompt at 216 + 40 = 256.
        status_at(e.name_x + 8 * static_cast<int>(name.size()), e.prompt);
        const int key = wait_key();
        if (clear_after)
            status_clear();
        return key == 27;
    }
    return false;
}

void tree_out_of_space()
{
    status_clear();
    status_at(23, "Out of free space! (Note file system)     Press any key to abort.");
    wait_key();
}
