// Panels and reader against plain tools on the same data:
//   loading and drawing a directory of 15,000 entries  vs  ls -f DIR | sort
//   opening a file of 1,000,000 lines to its first page  vs  wc -l FILE
// The ratios (ours / tool) are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/settings.h"
#include "launch/reader.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

namespace {

// DIR_ENTRIES sizes both the folder that is built and the entry count BM_LoadAndDrawPanel expects.
constexpr int DIR_ENTRIES = 15000;
constexpr int FILE_LINES = 1000000;

// The fixture owns the picture, work and strip buffers and hands their data pointers to the
// program's globals, so it must outlive every benchmark run.
struct Fixture {
    std::string root;
    std::string dir;         // host directory of the 15,000 entries
    std::string file;        // host path of the 1,000,000-line file
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 21);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 3);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);

    Fixture()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/qmbenchXXXXXX";
        root = mkdtemp(pattern.data());
        dir = root + "/many";
        std::filesystem::create_directories(dir);
        // A mix by index: every tenth i is a directory, e.g. 30 becomes D0000030; other multiples
        // of 3 get long names, e.g. 3 becomes "a rather long file name 3.text"; the rest get 8.3
        // names such as f000001.txt. That gives 1,500 directories, 4,500 long names and 9,000
        // short ones.
        for (int i = 0; i < DIR_ENTRIES; i++) {
            // A mix of 8.3 names, long names and directories.
            char name[64];
            if (i % 10 == 0)
                std::snprintf(name, sizeof name, "D%07d", i);
            else if (i % 3 == 0)
                std::snprintf(name, sizeof name, "a rather long file name %d.text", i);
            else
                std::snprintf(name, sizeof name, "f%06d.txt", i);
            std::string path = dir + "/" + name;
            if (i % 10 == 0)
                std::filesystem::create_directory(path);
            else
                std::ofstream(path) << i;
        }
        file = root + "/lines.txt";
        {
            std::ofstream out(file, std::ios::binary);
            std::string line;
            for (int i = 0; i < FILE_LINES; i++) {
                line = "line " + std::to_string(i) + " of the text the reader counts\n";
                out << line;
            }
        }

        plat_options = PlatformOptions{};
        plat_options.headless = true;
        plat_init();
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        // 15,010 leaves room for the 15,000 entries plus the two more the panel holds.
        settings.max_dir_size = DIR_ENTRIES + 10;
        allocate_listings(settings.max_dir_size);
        vesa_set_mode(0x101);
        dos_reset_drives();
        dos_map_drive("C=" + root);
        dos_set_drive('C');
        active_panel = 1;
        panels[1].path = "C:\\MANY";
    }
    // The drives are unmapped before their host folder is removed; the error_code overload keeps a
    // failed removal from throwing.
    ~Fixture()
    {
        dos_reset_drives();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Set in main before any benchmark runs and cleared before the fixture goes out of scope.
Fixture* fixture = nullptr;

// Runs the program with its arguments, output to /dev/null; waits for it.
void run_tool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // In the child, standard output is pointed at /dev/null before execvp; if exec fails the child
    // leaves with 127, which the parent does not examine.
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void BM_LoadAndDrawPanel(benchmark::State& state)
{
    for (auto _ : state) {
        // Each iteration reloads the whole listing from the drive.
        load_panel(1);
        benchmark::DoNotOptimize(panels[1].entry_count);
    }
    // Checked once, on the last load: 15,000 made entries plus two more.
    if (panels[1].entry_count != DIR_ENTRIES + 2)
        state.SkipWithError("wrong entry count");
}

void BM_LsSort(benchmark::State& state)
{
    // The directory reaches the shell as $1, with "sh" as $0, so it is passed as an argument
    // rather than spliced into the command text.
    for (auto _ : state)
        run_tool({"sh", "-c", "ls -f \"$1\" | sort", "sh", fixture->dir});
}

void BM_ReaderFirstPage(benchmark::State& state)
{
    for (auto _ : state) {
        // The script is set again in every iteration, because each run of the reader consumes the
        // Escape that closes it after the first page.
        headless_set_script("key esc\n", fixture->root);
        benchmark::DoNotOptimize(view_file("C:\\LINES.TXT"));
    }
}

void BM_WcLines(benchmark::State& state)
{
    for (auto _ : state)
        run_tool({"wc", "-l", fixture->file});
}

// MinTime(2.0) makes each run's name end in "/min_time:2.000", the names main looks up.
BENCHMARK(BM_LoadAndDrawPanel)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LsSort)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReaderFirstPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the real time per iteration of every run for the ratios.
struct RatioReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    // Stores the real time per iteration under each run's name, e.g. 40 iterations totalling 2.4 s
    // give 0.06 s, then lets the console reporter print as usual.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints nothing if either run is missing, as when a filter left it out, or if the tool's time is
// not positive.
void print_ratio(const RatioReporter& r, const char* ours, const char* tool, const char* what)
{
    auto a = r.seconds.find(ours), b = r.seconds.find(tool);
    if (a == r.seconds.end() || b == r.seconds.end() || b->second <= 0)
        return;
    std::printf("%-46s %8.2f ms / %8.2f ms = %.2f\n", what, a->second * 1e3, b->second * 1e3,
                a->second / b->second);
}

}  // namespace

int main(int argc, char** argv)
{
    // Initialize takes the benchmark flags out of argc and argv first; the fixture is built even
    // if a filter leaves no benchmark to run.
    benchmark::Initialize(&argc, argv);
    Fixture f;
    fixture = &f;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios (ours / tool):\n");
    print_ratio(reporter, "BM_LoadAndDrawPanel/min_time:2.000", "BM_LsSort/min_time:2.000",
                "15,000 entries: load_panel vs ls -f | sort");
    print_ratio(reporter, "BM_ReaderFirstPage/min_time:2.000", "BM_WcLines/min_time:2.000",
                "1,000,000 lines: first page vs wc -l");
    // Cleared before the benchmark library shuts down and before f is destroyed at the end of
    // main.
    fixture = nullptr;
    benchmark::Shutdown();
    return 0;
}
