// The file commands against the standard tools on the same data in the same
// run: Copy of a tree of mixed file sizes and of a tree of 20,000 small files
// against cp -r, Delete of a tree of
// many small files against rm -rf, Directory size against du -sb and Search
// against find -iname. The commands run in process on a headless screen, as
// the program runs them; the tools are started with posix_spawn (no shell).
//
//   bench_fileops [work folder] [copy tree size in MB] [copy|small|size|search|delete|all]
//
// Prints each time (best of the rounds) and the ratio ours / theirs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_loop.h"
#include "bench/harness/bench_harness.h"
#include "config/settings.h"
#include "dos/drive_table.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "dos/dos.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int ROUNDS = 3;

void write_bytes(const std::string& path, size_t n)
{
    static std::vector<char> block(1 << 20, 'q');
    std::ofstream out(path, std::ios::binary);
    while (n > 0) {
        size_t k = std::min(n, block.size());
        out.write(block.data(), static_cast<std::streamsize>(k));
        n -= k;
    }
}

// A tree of mixed sizes: many small files, some of a few megabytes, a few
// large ones, in three levels. Returns the bytes written.
uint64_t make_mixed_tree(const std::string& root, uint64_t target_bytes)
{
    uint64_t total = 0;
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const uint64_t large_share = target_bytes / 2, medium_share = target_bytes * 2 / 5;
    int i = 0;
    for (uint64_t done = 0; done < large_share; i++) {
        std::string dir = root + "/L" + std::to_string(i % 3);
        fs::create_directories(dir);
        size_t n = 40000000 + next() % 20000000;
        write_bytes(dir + "/large" + std::to_string(i) + ".bin", n);
        done += n;
        total += n;
    }
    for (uint64_t done = 0; done < medium_share; i++) {
        std::string dir = root + "/M" + std::to_string(i % 8) + "/S" + std::to_string(i % 3);
        fs::create_directories(dir);
        size_t n = 500000 + next() % 3500000;
        write_bytes(dir + "/medium" + std::to_string(i) + ".dat", n);
        done += n;
        total += n;
    }
    for (uint64_t done = 0; done < target_bytes - large_share - medium_share; i++) {
        std::string dir = root + "/T" + std::to_string(i % 20) + "/U" + std::to_string(i % 5);
        fs::create_directories(dir);
        size_t n = next() % 65536;
        write_bytes(dir + "/small" + std::to_string(i) + ".txt", n);
        done += n;
        total += n;
    }
    return total;
}

// 100 directories of 1,000 small files; every 1,000th file is an x*.txt.
void make_many_files(const std::string& root)
{
    for (int d = 0; d < 100; d++) {
        std::string dir = root + "/D" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < 1000; f++) {
            std::string name = f == 500 ? "x" + std::to_string(d) + ".txt" : "f" + std::to_string(f) + ".dat";
            std::ofstream(dir + "/" + name) << "data " << f;
        }
    }
}

// 20 directories of 1,000 files of a few hundred bytes.
void make_small_files(const std::string& root)
{
    for (int d = 0; d < 20; d++) {
        std::string dir = root + "/S" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < 1000; f++)
            std::ofstream(dir + "/small" + std::to_string(f) + ".txt") << std::string(100 + f % 400, 's');
    }
}

// 20,000 directories in 50 groups, one small file each; every 1,000th is an
// x*.txt.
void make_many_dirs(const std::string& root)
{
    for (int i = 0; i < 20000; i++) {
        std::string dir = root + "/G" + std::to_string(i % 50) + "/H" + std::to_string(i);
        fs::create_directories(dir);
        std::ofstream(dir + "/" + (i % 1000 == 0 ? "x" : "f") + std::to_string(i) + ".txt") << i;
    }
}

// The left panel on a drive's root with the named directory selected, the
// right panel on D:\.
void select_at(const char* root, const std::string& dir_name)
{
    active_panel = 1;
    panels[2].path = "D:\\";
    load_panel(2);
    panels[1].path = root;
    load_panel(1);
    Panel& p = panels[1];
    for (int i = 0; i < p.entry_count; i++) {
        std::string n(p.entries[i].text + ENTRY_NAME, 12);
        n.erase(n.find_last_not_of(' ') + 1);
        if (n == dir_name)
            p.entries[i].text[ENTRY_KIND] = 'd';
    }
    change_drive(root[0]);
    // Key polls read Escape once the script has ended: keep it running.
    script("");
}

struct Result {
    const char* what;
    double ours = 1e9, theirs = 1e9;
};

void report(const Result& r)
{
    printf("%-38s ours %8.3f s   tool %8.3f s   ratio %.2f\n", r.what, r.ours, r.theirs,
           r.ours / r.theirs);
    fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string base = argc > 1 ? argv[1] : "/tmp/qm_bench";
    const uint64_t copy_mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000;
    const std::string only = argc > 3 ? argv[3] : "all";
    auto wanted = [&](const char* part) { return only == "all" || only == part; };
    fs::remove_all(base);
    // E: holds the tree to copy, C: the tree of many files, D: receives, F:
    // holds the tree of many directories (alone: the search takes in every
    // directory a panel shows).
    const std::string c = base + "/c", d = base + "/d", e = base + "/e", f = base + "/f";
    fs::create_directories(c);
    fs::create_directories(d);
    fs::create_directories(e);
    fs::create_directories(f);

    start_program();
    dos_reset_drives();
    dos_map_drive("C=" + c);
    dos_map_drive("D=" + d);
    dos_map_drive("E=" + e);
    dos_map_drive("F=" + f);
    change_drive('C');

    printf("making a %llu MB tree of mixed sizes and a tree of 100,000 files...\n",
           static_cast<unsigned long long>(copy_mb));
    fflush(stdout);
    const uint64_t bytes = wanted("copy") ? make_mixed_tree(e + "/MIXED", copy_mb * 1000000) : 0;
    if (wanted("size") || wanted("search") || wanted("delete"))
        make_many_files(c + "/MANY");
    if (wanted("search"))
        make_many_dirs(f + "/DIRS");
    if (wanted("small"))
        make_small_files(e + "/SMALL");

    Result copy{"copy tree (Copy vs cp -r)"};
    for (int round = 0; round < ROUNDS && wanted("copy"); round++) {
        fs::remove_all(d + "/MIXED");
        select_at("E:\\", "MIXED");
        copy.ours = std::min(copy.ours, seconds([] { cmd_copy(); }));
        if (fs::file_size(d + "/MIXED/L0/large0.bin") != fs::file_size(e + "/MIXED/L0/large0.bin"))
            printf("the copy is not complete!\n");
        fs::remove_all(d + "/MIXED");
        copy.theirs = std::min(copy.theirs, seconds([&] { run_tool({"cp", "-r", e + "/MIXED", d + "/MIXED"}); }));
    }
    if (wanted("copy")) {
        fs::remove_all(d + "/MIXED");
        printf("  (%.0f MB copied; ours %.0f MB/s)\n", bytes / 1e6, bytes / 1e6 / copy.ours);
        report(copy);
    }

    Result small{"copy 20,000 small files (vs cp -r)"};
    for (int round = 0; round < ROUNDS && wanted("small"); round++) {
        fs::remove_all(d + "/SMALL");
        select_at("E:\\", "SMALL");
        small.ours = std::min(small.ours, seconds([] { cmd_copy(); }));
        if (!fs::exists(d + "/SMALL/S19/small999.txt"))
            printf("the copy is not complete!\n");
        fs::remove_all(d + "/SMALL");
        small.theirs = std::min(small.theirs, seconds([&] { run_tool({"cp", "-r", e + "/SMALL", d + "/SMALL"}); }));
    }
    if (wanted("small")) {
        fs::remove_all(d + "/SMALL");
        report(small);
    }

    Result size{"directory size (Dir size vs du -sb)"};
    Result search{"search (Search vs find -iname)"};
    Result search_cold{"search, no listing kept (vs find)"};
    Result search_dirs{"search 20,000 dirs (vs find -iname)"};
    for (int round = 0; round < ROUNDS && (wanted("size") || wanted("search")); round++) {
        if (wanted("search")) {
            // The program's own listings forgotten, as right after start.
            dos_init(base + "/no-such-dir");
            dos_reset_drives();
            dos_map_drive("C=" + c);
            dos_map_drive("D=" + d);
            dos_map_drive("E=" + e);
            dos_map_drive("F=" + f);
            select_at("C:\\", "MANY");
            search_cold.ours = std::min(search_cold.ours, seconds([] {
                script("type X*.TXT\nkey enter\nwait 5\nkey esc\n");
                search_files();
            }));
            search_cold.theirs = std::min(search_cold.theirs, seconds([&] {
                run_tool({"find", c + "/MANY", "-iname", "x*.txt"});
            }));
            select_at("F:\\", "DIRS");
            search_dirs.ours = std::min(search_dirs.ours, seconds([] {
                script("type X*.TXT\nkey enter\nwait 5\nkey esc\n");
                search_files();
            }));
            search_dirs.theirs = std::min(search_dirs.theirs, seconds([&] {
                run_tool({"find", f + "/DIRS", "-iname", "x*.txt"});
            }));
        }
        select_at("C:\\", "MANY");
        size.ours = std::min(size.ours, seconds([] { cmd_dir_size(); }));
        size.theirs = std::min(size.theirs, seconds([&] { run_tool({"du", "-sb", c + "/MANY"}); }));
        select_at("C:\\", "MANY");
        search.ours = std::min(search.ours, seconds([] {
            script("type X*.TXT\nkey enter\nwait 5\nkey esc\n");
            search_files();
        }));
        search.theirs = std::min(search.theirs, seconds([&] {
            run_tool({"find", c + "/MANY", "-iname", "x*.txt"});
        }));
    }
    if (wanted("size"))
        report(size);
    if (wanted("search")) {
        report(search);
        report(search_cold);
        report(search_dirs);
    }

    Result del{"delete 100,000 files (Delete vs rm -rf)"};
    for (int round = 0; round < ROUNDS && wanted("delete"); round++) {
        if (round > 0)
            make_many_files(c + "/MANY");
        select_at("C:\\", "MANY");
        del.ours = std::min(del.ours, seconds([] { cmd_delete(); }));
        if (fs::exists(c + "/MANY"))
            printf("the tree is still there!\n");
        make_many_files(c + "/MANY");
        del.theirs = std::min(del.theirs, seconds([&] { run_tool({"rm", "-rf", c + "/MANY"}); }));
    }
    if (wanted("delete"))
        report(del);

    fs::remove_all(base);
    plat_shutdown();
    return 0;
}
