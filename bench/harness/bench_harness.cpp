/*
 * Sets up the program for the command benchmarks and gives them helpers. start_program resets the
 * platform and settings, points the screen pictures and buffers at file-local storage, allocates
 * the listings and sets the mode. script feeds input to the next dialog. seconds times a callable.
 * run_tool spawns a tool and waits for it.
 */
#include "bench/harness/bench_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "config/settings.h"
#include "dos/drive_table.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

extern char** environ;

namespace {

// Storage that start_program hands to the screen globals; the vectors live for the whole run, so
// those pointers stay valid across every benchmark.
std::vector<uint8_t> blank_main(SCREEN_BYTES, 21), blank_box(SCREEN_BYTES, 21);
std::vector<uint8_t> work(WORK_BUFFER_BYTES), strip(SCREEN_W * 48);

}  // namespace

void start_program()
{
    plat_options = PlatformOptions{};
    plat_options.headless = true;
    plat_init();
    headless_set_script("", "");
    plat.close_requested = false;
    MainPicture = blank_main.data();
    BoxPicture = blank_box.data();
    work_buffer = work.data();
    text_strip = strip.data();
    settings = Settings{};
    settings.win_long_names = 1;
    settings.ask_delete = 0;
    allocate_listings(settings.max_dir_size);
    vesa_set_mode(0x101);
}

void script(const std::string& text)
{
    headless_set_script(text + "wait 100000\n", "/tmp");
    // Reset here as in start_program, so the next command starts with no close pending.
    plat.close_requested = false;
}

double seconds(const std::function<void()>& work_to_time)
{
    sync();
    auto t0 = std::chrono::steady_clock::now();
    work_to_time();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int run_tool(std::vector<std::string> args)
{
    std::vector<char*> argv;
    // argv points into the strings of args, which is why args is taken by value and outlives the
    // spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only descriptor 1 is reopened on /dev/null in the child; stderr stays as inherited.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    // If the spawn fails, status stays -1 and nothing is waited for.
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return status;
}
