// A temporary host tree mapped as drive C: (and more), for the tests of the
// DOS personality, the file-system layer, the walk and the drive table.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos.h"

// Each instance makes a fresh temporary directory, clears drives and faults, and maps it as C:,
// the current drive; the destructor undoes all of this so tests do not see each other's drives,
// faults or working directory. Copying is deleted because two copies would remove the same tree.
struct DosTree {
    std::string root;        // host directory of the tree
    // The process directory at construction, restored at destruction because changing DOS drive or
    // directory also moves the host's current directory.
    std::string saved_cwd;

    DosTree() {
        // mkdtemp replaces the trailing X's in place, hence the writable buffer.
        std::string pattern = testing::TempDir() + "qmdosXXXXXX";
        char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        root = pattern;
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf) != nullptr) saved_cwd = buf;
        dos_reset_drives();
        dos_clear_faults();
        EXPECT_EQ(dos_map_drive("C=" + root), 0);
        EXPECT_EQ(dos_set_drive('C'), 0);
    }
    ~DosTree() {
        dos_clear_faults();
        dos_reset_drives();
        // A failed chdir is ignored, since a destructor has no way to report it.
        if (!saved_cwd.empty() && chdir(saved_cwd.c_str()) != 0) {
        }
        // Read-only directories would stop the removal.
        std::error_code ec;
        // Directories reached through links are skipped so chmod never touches targets outside the
        // tree; the error_code overloads keep the destructor from throwing.
        for (auto& e : std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::none, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                chmod(e.path().c_str(), 0755);
        std::filesystem::remove_all(root, ec);
    }
    DosTree(const DosTree&) = delete;
    DosTree& operator=(const DosTree&) = delete;

    std::string host(const std::string& rel) const { return rel.empty() ? root : root + "/" + rel; }
    void dir(const std::string& rel) const { std::filesystem::create_directories(host(rel)); }
    // Parent directories are created first, so nested paths such as "d/data.bin" work in one call.
    void file(const std::string& rel, const std::string& data = "") const {
        std::filesystem::path p(host(rel));
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << data;
    }
    // target is stored as given, so a relative target is read from the link's directory and may be
    // dangling.
    void link(const std::string& target, const std::string& rel) const {
        std::filesystem::create_directories(std::filesystem::path(host(rel)).parent_path());
        EXPECT_EQ(symlink(target.c_str(), host(rel).c_str()), 0);
    }
    // lstat does not follow links, so a dangling link still counts as existing.
    bool exists(const std::string& rel) const {
        struct stat st;
        return lstat(host(rel).c_str(), &st) == 0;
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
