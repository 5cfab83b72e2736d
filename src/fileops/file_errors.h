// The messages of copy-engine results inside directory trees, where the
// user may pass over a failed file.
#pragma once

#include <string>

#include "fileops/copy_engine.h"

// For COPY_NO_SOURCE, COPY_NO_TARGET, COPY_READ_ERROR and COPY_WRITE_ERROR:
// shows the message with the file's name and the prompt, waits for a key.
// Returns true when the key was Escape. clear_after: the status line is
// cleared after the key.
[[nodiscard]] bool tree_file_error(CopyResult result, const std::string& name, bool clear_after);
// The out-of-space prompt; waits for a key.
void tree_out_of_space();
// Whether the result is one of the four that tree_file_error reports.
[[nodiscard]] bool is_file_error(CopyResult result);
