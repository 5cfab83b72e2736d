// A folder mounted through the slow file system (bench/slowfs): every
// request answered after a fixed delay, nothing cached by the kernel. Used by
// the slow-mount tests and the network benchmark. Needs /dev/fuse and the
// right to mount (root here); start() says why when it cannot.
#pragma once

#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class SlowMount {
public:
    SlowMount() = default;
    SlowMount(const SlowMount&) = delete;
    SlowMount& operator=(const SlowMount&) = delete;
    ~SlowMount() { stop(); }

    // Serves source at point (an empty folder) with delay_us before every
    // request. False with the reason in why when it cannot be mounted.
    bool start(const std::string& program, const std::string& source, const std::string& point,
               long delay_us, std::string& why)
    {
        stop();
        if (access(program.c_str(), X_OK) != 0) {
            why = "the slow file system was not built (libfuse3 missing)";
            return false;
        }
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "/dev/fuse cannot be opened here";
            return false;
        }
        struct stat before{};
        if (stat(point.c_str(), &before) != 0) {
            why = "no mount point " + point;
            return false;
        }
        std::vector<std::string> args = {program, source, point, std::to_string(delay_us), "-f"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
            why = "the slow file system could not start";
            return false;
        }
        point_ = point;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            struct stat now{};
            if (stat(point.c_str(), &now) == 0 && now.st_dev != before.st_dev)
                return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why = "the slow file system could not mount (no FUSE here?)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        why = "the slow file system did not mount in time";
        stop();
        return false;
    }

    void stop()
    {
        if (pid_ < 0)
            return;
        if (umount2(point_.c_str(), 0) != 0 && umount2(point_.c_str(), MNT_DETACH) != 0) {
            // Not mounted (any more): the server ends by its signal below.
        }
        int status = 0;
        for (int i = 0; i < 200; i++) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string point_;
};
