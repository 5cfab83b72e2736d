// The copy engine: data to the end of the file, chunks and the percentage,
// replacing an existing file only with complete data, faults that leave
// nothing partial with and without unnamed files, the leftovers of programs
// that are gone, names, links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "dos/leftovers.h"
#include "fileops/copy_engine.h"
#include "test_fileops_fixture.h"

namespace {

// Builds n bytes from a seeded linear congruential sequence and keeps the top byte of each step,
// so different seeds give different but repeatable contents and any chunk that is dropped,
// repeated or misplaced breaks the equality check.
std::string pattern_data(size_t n, unsigned seed = 1)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// Resets the progress counters for each test, because copy_file adds to progress_done and the
// percentage is read from the shared progress_total.
struct CopyEngine : FileOpsTest {
    CopyEngine()
    {
        progress_total = 0;
        progress_done = 0;
    }
    // Names in D:\ other than the ones given (temporary files left behind).
    std::vector<std::string> d_names() const
    {
        // Lists every entry in D's root, directories included, sorted so that a leftover work file
        // of any name shows up against the expected list.
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(d_root))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace

TEST_F(CopyEngine, CopiesTheFileToItsEndNotTheListedSize)
{
    // About 2.5 MB, several chunks, while the caller passes a listed size of only 3 bytes.
    const std::string data = pattern_data(2500000);
    c.file("grown.bin", data);
    // The caller knew an older, smaller size.
    EXPECT_EQ(copy_file("grown.bin", "C:\\", "D:\\", 3), COPY_OK);
    EXPECT_TRUE(d_read("grown.bin") == data);
    // copy_last_size reports the bytes actually copied, not the size the caller passed.
    EXPECT_EQ(copy_last_size, data.size());
}

TEST_F(CopyEngine, ChunksAndThePercentage)
{
    // Progress is counted only when the setting is on.
    settings.show_copy_progress = 1;
    struct Case {
        size_t size;
        int64_t counted;
    } cases[] = {
        {0, 0}, {1024000, 1024000}, {1024001, 2048000}, {3 * 1024000 + 5, 4 * 1024000},
    };
    for (const Case& k : cases) {
        const std::string data = pattern_data(k.size, unsigned(k.size));
        c.file("f.bin", data);
        // Total is ten chunks, so the last case's four chunks give the 40% checked below.
        progress_total = 10 * 1024000;
        progress_done = 0;
        ASSERT_EQ(copy_file("f.bin", "C:\\", "D:\\", k.size), COPY_OK) << k.size;
        EXPECT_TRUE(d_read("f.bin") == data) << k.size;
        EXPECT_EQ(progress_done, k.counted) << k.size;
    }
    // The share that will be done once the transfer ends, never 100.
    EXPECT_EQ(read_text(frame(), 247, 3, 4, PAPER), "40% ");
    // One 1024000-byte chunk counted against a total of 1 would be far past 100, yet the field
    // still stops at 99%.
    progress_total = 1;
    progress_done = 0;
    c.file("g.bin", "xyz");
    EXPECT_EQ(copy_file("g.bin", "C:\\", "D:\\", 3), COPY_OK);
    EXPECT_EQ(read_text(frame(), 247, 3, 4, PAPER), "99% ");
}

TEST_F(CopyEngine, FaultsLeaveTheOldFileAndNothingPartial)
{
    const std::string data = pattern_data(3000000);
    const std::string old = "the old contents";
    struct Case {
        const char* what;
        int kind;
        uint64_t after;
        bool existing;
        int result;
    } cases[] = {
        {"disk fills, file existed", DOS_FAULT_DISK_FULL, 1500000, true, COPY_WRITE_ERROR},
        {"disk fills, new file", DOS_FAULT_DISK_FULL, 1500000, false, COPY_WRITE_ERROR},
        {"disk fills in a single transfer", DOS_FAULT_DISK_FULL, 10, true, COPY_WRITE_ERROR},
        {"read error, file existed", DOS_FAULT_READ_ERROR, 2000000, true, COPY_READ_ERROR},
        {"read error, new file", DOS_FAULT_READ_ERROR, 100, false, COPY_READ_ERROR},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // D is emptied each round so a work file left by an earlier case cannot pass or fail a
        // later one.
        std::filesystem::remove_all(d_root);
        std::filesystem::create_directories(d_root);
        c.file("big.bin", data);
        if (k.existing)
            d_file("big.bin", old);
        dos_inject_fault(k.kind, k.after);
        EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), k.result);
        dos_clear_faults();
        EXPECT_TRUE(c.read("big.bin") == data);
        if (k.existing) {
            EXPECT_EQ(d_read("big.bin"), old);
        }
        // Exactly the old file or nothing: a partial copy or a work file would add a name.
        EXPECT_EQ(d_names(), k.existing ? std::vector<std::string>{"big.bin"}
                                        : std::vector<std::string>{});
    }
}

TEST_F(CopyEngine, SourceThatVanishesAndTargetsThatRefuse)
{
    c.file("gone.txt", "x");
    // The fault makes the source disappear when it is opened, so nothing may be created on D.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "gone.txt");
    EXPECT_EQ(copy_file("gone.txt", "C:\\", "D:\\", 1), COPY_NO_SOURCE);
    dos_clear_faults();
    EXPECT_FALSE(d_exists("gone.txt"));

    // A write-protected drive, and a directory in the file's place.
    std::string e_root = d_root + "/ro";
    std::filesystem::create_directories(e_root);
    // E is mapped onto a folder inside D's tree, read-only, so the refusal comes from the mapping
    // and not from host permissions.
    ASSERT_EQ(dos_map_drive("E=" + e_root + ",ro"), 0);
    c.file("a.txt", "abc");
    EXPECT_EQ(copy_file("a.txt", "C:\\", "E:\\", 3), COPY_NO_TARGET);
    EXPECT_FALSE(std::filesystem::exists(e_root + "/a.txt"));
    // A directory takes the file's name on D; the copy must fail without removing or entering it.
    std::filesystem::create_directories(d("a.txt"));
    EXPECT_EQ(copy_file("a.txt", "C:\\", "D:\\", 3), COPY_NO_TARGET);
    EXPECT_TRUE(std::filesystem::is_directory(d("a.txt")));

    // A FIFO is never opened.
    ASSERT_EQ(mkfifo(c.host("pipe").c_str(), 0644), 0);
    // Listed size 0 does not matter: a FIFO is refused as a source before anything is read.
    EXPECT_EQ(copy_file("pipe", "C:\\", "D:\\", 0), COPY_NO_SOURCE);
}

TEST_F(CopyEngine, OutOfSpaceBeforeAnythingIsWritten)
{
    DosDiskFree space;
    ASSERT_EQ(dos_disk_free('D', space), 0);
    // Free bytes are clusters times sectors per cluster times bytes per sector, as the DOS call
    // reports them.
    const uint64_t free_bytes = space.free_clusters * space.sectors_per_cluster * space.bytes_per_sector;
    // A sparse file larger than the free space.
    int fd = open(c.host("huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // The file is 1 GiB larger than D's free space but takes no host space; the copy must use its
    // real size, not the listed 10.
    if (ftruncate(fd, static_cast<off_t>(free_bytes + (1ull << 30))) != 0) {
        close(fd);
        GTEST_SKIP() << "no sparse file of that size here";
    }
    close(fd);
    EXPECT_EQ(copy_file("huge.bin", "C:\\", "D:\\", 10), COPY_NO_SPACE);
    EXPECT_FALSE(d_exists("huge.bin"));
}

TEST_F(CopyEngine, EscapeBetweenChunks)
{
    // Two full chunks plus 17 bytes gives three transfers, so there is a gap between chunks where
    // a key is checked.
    const std::string data = pattern_data(2 * 1024000 + 17);
    c.file("big.bin", data);
    d_file("big.bin", "old");
    // Another key is passed over; Escape ends the copy after the chunk.
    keys({KEY_A});
    EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_OK);
    EXPECT_TRUE(d_read("big.bin") == data);
    d_file("big.bin", "old");
    keys({KEY_ESC});
    EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_ABORTED);
    EXPECT_EQ(d_read("big.bin"), "old");
    std::filesystem::remove(d("big.bin"));
    keys({KEY_ESC});
    EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_ABORTED);
    // With no old file, an aborted copy leaves no name at all.
    EXPECT_EQ(d_names(), std::vector<std::string>{});
    // A file of one transfer cannot be aborted.
    c.file("small.bin", "tiny");
    keys({KEY_ESC});
    EXPECT_EQ(copy_file("small.bin", "C:\\", "D:\\", 4), COPY_OK);
    // Under one chunk there is no check between chunks, so the Escape stays unread.
    EXPECT_TRUE(key_waiting());
}

TEST_F(CopyEngine, ReadOnlyDestinationIsReplacedAndAttributesCarried)
{
    c.file("r.txt", "new");
    ASSERT_EQ(dos_set_attr("C:\\r.txt", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE), 0);
    d_file("r.txt", "old");
    // The destination is read-only, yet it is replaced, and it takes the source's attributes, not
    // its own.
    ASSERT_EQ(dos_set_attr("D:\\r.txt", DOS_ATTR_READONLY), 0);
    EXPECT_EQ(copy_file("r.txt", "C:\\", "D:\\", 3), COPY_OK);
    EXPECT_EQ(d_read("r.txt"), "new");
    uint8_t attr = 0;
    ASSERT_EQ(dos_get_attr("D:\\r.txt", attr), 0);
    EXPECT_EQ(attr & 0x27, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
}

TEST_F(CopyEngine, NamesInLongAndShortMode)
{
    struct Case {
        const char* host;
        bool long_mode;
        const char* copy;
    } cases[] = {
        {"Mixed Case Name.Text", true, "Mixed Case Name.Text"},
        {"README.txt", true, "README.txt"},
        {".hidden", true, ".hidden"},
        {"semi;colon$ 'q' \"d\".txt", true, "semi;colon$ 'q' \"d\".txt"},
        {"star*name", true, "star*name"},
        {"bytes\xff\xfe.bin", true, "bytes\xff\xfe.bin"},
        {"Mixed Case Name.Text", false, "MIXEDC~1.TEX"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.host);
        settings.win_long_names = k.long_mode ? 1 : 0;
        std::filesystem::remove_all(d_root);
        std::filesystem::create_directories(d_root);
        c.file(k.host, k.host);
        // The 8.3 alias the DOS side gives this host name.
        const std::string short_name = dos_short_name(c.root, k.host);
        // The panel shows file names in lower case.
        std::string shown = short_name;
        for (char& ch : shown)
            ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
        // In long mode the panel's lower-case alias must still lead back to the full host name; in
        // short mode the alias itself is the name on D.
        EXPECT_EQ(copy_file(k.long_mode ? shown : short_name, "C:\\", "D:\\", 1), COPY_OK);
        EXPECT_EQ(d_read(k.copy), k.host);
        // Removed so the next case's alias is not shifted by a name already present.
        std::filesystem::remove(c.host(k.host));
    }
}

TEST_F(CopyEngine, NamesDifferingOnlyInCaseStayApart)
{
    c.file("A.TXT", "upper");
    c.file("a.txt", "lower");
    // The panel rows: "a.txt" stands for A.TXT, the other gets an alias.
    const std::string alias = dos_short_name(c.root, "a.txt");
    ASSERT_NE(alias, "A.TXT");
    EXPECT_EQ(copy_file("a.txt", "C:\\", "D:\\", 5), COPY_OK);
    EXPECT_EQ(d_read("A.TXT"), "upper");
    std::string shown = alias;
    for (char& ch : shown)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    // The lower-case alias copies the lower-case file under its own name, next to A.TXT and
    // without overwriting it.
    EXPECT_EQ(copy_file(shown, "C:\\", "D:\\", 5), COPY_OK);
    EXPECT_EQ(d_read("a.txt"), "lower");
    EXPECT_EQ(d_read("A.TXT"), "upper");
}

TEST_F(CopyEngine, CopyAsReplacesOnlyWithCompleteData)
{
    const std::string data = pattern_data(1500000);
    c.file("src.bin", data);
    d_file("New Name.bin", "old");
    // A user's file whose name looks like a work file must survive the copy.
    d_file("qswap_x.tmp", "a file of the user");
    EXPECT_EQ(copy_file_as("src.bin", "New Name.bin", "C:\\", "D:\\", 1), COPY_OK);
    EXPECT_TRUE(d_read("New Name.bin") == data);
    EXPECT_EQ(d_read("qswap_x.tmp"), "a file of the user");

    // The disk fills after 1000000 of 1500000 bytes: the old target stays and no work file
    // remains.
    dos_inject_fault(DOS_FAULT_DISK_FULL, 1000000);
    d_file("New Name.bin", "old");
    EXPECT_EQ(copy_file_as("src.bin", "New Name.bin", "C:\\", "D:\\", 1), COPY_WRITE_ERROR);
    dos_clear_faults();
    EXPECT_EQ(d_read("New Name.bin"), "old");
    EXPECT_EQ(d_names(), (std::vector<std::string>{"New Name.bin", "qswap_x.tmp"}));

    // In its own directory under its own name: the data survive.
    EXPECT_EQ(copy_file_as("src.bin", "src.bin", "C:\\", "C:\\", 1), COPY_OK);
    EXPECT_TRUE(c.read("src.bin") == data);
}

TEST_F(CopyEngine, CopyAsRefusesNamesThatAreNotPlain)
{
    c.file("a.txt", "abc");
    std::filesystem::create_directories(d("sub"));
    for (const char* name : {"sub\\x.txt", "sub/x.txt", "C:x.txt", "..", ".", "..\\x"}) {
        SCOPED_TRACE(name);
        // "D:\SUB" reaches the host folder "sub"; each name holding a separator, drive or dot form
        // is refused before anything is made.
        EXPECT_EQ(copy_file_as("a.txt", name, "C:\\", "D:\\SUB", 3), COPY_NO_TARGET);
    }
    EXPECT_EQ(d_names(), std::vector<std::string>{"sub"});
    EXPECT_TRUE(std::filesystem::is_empty(d("sub")));
}

TEST_F(CopyEngine, LinksAreRecreatedNotFollowed)
{
    c.file("target.txt", "data");
    c.link("target.txt", "link.txt");
    // A link whose target does not exist is recreated as well, not followed.
    c.link("/nowhere", "dangling");
    for (const char* name : {"link.txt", "dangling"}) {
        SCOPED_TRACE(name);
        const std::string alias = dos_short_name(c.root, name);
        // Links are reached through their aliases; listed size 0.
        EXPECT_EQ(copy_file(alias, "C:\\", "D:\\", 0), COPY_OK);
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_symlink(d(name), ec));
    }
    EXPECT_EQ(std::filesystem::read_symlink(d("link.txt")), "target.txt");
    // Over an existing file the link takes its place.
    d_file("other", "x");
    c.link("target.txt", "other");
    // The existing regular file on D is replaced by the link.
    EXPECT_EQ(copy_file("OTHER", "C:\\", "D:\\", 0), COPY_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(d("other")));
}

TEST_F(CopyEngine, TheCopyAppearsOnlyCompleteWithOrWithoutUnnamedFiles)
{
    const std::string data = pattern_data(3 * 1024000);
    c.file("big.bin", data);
    // Read-only, hidden and archive, to check they arrive only when the copy is complete.
    ASSERT_EQ(dos_set_attr("C:\\big.bin", DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE), 0);
    // A descriptor left open would keep an unnamed file's space and its lock.
    auto open_descriptors = [] {
        // Counts this process's open descriptors; the count taken afterwards must match.
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto descriptors = open_descriptors();
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed file" : "named hidden file");
        std::filesystem::remove_all(d_root);
        std::filesystem::create_directories(d_root);
        if (!unnamed)
            dos_inject_fault(DOS_FAULT_NO_TMPFILE, 0, d_root);
        // Cut short by a full disk, then by Escape: the old file stays, nothing else appears.
        d_file("big.bin", "old");
        dos_inject_fault(DOS_FAULT_DISK_FULL, 1500000, d_root);
        EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_WRITE_ERROR);
        // Clearing drops the forced path too, so it is set again before the Escape round.
        dos_clear_faults();
        if (!unnamed)
            dos_inject_fault(DOS_FAULT_NO_TMPFILE, 0, d_root);
        keys({KEY_ESC});
        EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_ABORTED);
        EXPECT_EQ(d_read("big.bin"), "old");
        EXPECT_EQ(d_names(), std::vector<std::string>{"big.bin"});
        // Complete: the data, and the attributes it had before it took the name.
        EXPECT_EQ(copy_file("big.bin", "C:\\", "D:\\", data.size()), COPY_OK);
        dos_clear_faults();
        EXPECT_TRUE(d_read("big.bin") == data);
        uint8_t attr = 0;
        ASSERT_EQ(dos_get_attr("D:\\big.bin", attr), 0);
        EXPECT_EQ(attr & KEPT_ATTRIBUTES, DOS_ATTR_READONLY | DOS_ATTR_HIDDEN | DOS_ATTR_ARCHIVE);
        EXPECT_EQ(d_names(), std::vector<std::string>{"big.bin"});
        EXPECT_EQ(open_descriptors(), descriptors);
    }
}

TEST_F(CopyEngine, TheFirstCopyOfACommandClearsWhatGoneProgramsLeft)
{
    c.file("a.txt", "abc");
    // Leftovers of programs that are gone, and one a running program holds.
    auto leave = [&](const std::string& name) {
        // Names starting ".qm-extract-" are left as folders with a file inside; others as plain
        // files.
        if (name.rfind(".qm-extract-", 0) == 0)
            d_file(name + "/partial/x.bin", "partial");
        else
            d_file(name, "partial");
    };
    leave(".qm-Gone01.tmp");
    leave(".qm-extract-Gone02");
    DosDir d_dir;
    ASSERT_EQ(dos_dir_open("D:\\", d_dir, true), 0);
    std::string held;
    // A work file created and held open by this process stands for one a running program still
    // holds; its name comes back in held.
    const int held_fd = leftover_create_file(d_dir.fd(), held);
    ASSERT_GE(held_fd, 0);
    // Marks the start of a command, so the next copy clears leftovers once.
    copy_command_started();
    EXPECT_EQ(copy_file("a.txt", "C:\\", "D:\\", 3), COPY_OK);
    // Both gone leftovers are removed; the held one stays, and it sorts before "a.txt".
    EXPECT_EQ(d_names(), (std::vector<std::string>{held, "a.txt"}));
    // Once per command: a leftover found later waits for the next command.
    leave(".qm-Gone03.tmp");
    EXPECT_EQ(copy_file("a.txt", "C:\\", "D:\\", 3), COPY_OK);
    EXPECT_TRUE(d_exists(".qm-Gone03.tmp"));
    close(held_fd);
    // With the descriptor closed and a new command started, the held file and the later leftover
    // are cleared too.
    copy_command_started();
    EXPECT_EQ(copy_file("a.txt", "C:\\", "D:\\", 3), COPY_OK);
    EXPECT_EQ(d_names(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(d_read("a.txt"), "abc");
}
