// Starting external programs on the console's terminal: a pseudo-terminal
// of 80x25 whose other side is the program's controlling terminal (in a
// session and process group of its own), the program executed directly from
// its argument vector (no PATH search, no shell), and the wait: its output
// goes to the terminal emulator, the keys typed go to it, and the wait
// sleeps in the front end until one of them or the program's end wakes it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/terminal.h"

extern char** environ;

namespace {

constexpr size_t PASS_BUDGET = 64 * 1024;       // output taken between two looks at the user
constexpr size_t DRAIN_BUDGET = 4 * 1024 * 1024;
constexpr int HANGUP_GRACE_MS = 2000;

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Our environment with TERM saying what the emulator understands, and no
// LINES or COLUMNS of another terminal.
std::vector<std::string> child_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view v(*e);
        if (v.starts_with("TERM=") || v.starts_with("LINES=") || v.starts_with("COLUMNS="))
            continue;
        env.emplace_back(v);
    }
    env.push_back(std::string("TERM=") + TERM_TYPE);
    return env;
}

std::vector<char*> pointers(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (const std::string& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// The master side of a new 80x25 pseudo-terminal and the name of its
// other side; -1 on failure.
int open_terminal(std::string& slave_name)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        close(master);
        return -1;
    }
    slave_name = name;
    winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ws.ws_xpixel = 640;
    ws.ws_ypixel = 300;
    ioctl(master, TIOCSWINSZ, &ws);
    return master;
}

// The child's side after fork: only async-signal-safe calls. Reports errno
// through the pipe when it cannot get to the program.
[[noreturn]] void exec_child(const PlatProcess& p, const char* slave, char* const argv[],
                             char* const envp[], int report)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
        signal(s, SIG_DFL);
    int fd;
    termios t {};
    // Descriptors given for input and output are moved above the three the
    // terminal takes, so putting the terminal in place cannot close them.
    int in = p.input_fd >= 0 && p.input_fd <= 2 ? fcntl(p.input_fd, F_DUPFD_CLOEXEC, 3) : p.input_fd;
    int out = p.output_fd >= 0 && p.output_fd <= 2 ? fcntl(p.output_fd, F_DUPFD_CLOEXEC, 3) : p.output_fd;
    if (setsid() < 0 || (p.input_fd >= 0 && in < 0) || (p.output_fd >= 0 && out < 0))
        goto failed;
    fd = open(slave, O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0)
        goto failed;
    if (tcgetattr(fd, &t) == 0) {
        t.c_iflag |= IUTF8;
        tcsetattr(fd, TCSANOW, &t);
    }
    if (dup2(fd, 0) < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
        goto failed;
    if (fd > 2)
        close(fd);
    if (!p.directory.empty() && chdir(p.directory.c_str()) != 0)
        goto failed;
    if (in >= 0) {
        if (dup2(in, 0) < 0)
            goto failed;
    } else if (!p.input.empty()) {
        fd = open(p.input.c_str(), O_RDONLY);
        if (fd < 0 || dup2(fd, 0) < 0)
            goto failed;
        close(fd);
    }
    if (out >= 0) {
        if (dup2(out, 1) < 0)
            goto failed;
    } else if (!p.output.empty()) {
        int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (p.append ? O_APPEND : O_TRUNC);
        fd = open(p.output.c_str(), flags, 0666);
        if (fd < 0 || dup2(fd, 1) < 0)
            goto failed;
        close(fd);
    }
    execve(argv[0], argv, envp);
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

// One program on the terminal, from start to end.
struct Run {
    pid_t pid = -1;
    Fd master;
    Fd pidfd;
    Fd ready;                   // epoll of the master and the pidfd
    bool master_open = true;    // the program's side still open
    bool ended = false;
    int status = 0;
};

void watch(Run& r, int fd)
{
    epoll_event ev {};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(r.ready.fd, EPOLL_CTL_ADD, fd, &ev);
}

// Takes up to `budget` bytes of the program's output into the terminal;
// returns how many. Once nothing holds the program's side open any more
// the master is left out of the wait.
size_t take_output(Run& r, size_t budget)
{
    char buf[16384];
    size_t total = 0;
    while (r.master_open && total < budget) {
        ssize_t n = read(r.master.fd, buf, sizeof buf);
        if (n > 0) {
            term_feed(buf, static_cast<size_t>(n));
            if (plat_options.headless) {
                std::fwrite(buf, 1, static_cast<size_t>(n), stdout);
                std::fflush(stdout);
            }
            total += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        r.master_open = false;
        epoll_ctl(r.ready.fd, EPOLL_CTL_DEL, r.master.fd, nullptr);
    }
    return total;
}

bool reap(Run& r, int flags)
{
    if (r.ended)
        return true;
    int st = 0;
    pid_t got;
    do
        got = waitpid(r.pid, &st, flags);
    while (got < 0 && errno == EINTR);
    if (got == r.pid || (got < 0 && errno == ECHILD)) {
        r.ended = true;
        r.status = got == r.pid ? exit_status(st) : 255;
    }
    return r.ended;
}

void signal_groups(Run& r, pid_t foreground, int sig)
{
    kill(-r.pid, sig);
    if (foreground > 0 && foreground != r.pid)
        kill(-foreground, sig);
}

// The window closed: hang the program up (its process group and the
// terminal's foreground group), give it a moment, then kill what is left.
void hang_up(Run& r)
{
    pid_t foreground = r.master_open ? tcgetpgrp(r.master.fd) : -1;
    signal_groups(r, foreground, SIGHUP);
    signal_groups(r, foreground, SIGCONT);
    uint64_t deadline = plat_ticks_ms() + HANGUP_GRACE_MS;
    while (!reap(r, WNOHANG) && plat_ticks_ms() < deadline) {
        take_output(r, PASS_BUDGET);
        pollfd p{r.pidfd.fd >= 0 ? r.pidfd.fd : r.master.fd, POLLIN, 0};
        poll(&p, 1, r.pidfd.fd >= 0 ? 100 : 20);
    }
    if (!r.ended) {
        signal_groups(r, foreground, SIGKILL);
        reap(r, 0);
    }
}

// Passes the keys and wheel notches waiting to the program.
void pass_keys()
{
    uint16_t word;
    while (plat_key_pop(word))
        term_key(word);
    int x, y;
    if (int notches = plat_take_wheel(x, y))
        term_wheel(notches, x, y);
    term_flush_input();
}

void wait_round(Run& r, bool busy)
{
    const Backend* b = plat_backend();
    if (b && b->wait_io) {
        b->wait_io(r.ready.fd, busy);
        return;
    }
    pollfd p{r.ready.fd, POLLIN, 0};
    poll(&p, 1, busy ? 0 : 250);
}

void run_until_end(Run& r)
{
    for (;;) {
        size_t got = take_output(r, PASS_BUDGET);
        pass_keys();
        if (reap(r, WNOHANG))
            break;
        if (plat.close_requested) {
            hang_up(r);
            break;
        }
        wait_round(r, got > 0);
    }
    // What it wrote just before it ended.
    take_output(r, DRAIN_BUDGET);
    const Backend* b = plat_backend();
    if (b && b->io_end)
        b->io_end();
}

// "nano - qmanager" for /usr/bin/nano.
std::string program_title(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + " - " + TITLE_NAME;
}

}  // namespace

int plat_run_process(const PlatProcess& p)
{
    if (p.argv.empty() || p.argv[0].empty())
        return -1;
    std::vector<char*> argv = pointers(p.argv);
    std::vector<std::string> env_strings = child_environment();
    std::vector<char*> envp = pointers(env_strings);

    Run r;
    std::string slave;
    r.master.fd = open_terminal(slave);
    if (r.master.fd < 0)
        return -1;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return -1;
    std::fflush(stdout);
    r.pid = fork();
    if (r.pid == 0)
        exec_child(p, slave.c_str(), argv.data(), envp.data(), report[1]);
    close(report[1]);
    if (r.pid < 0) {
        close(report[0]);
        return -1;
    }
    int err = 0;
    ssize_t n;
    do
        n = read(report[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        reap(r, 0);
        return -1;
    }

    fcntl(r.master.fd, F_SETFL, fcntl(r.master.fd, F_GETFL) | O_NONBLOCK);
    r.pidfd.fd = static_cast<int>(syscall(SYS_pidfd_open, r.pid, 0));
    r.ready.fd = epoll_create1(EPOLL_CLOEXEC);
    watch(r, r.master.fd);
    if (r.pidfd.fd >= 0)
        watch(r, r.pidfd.fd);
    term_set_input_fd(r.master.fd);
    // While it shows on the text screen the window is named after it.
    const std::string title = plat.title;
    if (plat.mode == 0x03)
        plat_set_title(program_title(p.argv[0]));
    run_until_end(r);
    plat_set_title(title);
    term_set_input_fd(-1);
    return r.status;
}
