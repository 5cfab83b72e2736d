// Starting external programs: fork, the redirections, exec of the file named
// by argv[0] (no PATH search, no shell), and the wait.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/backend.h"

namespace {

// The child's side after fork: only async-signal-safe calls. Reports errno
// through the pipe when it cannot get to the program.
[[noreturn]] void exec_child(const PlatProcess& p, char* const argv[], int report)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        signal(s, SIG_DFL);
    if (!p.directory.empty() && chdir(p.directory.c_str()) != 0)
        goto failed;
    if (!p.input.empty()) {
        int fd = open(p.input.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0)
            goto failed;
        close(fd);
    }
    if (!p.output.empty()) {
        int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (p.append ? O_APPEND : O_TRUNC);
        int fd = open(p.output.c_str(), flags, 0666);
        if (fd < 0 || dup2(fd, 1) < 0)
            goto failed;
        close(fd);
    }
    execv(argv[0], argv);
failed:
    int e = errno;
    (void)!write(report, &e, sizeof e);
    _exit(127);
}

int exit_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 255;
}

}  // namespace

int plat_run_process(const PlatProcess& p)
{
    if (p.argv.empty() || p.argv[0].empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& a : p.argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
        exec_child(p, argv.data(), report[1]);
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return -1;
    }
    int err = 0;
    ssize_t n;
    do
        n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof err))
        return -1;
    return exit_status(status);
}
