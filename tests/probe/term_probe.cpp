// A stand-in program for the tests of program execution and the terminal.
//
//   term_probe [ARGS...]      records its working directory and arguments:
//                             appended to $QM_PROBE_LOG when set, else on
//                             standard output ("cwd=DIR", then one "[ARG]"
//                             line per argument, then "end")
//   term_probe --exit N       ends with status N
//   term_probe --draw         draws with cursor addressing and colours, then
//                             waits for one key and prints it in hex
//   term_probe --keys N       raw mode; reads N bytes and prints them in hex
//   term_probe --mouse N      the same with mouse reports asked for (SGR form)
//   term_probe --flood        writes lines forever and never reads
//   term_probe --hangup FILE  waits for keys; writes "hup" to FILE on SIGHUP
//   term_probe --stubborn     ignores SIGHUP and waits forever
//   term_probe --env          prints TERM, whether it has a terminal, and
//                             the terminal's size
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* hup_file = nullptr;

void on_hangup(int)
{
    int fd = open(hup_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        (void)!write(fd, "hup\n", 4);
        close(fd);
    }
    _exit(0);
}

void raw_mode()
{
    termios t {};
    if (tcgetattr(0, &t) != 0)
        return;
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
}

void out(const char* s) { (void)!write(1, s, std::strlen(s)); }

int record(int argc, char** argv)
{
    std::string text = "cwd=";
    char buf[4096];
    text += getcwd(buf, sizeof buf) ? buf : "?";
    text += '\n';
    for (int i = 1; i < argc; ++i)
        text += std::string("[") + argv[i] + "]\n";
    text += "end\n";
    const char* log = std::getenv("QM_PROBE_LOG");
    int fd = log ? open(log, O_WRONLY | O_CREAT | O_APPEND, 0644) : 1;
    if (fd < 0)
        return 2;
    (void)!write(fd, text.data(), text.size());
    return 0;
}

void print_keys(int n)
{
    std::string line = "keys:";
    for (int i = 0; i < n; ++i) {
        unsigned char c;
        if (read(0, &c, 1) != 1)
            break;
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02x", c);
        line += hex;
    }
    line += "\r\n";
    out(line.c_str());
}

// Row 3, column 10: "RED" in red on blue; row 5, column 1: "BRIGHT" bold
// yellow; the bottom right corner: "Z" in reverse video.
void draw()
{
    out("\x1b[2J\x1b[H");
    out("\x1b[3;10H\x1b[31;44mRED\x1b[0m");
    out("\x1b[5;1H\x1b[1;33mBRIGHT\x1b[0m");
    out("\x1b[25;80H\x1b[7mZ\x1b[0m");
    out("\x1b[10;1Hready");
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--exit" && argc > 2)
        return std::atoi(argv[2]);
    if (mode == "--draw") {
        raw_mode();
        draw();
        print_keys(1);
        return 0;
    }
    if (mode == "--keys" && argc > 2) {
        raw_mode();
        out("go\r\n");
        print_keys(std::atoi(argv[2]));
        return 0;
    }
    if (mode == "--mouse" && argc > 2) {
        raw_mode();
        out("\x1b[?1000h\x1b[?1006hgo\r\n");
        print_keys(std::atoi(argv[2]));
        out("\x1b[?1006l\x1b[?1000l");
        return 0;
    }
    if (mode == "--flood") {
        signal(SIGPIPE, SIG_DFL);
        for (long i = 0;; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "flood line %ld\r\n", i);
            out(line);
        }
    }
    if (mode == "--hangup" && argc > 2) {
        hup_file = argv[2];
        signal(SIGHUP, on_hangup);
        raw_mode();
        out("waiting\r\n");
        for (;;)
            pause();
    }
    if (mode == "--stubborn") {
        signal(SIGHUP, SIG_IGN);
        out("stubborn\r\n");
        for (;;)
            pause();
    }
    if (mode == "--env") {
        const char* term = std::getenv("TERM");
        winsize ws {};
        ioctl(0, TIOCGWINSZ, &ws);
        std::printf("TERM=%s tty=%d size=%dx%d session=%d\n", term ? term : "", isatty(0) && isatty(1),
                    ws.ws_col, ws.ws_row, getsid(0) == getpid());
        return 0;
    }
    return record(argc, argv);
}
