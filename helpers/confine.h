// Kernel confinement of the packers we start: a packer may read everywhere
// but write only beneath the folders it is given (Linux Landlock).
#pragma once

#include <string>
#include <vector>

// The Landlock version the kernel offers, 0 when it offers none.
int confinement_version();

// Restricts the calling process (and what it starts) to writing beneath the
// folders given, and to /dev/null and the terminal. Returns 1 when the
// kernel confined it, 0 when the kernel has no Landlock (nothing changed),
// -1 when confinement failed (why says why; the process must not go on).
// Meant for a child between fork and exec.
int confine_writes(const std::vector<std::string>& writable, std::string& why);
