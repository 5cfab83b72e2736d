// Tree copies from and to a folder served by the slow file system (every
// request answered after a delay, as on a network mount): files read ahead
// of the copy, small files written behind it. What the user sees and what
// lands on disk must be what a copy between local folders gives; a copy
// that fails or is stopped leaves only complete files.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "app/commands.h"
#include "dos/in_flight.h"
#include "fileops/copy_engine.h"
#include "support/slow_drive.h"
#include "test_fileops_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Folders of more files than run at once per folder, a file of more than one
// chunk between them, a hidden and a read-only file, a name that needs an
// 8.3 alias, an empty folder and a link.
void sample_tree(const DosTree& t)
{
    for (int d = 0; d < 3; d++)
        for (int f = 0; f < 12; f++)
            t.file("TOP/folder " + std::to_string(d) + "/file " + std::to_string(f) + ".txt",
                   std::string(size_t(f * 37 + d), char('a' + f)));
    t.file("TOP/folder 1/big.bin", std::string(COPY_CHUNK + 4321, 'b'));
    t.file("TOP/folder 2/.hidden", "h");
    t.file("TOP/ro.txt", "read only");
    chmod(t.host("TOP/ro.txt").c_str(), 0444);
    t.file("TOP/SYS.TXT", "s");
    EXPECT_EQ(dos_set_attr("C:\\TOP\\SYS.TXT", DOS_ATTR_SYSTEM | DOS_ATTR_HIDDEN), 0);
    t.dir("TOP/empty");
    t.link("folder 0", "TOP/to folder");
    // Folder attributes are set once the folder's files are in ("folder 1").
    EXPECT_EQ(dos_set_attr("C:\\TOP\\FOLDER~2", DOS_ATTR_HIDDEN | DOS_ATTR_DIRECTORY), 0);
    t.file("TOP/ro folder/inside.txt", "in");
    chmod(t.host("TOP/ro folder").c_str(), 0555);
}

// Every entry below root, one line each: kind, name, write bit, stored
// attributes and the data (a link's text).
std::string snapshot(const std::string& root)
{
    std::map<std::string, std::string> lines;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        const std::string path = e.path().string();
        struct stat st {};
        lstat(path.c_str(), &st);
        char attr[32] = {};
        const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", attr, sizeof attr - 1);
        std::string line = (S_ISDIR(st.st_mode) ? "dir " : S_ISLNK(st.st_mode) ? "link " : "file ") +
                           std::string((st.st_mode & 0200) != 0 ? "w " : "r ") +
                           (n > 0 ? std::string(attr, size_t(n)) : "-");
        if (S_ISLNK(st.st_mode))
            line += " -> " + fs::read_symlink(e.path()).string();
        else if (S_ISREG(st.st_mode)) {
            std::ifstream in(path, std::ios::binary);
            const std::string data(std::istreambuf_iterator<char>(in), {});
            line += " " + std::to_string(data.size()) + " " + std::to_string(std::hash<std::string>()(data));
        }
        lines[e.path().lexically_relative(root).string()] = line;
    }
    std::string out;
    for (const auto& [name, line] : lines)
        out += name + ": " + line + "\n";
    return out;
}

// The names below root that are our hidden work files, once copies that
// were stopped had a second to remove theirs.
std::vector<std::string> leftovers(const std::string& root)
{
    std::vector<std::string> found;
    for (const auto until = Clock::now() + std::chrono::seconds(1);;) {
        found.clear();
        for (auto& e : fs::recursive_directory_iterator(root))
            if (dos_is_temp_name(e.path().filename().string()))
                found.push_back(e.path().string());
        if (found.empty() || Clock::now() > until)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct CopyInFlight : FileOpsTest {
    ~CopyInFlight() override { dos_set_in_flight(DosInFlight::automatic); }

    // Copies TOP of the left panel's folder into the right one's; the status
    // line afterwards. escape_at: Escape is the key the copy finds at its
    // look for one with that number (0: none).
    std::string copy_top(const std::string& from, const std::string& to, int escape_at = 0)
    {
        show(2, to);
        show(1, from);
        active_panel = 1;
        select(1, {"TOP"});
        for (int i = 1; i < escape_at; i++)
            keys({KEY_A});
        if (escape_at > 0)
            keys({KEY_ESC});
        cmd_copy();
        return status();
    }
    static std::string prompt_of(const std::string& shot)
    {
        Picture p;
        EXPECT_TRUE(read_picture(testing::TempDir() + shot, 640, 480, p));
        return status_text(p);
    }
};

}  // namespace

// A file read ahead is the very file the walk examined, read whole, or
// nothing: the copy then opens whatever is there itself.
TEST(FileReadAhead, OnlyTheFileExaminedIsRead)
{
    DosTree t;
    DosDir dir;
    ASSERT_EQ(dos_dir_open("C:\\", dir, true), 0);
    struct Case {
        const char* what;
        std::function<void()> after_look;   // what happens between the look and the read
        uint64_t limit;
        bool read;
    };
    const std::string name = "f.txt";
    const Case cases[] = {
        {"unchanged", [] {}, 100, true},
        {"larger than the limit", [] {}, 4, false},
        {"replaced by another file", [&] { t.file("g.txt", "other"); fs::rename(t.host("g.txt"), t.host(name)); },
         100, false},
        {"grown", [&] { std::ofstream(t.host(name), std::ios::app) << "more"; }, 100, false},
        {"a link now", [&] { fs::remove(t.host(name)); t.link("g.txt", name); t.file("g.txt", "other"); }, 100,
         false},
        {"a FIFO now", [&] { fs::remove(t.host(name)); mkfifo(t.host(name).c_str(), 0644); }, 100, false},
        {"gone", [&] { fs::remove(t.host(name)); }, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(t.host(name));
        fs::remove(t.host("g.txt"));
        t.file(name, "hello");
        EXPECT_EQ(dos_set_attr("C:\\F.TXT", DOS_ATTR_SYSTEM), 0);
        DosStat seen;
        ASSERT_EQ(dos_stat_at(dir, name, seen), 0);
        c.after_look();
        DosFileRead read;
        const int r = dos_file_read_examined_at(dir, name, seen, c.limit, read);
        EXPECT_EQ(r == 0, c.read) << r;
        if (c.read) {
            EXPECT_EQ(std::string(read.data.begin(), read.data.end()), "hello");
            EXPECT_EQ(read.stored_hsa, DOS_ATTR_SYSTEM);
            EXPECT_TRUE(same_file(read.st, seen));
        } else {
            EXPECT_TRUE(read.data.empty());
        }
    }
}

TEST_F(CopyInFlight, ATreeCopiedFromAndToTheMountIsTheLocalCopy)
{
    sample_tree(c);
    c.dir("OUT");
    fs::create_directories(d("LOCAL"));
    const std::string local_status = copy_top("C:\\", "D:\\LOCAL");
    const std::string local = snapshot(d("LOCAL"));
    ASSERT_NE(local.find("folder 2/file 11.txt: file w - 409 "), std::string::npos) << local;
    ASSERT_NE(local.find("TOP/SYS.TXT: file w 0x"), std::string::npos) << local;
    ASSERT_NE(local.find("TOP/folder 1: dir w 0x"), std::string::npos) << local;
    ASSERT_NE(local.find("TOP/ro folder: dir r -"), std::string::npos) << local;

    for (long delay_us : {0L, 2000L}) {
        SCOPED_TRACE(delay_us);
        SlowDrive slow;
        if (!slow.start(c, delay_us))
            GTEST_SKIP() << "slow mount not tested: " << slow.why;
        fs::remove_all(d("FROM"));
        fs::create_directories(d("FROM"));
        EXPECT_EQ(copy_top("S:\\", "D:\\FROM"), local_status);
        EXPECT_EQ(snapshot(d("FROM")), local);

        fs::remove_all(c.host("OUT/TOP"));
        EXPECT_EQ(copy_top("C:\\", "S:\\OUT"), local_status);
        EXPECT_EQ(snapshot(c.host("OUT")), local);

        // Again over what is there: every file replaced, no folder counted.
        const std::string again = copy_top("C:\\", "S:\\OUT");
        EXPECT_NE(again.find("Copied 0 dirs"), std::string::npos) << again;
        EXPECT_EQ(snapshot(c.host("OUT")), local);
        EXPECT_TRUE(leftovers(c.host("OUT")).empty());
    }
}

TEST_F(CopyInFlight, AFileThatCannotBeWrittenGivesTheLocalPromptAndLeavesNothingHalfDone)
{
    sample_tree(c);
    // A folder holds the name one file is to take, on both targets.
    const std::string taken = "TOP/folder 1/file 3.txt";
    fs::create_directories(d("LOCAL/" + taken));
    c.dir("OUT/" + taken);
    struct Answer {
        const char* key;
        bool goes_on;
    };
    for (const Answer& a : {Answer{"enter", true}, Answer{"esc", false}}) {
        SCOPED_TRACE(a.key);
        const std::string answer = std::string("screenshot prompt.pcx\nkey ") + a.key + "\n";
        script(answer);
        const std::string local_status = copy_top("C:\\", "D:\\LOCAL");
        const std::string local_prompt = prompt_of("prompt.pcx");
        EXPECT_NE(local_prompt.find("Can't write destination file"), std::string::npos) << local_prompt;

        SlowDrive slow;
        if (!slow.start(c, 2000))
            GTEST_SKIP() << "slow mount not tested: " << slow.why;
        script(answer);
        const std::string slow_status = copy_top("C:\\", "S:\\OUT");
        EXPECT_EQ(prompt_of("prompt.pcx"), local_prompt);
        EXPECT_TRUE(fs::is_directory(c.host("OUT/" + taken)));
        EXPECT_TRUE(leftovers(c.host("OUT")).empty());
        if (a.goes_on) {
            // Afterwards all as on the local drive.
            EXPECT_EQ(slow_status, local_status);
            EXPECT_EQ(snapshot(c.host("OUT")), snapshot(d("LOCAL")));
        } else {
            // Copies handed over before the prompt may have been written:
            // each file there is complete.
            for (auto& e : fs::recursive_directory_iterator(c.host("OUT/TOP"))) {
                if (!e.is_regular_file() || e.is_symlink())
                    continue;
                const std::string rel = e.path().lexically_relative(c.host("OUT/TOP")).string();
                EXPECT_EQ(fs::file_size(e.path()), fs::file_size(c.host("TOP/" + rel))) << rel;
            }
        }
        fs::remove_all(c.host("OUT/TOP"));
        c.dir("OUT/" + taken);
    }
}

TEST_F(CopyInFlight, EscapeMidCopyOnTheSlowMountLeavesOnlyCompleteFiles)
{
    // The file of more than one chunk is copied only after the copies
    // handed before it are taken back: Escape comes while the walk waits
    // for them (looking for a key every few milliseconds), when a few of
    // them are written (each takes some 20 requests).
    for (int d = 0; d < 3; d++)
        for (int f = 0; f < 30; f++)
            c.file("TOP/F" + std::to_string(d) + "/f" + std::to_string(f) + ".dat",
                   std::string(size_t(100 + f), 'x'));
    c.file("TOP/F0/zbig.bin", std::string(COPY_CHUNK + 1, 'z'));
    c.dir("OUT");
    SlowDrive slow;
    if (!slow.start(c, 1000))
        GTEST_SKIP() << "slow mount not tested: " << slow.why;
    // Escape is the copy's 60th look for a key, some 25 looks (over 100 ms)
    // into the wait (the count before the copy looks too: left out).
    settings.show_copy_progress = 0;
    EXPECT_EQ(copy_top("C:\\", "S:\\OUT", 60), "Aborted by user.");
    int complete = 0;
    for (auto& e : fs::recursive_directory_iterator(c.host("OUT"))) {
        if (!e.is_regular_file() || dos_is_temp_name(e.path().filename().string()))
            continue;
        const std::string rel = e.path().lexically_relative(c.host("OUT")).string();
        EXPECT_EQ(fs::file_size(e.path()), fs::file_size(c.host(rel))) << rel;
        complete++;
    }
    EXPECT_GT(complete, 0);
    EXPECT_LT(complete, 30);
    EXPECT_FALSE(fs::exists(c.host("OUT/TOP/F0/zbig.bin")));
    EXPECT_TRUE(leftovers(c.host("OUT")).empty());
}

// Stopping the copies written behind: those not started never start, those
// running end within the time a few requests take, and each is complete or
// not there at all.
TEST_F(CopyInFlight, StoppingTheCopiesBehindIsPromptAndLeavesOnlyCompleteFiles)
{
    constexpr int FOLDERS = 8, FILES = 40;
    for (int d = 0; d < FOLDERS; d++)
        c.dir("OUT/F" + std::to_string(d));
    SlowDrive slow;
    if (!slow.start(c, 5000))
        GTEST_SKIP() << "slow mount not tested: " << slow.why;
    copy_command_started();
    std::vector<std::shared_ptr<CopyTarget>> folders;
    for (int d = 0; d < FOLDERS; d++) {
        folders.push_back(std::make_shared<CopyTarget>());
        ASSERT_EQ(dos_dir_open("S:\\OUT\\F" + std::to_string(d), folders.back()->dir, true), 0);
    }
    CopyQueue queue;
    // In the order a walk hands them: folder by folder.
    for (int d = 0; d < FOLDERS; d++)
        for (int f = 0; f < FILES; f++) {
            auto data = std::make_shared<DosFileRead>();
            data->st.kind = DosKind::file;
            data->st.mode = 0644;
            data->data.assign(size_t(200 + f), char('a' + d));
            auto copy = std::make_shared<CopyBehind>();
            ASSERT_EQ(copy_behind_prepare(folders[size_t(d)], "x", "f" + std::to_string(f), data, *copy), COPY_OK);
            copy_queue_hand(queue, std::move(copy));
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto pressed = Clock::now();
    copy_queue_stop(queue);
    const double late_ms = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
    EXPECT_LT(late_ms, 50.0);

    int written = 0, dropped = 0;
    std::shared_ptr<CopyBehind> copy;
    for (CopyTaken t; (t = copy_queue_take(queue, true, copy)) != CopyTaken::none;) {
        const std::string there = c.host("OUT/F" + std::string(1, char('0' + (copy->data->data[0] - 'a'))) +
                                         "/" + copy->final_name);
        if (t == CopyTaken::copy) {
            EXPECT_EQ(copy->result, COPY_OK);
            EXPECT_EQ(fs::file_size(there), copy->data->data.size());
            written++;
        } else {
            EXPECT_FALSE(fs::exists(there)) << there;
            dropped++;
        }
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(dropped, 0);
    EXPECT_EQ(written + dropped, FOLDERS * FILES);
    EXPECT_TRUE(leftovers(c.host("OUT")).empty());
}
