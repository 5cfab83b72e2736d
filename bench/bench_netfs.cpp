// The tree commands on a drive served by the slow file system (every request
// answered after a fixed delay, as on a network mount) against the standard
// tools on the same mount in the same run: Dir size vs du -sb, Search vs
// find -iname, Copy from the slow drive to a local one and back vs cp -r,
// Delete on the slow drive vs rm -rf, and the first listing of a folder of
// 2,000 entries vs ls -l. The commands run in process on a headless screen,
// as the program runs them; the tools are started with posix_spawn.
//
//   bench_netfs [work folder] [delays in ms, e.g. 0,1,5] [rounds] [size|search|copy|delete|listing|all]
//
// The slow file system (qm_slowfs) is taken from beside this program. Prints
// min and median of the rounds and the ratio tool / ours per delay.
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
#include <sstream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/main_loop.h"
#include "bench/harness/bench_harness.h"
#include "config/settings.h"
#include "dos/dos.h"
#include "dos/drive_table.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "tests/support/slow_mount.h"

namespace fs = std::filesystem;

namespace {

// 20 folders of 100 files of a few hundred bytes; one file in 100 is an
// x*.txt.
void make_tree(const std::string& root)
{
    for (int d = 0; d < 20; d++) {
        const std::string dir = root + "/F" + std::to_string(d);
        fs::create_directories(dir);
        for (int f = 0; f < 100; f++) {
            const std::string name = f == 50 ? "x" + std::to_string(d) + ".txt" : "f" + std::to_string(f) + ".dat";
            std::ofstream(dir + "/" + name) << std::string(100 + (f * 37) % 400, 'n');
        }
    }
}

void make_flat(const std::string& dir, int count)
{
    fs::create_directories(dir);
    for (int f = 0; f < count; f++)
        std::ofstream(dir + "/entry" + std::to_string(f) + ".txt") << f;
}

// The program's own listings forgotten, as right after start.
void forget_listings(const std::string& slow, const std::string& local)
{
    dos_init("/nonexistent-qm-program-dir");
    dos_reset_drives();
    dos_map_drive("C=" + slow);
    dos_map_drive("D=" + local);
}

// The left panel on root with dir_name selected, the right one on other_root.
void select_at(const char* root, const std::string& dir_name, const char* other_root)
{
    active_panel = 1;
    panels[2].path = other_root;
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
    script("");
}

struct Figure {
    const char* what;
    std::vector<double> ours, theirs;
};

double min_of(std::vector<double> v) { return *std::min_element(v.begin(), v.end()); }
double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(int delay_ms, const Figure& f)
{
    printf("%d ms  %-30s ours min %7.3f med %7.3f   tool min %7.3f med %7.3f   tool/ours %6.1fx\n",
           delay_ms, f.what, min_of(f.ours), median_of(f.ours), min_of(f.theirs), median_of(f.theirs),
           min_of(f.theirs) / min_of(f.ours));
    fflush(stdout);
}

std::string own_folder(const char* argv0)
{
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    return ec ? fs::path(argv0).parent_path().string() : self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string base = argc > 1 ? argv[1] : "/tmp/qm_bench_netfs";
    std::vector<int> delays;
    {
        std::stringstream list(argc > 2 ? argv[2] : "0,1,5");
        for (std::string item; std::getline(list, item, ',');)
            delays.push_back(std::atoi(item.c_str()));
    }
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    const std::string only = argc > 4 ? argv[4] : "all";
    auto wanted = [&](const char* part) { return only == "all" || only == part; };
    const std::string slowfs = own_folder(argv[0]) + "/qm_slowfs";
    fs::remove_all(base);
    const std::string src = base + "/served", mnt = base + "/mnt", local = base + "/local";
    fs::create_directories(src);
    fs::create_directories(mnt);
    fs::create_directories(local);
    make_tree(src + "/TREE");
    make_flat(src + "/BIG", 2000);

    start_program();
    for (int delay : delays) {
        SlowMount mount;
        std::string why;
        if (!mount.start(slowfs, src, mnt, long(delay) * 1000, why)) {
            printf("cannot mount the slow file system: %s\n", why.c_str());
            return 1;
        }
        forget_listings(mnt, local);
        change_drive('C');
        Figure size{"Dir size vs du -sb", {}, {}}, search{"Search vs find -iname", {}, {}},
            copy_from{"Copy from it vs cp -r", {}, {}}, copy_to{"Copy to it vs cp -r", {}, {}},
            del{"Delete vs rm -rf", {}, {}}, listing{"first listing vs ls -l", {}, {}};
        const std::string tree = mnt + "/TREE";
        for (int round = 0; round < rounds; round++) {
            if (wanted("size")) {
            select_at("C:\\", "TREE", "D:\\");
            size.ours.push_back(seconds([] { cmd_dir_size(); }));
            size.theirs.push_back(seconds([&] { run_tool({"du", "-sb", tree}); }));

            }
            if (wanted("search")) {
            select_at("C:\\", "TREE", "D:\\");
            search.ours.push_back(seconds([] {
                script("type X*.TXT\nkey enter\nwait 5\nkey esc\n");
                search_files();
            }));
            // Search covers every folder of the panel (the drive's root: BIG
            // and TREE), so find goes through the same.
            search.theirs.push_back(seconds([&] { run_tool({"find", mnt, "-iname", "x*.txt"}); }));

            }
            if (wanted("copy") || wanted("delete")) {
            fs::remove_all(local + "/TREE");
            select_at("C:\\", "TREE", "D:\\");
            copy_from.ours.push_back(seconds([] { cmd_copy(); }));
            if (!fs::exists(local + "/TREE/F19/f99.dat"))
                printf("the copy from the slow drive is not complete!\n");
            fs::remove_all(local + "/TREE");
            copy_from.theirs.push_back(seconds([&] { run_tool({"cp", "-r", tree, local + "/TREE"}); }));

            // local/TREE now holds a copy: it goes to the slow drive as COPY.
            fs::rename(local + "/TREE", local + "/COPY");
            fs::remove_all(src + "/COPY");
            select_at("D:\\", "COPY", "C:\\");
            copy_to.ours.push_back(seconds([] { cmd_copy(); }));
            if (!fs::exists(src + "/COPY/F19/f99.dat"))
                printf("the copy to the slow drive is not complete!\n");
            fs::remove_all(src + "/COPY");
            copy_to.theirs.push_back(seconds([&] { run_tool({"cp", "-r", local + "/COPY", mnt + "/COPY"}); }));

            }
            if (wanted("delete")) {
            // The copy just made on the slow drive is deleted, then made again for rm.
            select_at("C:\\", "COPY", "D:\\");
            del.ours.push_back(seconds([] { cmd_delete(); }));
            if (fs::exists(src + "/COPY"))
                printf("the tree is still there!\n");
            fs::copy(local + "/COPY", src + "/COPY", fs::copy_options::recursive);
            del.theirs.push_back(seconds([&] { run_tool({"rm", "-rf", mnt + "/COPY"}); }));
            }
            fs::remove_all(local + "/COPY");
            fs::remove_all(src + "/COPY");

            if (wanted("listing")) {
            forget_listings(mnt, local);
            active_panel = 1;
            panels[1].path = "C:\\BIG";
            listing.ours.push_back(seconds([] { load_panel(1); }));
            if (panels[1].entry_count < 2000)
                printf("the listing is short: %d entries\n", panels[1].entry_count);
            listing.theirs.push_back(seconds([&] { run_tool({"ls", "-l", mnt + "/BIG"}); }));
            }
        }
        for (const Figure* f : {&size, &search, &copy_from, &copy_to, &del, &listing})
            if (!f->ours.empty())
                report(delay, *f);
        panels[1].path = "D:\\";
        panels[2].path = "D:\\";
        load_panel(1);
        load_panel(2);
        change_drive('D');
        forget_listings(local, local);
    }
    fs::remove_all(base);
    plat_shutdown();
    return 0;
}
