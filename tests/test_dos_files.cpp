// File services by DOS path and handle: I/O, names, attributes, dates,
// read-only drives and the injected faults.
#include "test_dos_fixture.h"

#include <sys/xattr.h>

#include <cstring>
#include <ctime>

namespace {

// Reads the user.DOSATTRIB extended attribute of a host path as text, up to 64 bytes. When
// getxattr fails it gives "-", which the tests read as no stored attribute.
std::string xattr_of(const std::string& host) {
    char buf[64];
    ssize_t n = getxattr(host.c_str(), "user.DOSATTRIB", buf, sizeof buf);
    return n < 0 ? std::string("-") : std::string(buf, size_t(n));
}

// Creates or truncates a file by DOS path, writes all of data in one call and closes it. A create
// error comes back as is, otherwise the write's error, so bytes written before a fault stay on
// disk.
int write_all(const char* path, const std::string& data) {
    int h = -1;
    if (int e = dos_create(path, h); e != 0) return e;
    uint64_t done = 0;
    int e = dos_write(h, data.data(), data.size(), done);
    dos_close(h);
    return e;
}

}  // namespace

TEST(DosFiles, CreateWriteReadSeek) {
    DosTree t;
    t.dir("Work Dir");
    int h = -1;
    // WORKDI~1 is the 8.3 alias of "Work Dir". The long file name "Out File.dat" is kept as given.
    ASSERT_EQ(dos_create("C:\\WORKDI~1\\Out File.dat", h), 0);
    EXPECT_GE(h, 0);
    uint64_t done = 0;
    EXPECT_EQ(dos_write(h, "hello world", 11, done), 0);
    EXPECT_EQ(done, 11u);
    uint64_t pos = 0;
    // Seeking to 6 leaves five bytes, "world", before the end of "hello world".
    EXPECT_EQ(dos_seek(h, 6, DOS_SEEK_SET, pos), 0);
    char buf[16] = {};
    EXPECT_EQ(dos_read(h, buf, 16, done), 0);   // a short count at the end, no error
    EXPECT_EQ(done, 5u);
    EXPECT_STREQ(buf, "world");
    uint64_t size = 0;
    EXPECT_EQ(dos_file_size(h, size), 0);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(dos_close(h), 0);
    // A handle already closed is no longer valid.
    EXPECT_EQ(dos_close(h), DOS_INVALID_HANDLE);
    EXPECT_EQ(t.read("Work Dir/Out File.dat"), "hello world");

    // Creating again through the 8.3 name truncates the same file.
    ASSERT_EQ(dos_create("C:\\WORKDI~1\\OUTFIL~1.DAT", h), 0);
    dos_close(h);
    EXPECT_EQ(t.read("Work Dir/Out File.dat"), "");
    // create_new refuses a name that exists, even when it is given by alias.
    EXPECT_EQ(dos_create_new("C:\\WORKDI~1\\OUTFIL~1.DAT", h), DOS_FILE_EXISTS);
}

TEST(DosFiles, OpenRefusesWhatIsNotAFile) {
    DosTree t;
    t.dir("dir");
    // Opening a named pipe for reading waits for a writer, so the open must refuse it instead of
    // blocking.
    mkfifo(t.host("pipe").c_str(), 0644);
    t.link("nowhere", "dangling");
    // A folder, a pipe and a host path outside every drive give access denied. A dangling link and
    // a missing file give file not found. A missing folder in the path gives path not found.
    struct Case {
        const char* path;
        int mode;
        int error;
    } cases[] = {
        {"C:\\DIR", DOS_READ, DOS_ACCESS_DENIED},
        {"C:\\PIPE", DOS_READ, DOS_ACCESS_DENIED},   // must not block
        {"C:\\DANGLING", DOS_READ, DOS_FILE_NOT_FOUND},
        {"C:\\MISSING", DOS_READ, DOS_FILE_NOT_FOUND},
        {"C:\\NODIR\\MISSING", DOS_READ, DOS_PATH_NOT_FOUND},
        {"/dev/null", DOS_READ, DOS_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        int h = -1;
        EXPECT_EQ(dos_open(c.path, c.mode, h), c.error) << c.path;
    }
    int h = -1;
    // Creating over a pipe, a folder or the root is refused. A wildcard in the name gives path not
    // found rather than a file with a star in its name.
    EXPECT_EQ(dos_create("C:\\PIPE", h), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_create("C:\\DIR", h), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_create("C:\\", h), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_create("C:\\A*B", h), DOS_PATH_NOT_FOUND);
}

TEST(DosFiles, NamesAndDirectories) {
    DosTree t;
    t.file("old name.txt", "data");
    t.file("other.txt", "o");
    t.dir("dir/sub");
    // Each step is a call with up to two DOS paths and its expected error. mkdir, rmdir and unlink
    // ignore the second path.
    struct Step {
        int (*op)(const char*, const char*);
        const char* a;
        const char* b;
        int error;
    };
    // Lambdas without captures convert to Step's plain function pointer.
    auto ren = [](const char* a, const char* b) { return dos_rename(a, b); };
    auto mk = [](const char* a, const char*) { return dos_mkdir(a); };
    auto rm = [](const char* a, const char*) { return dos_rmdir(a); };
    auto del = [](const char* a, const char*) { return dos_unlink(a); };
    // The steps run in order and build on each other. The first rename makes dir\New Name.txt,
    // whose alias NEWNAM~1.TXT the second step finds taken. The last two steps delete it, the
    // second time finding nothing.
    const Step steps[] = {
        {ren, "C:\\OLDNAM~1.TXT", "C:\\DIR\\New Name.txt", 0},
        {ren, "C:\\OTHER.TXT", "C:\\DIR\\NEWNAM~1.TXT", DOS_ACCESS_DENIED},   // taken
        {ren, "C:\\OTHER.TXT", "C:\\DIR\\NOPE\\X", DOS_PATH_NOT_FOUND},
        {ren, "C:\\MISSING", "C:\\X", DOS_FILE_NOT_FOUND},
        {ren, "C:\\DIR", "C:\\DIR\\SUB\\DIR", DOS_ACCESS_DENIED},             // into itself
        {ren, "C:\\OTHER.TXT", "C:\\other.TXT", 0},                          // a change of case
        {mk, "C:\\DIR\\SUB", nullptr, DOS_ACCESS_DENIED},
        {mk, "C:\\DIR\\Made Here", nullptr, 0},
        {mk, "C:\\NOPE\\X", nullptr, DOS_PATH_NOT_FOUND},
        {rm, "C:\\DIR", nullptr, DOS_ACCESS_DENIED},                          // not empty
        {rm, "C:\\OTHER.TXT", nullptr, DOS_PATH_NOT_FOUND},
        {rm, "C:\\DIR\\MADEHE~1", nullptr, 0},
        {rm, "C:\\", nullptr, DOS_ACCESS_DENIED},
        {del, "C:\\DIR", nullptr, DOS_ACCESS_DENIED},
        {del, "C:\\DIR\\NEWNAM~1.TXT", nullptr, 0},
        {del, "C:\\DIR\\NEWNAM~1.TXT", nullptr, DOS_FILE_NOT_FOUND},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.op(s.a, s.b), s.error) << s.a << " " << (s.b ? s.b : "");
    // The rename that only changed case left other.TXT and no other.txt.
    EXPECT_TRUE(t.exists("other.TXT"));
    EXPECT_FALSE(t.exists("other.txt"));
    EXPECT_FALSE(t.exists("dir/New Name.txt"));
    EXPECT_TRUE(t.exists("dir/sub"));
}

TEST(DosFiles, RemovingADrivesCurrentDirectoryIsRefused) {
    DosTree t;
    t.dir("here");
    // While HERE is C:'s current folder it cannot be removed. Once the current folder is the root
    // again, the same rmdir works.
    ASSERT_EQ(dos_chdir("C:\\HERE"), 0);
    EXPECT_EQ(dos_rmdir("C:\\HERE"), DOS_CURRENT_DIRECTORY);
    ASSERT_EQ(dos_chdir("C:\\"), 0);
    EXPECT_EQ(dos_rmdir("C:\\HERE"), 0);
}

TEST(DosFiles, ReadOnlyFilesAndOpenFiles) {
    DosTree t;
    t.file("locked.txt", "x");
    // The read-only attribute blocks opening for writing, creating and deleting.
    ASSERT_EQ(dos_set_attr("C:\\LOCKED.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE), 0);
    int h = -1;
    EXPECT_EQ(dos_open("C:\\LOCKED.TXT", DOS_WRITE, h), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_create("C:\\LOCKED.TXT", h), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_unlink("C:\\LOCKED.TXT"), DOS_ACCESS_DENIED);
    ASSERT_EQ(dos_set_attr("C:\\LOCKED.TXT", 0), 0);
    // With the attribute cleared, an open handle still blocks deletion until it is closed.
    ASSERT_EQ(dos_open("C:\\LOCKED.TXT", DOS_READ, h), 0);
    EXPECT_EQ(dos_unlink("C:\\LOCKED.TXT"), DOS_ACCESS_DENIED);   // in use
    dos_close(h);
    EXPECT_EQ(dos_unlink("C:\\LOCKED.TXT"), 0);
}

TEST(DosFiles, ReadOnlyDriveRefusesEveryWrite) {
    DosTree t;
    t.file("ro/file.txt", "keep");
    t.dir("ro/dir");
    // On a read-only drive every changing call gives DOS_WRITE_PROTECTED, even for names such as
    // E:\NEW.TXT that do not exist yet.
    ASSERT_EQ(dos_map_drive("E=" + t.host("ro") + ",ro"), 0);
    int h = -1;
    EXPECT_EQ(dos_create("E:\\NEW.TXT", h), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_create_new("E:\\NEW.TXT", h), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_open("E:\\FILE.TXT", DOS_WRITE, h), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_mkdir("E:\\X"), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_rmdir("E:\\DIR"), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_unlink("E:\\FILE.TXT"), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_rename("E:\\FILE.TXT", "E:\\B.TXT"), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_set_attr("E:\\FILE.TXT", DOS_ATTR_HIDDEN), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_set_file_time("E:\\FILE.TXT", 0x21, 0), DOS_WRITE_PROTECTED);
    EXPECT_EQ(dos_make_link("FILE.TXT", "E:\\L"), DOS_WRITE_PROTECTED);
    // Host paths on the drive too.
    EXPECT_EQ(dos_unlink(t.host("ro/file.txt")), DOS_WRITE_PROTECTED);
    // Reading works.
    ASSERT_EQ(dos_open("E:\\FILE.TXT", DOS_READ, h), 0);
    dos_close(h);
    EXPECT_EQ(t.read("ro/file.txt"), "keep");
    EXPECT_TRUE(t.exists("ro/dir"));
    // Renames never cross drives.
    EXPECT_EQ(dos_rename("E:\\FILE.TXT", "C:\\FILE.TXT"), DOS_WRITE_PROTECTED);
    t.file("c.txt");
    EXPECT_EQ(dos_rename("C:\\C.TXT", "E:\\C.TXT"), DOS_WRITE_PROTECTED);
    t.dir("other");
    ASSERT_EQ(dos_map_drive("F=" + t.host("other")), 0);
    EXPECT_EQ(dos_rename("C:\\C.TXT", "F:\\C.TXT"), DOS_NOT_SAME_DEVICE);
}

TEST(DosFiles, AttributesRoundTrip) {
    DosTree t;
    t.file("plain.txt");
    t.file(".profile");
    t.dir("folder");
    // The read-only bit lives in permissions and the folder bit in the file type, so 0x27 on a
    // plain file stores 0x26. A value equal to the name's default stores nothing, so 0x20 on a
    // plain file leaves "-" while 0x00 stores "0x0". ".profile" starts hidden at 0x22, so setting
    // 0x20 must be stored. Cases on the same path start from the previous case's value.
    struct Case {
        const char* path;
        const char* rel;
        uint8_t initial;   // with no extended attribute
        uint8_t set;
        const char* stored;   // user.DOSATTRIB afterwards, "-" for none
    } cases[] = {
        {"C:\\PLAIN.TXT", "plain.txt", 0x20, 0x27, "0x26"},
        {"C:\\PLAIN.TXT", "plain.txt", 0x27, 0x20, "-"},     // back to the defaults
        {"C:\\PLAIN.TXT", "plain.txt", 0x20, 0x00, "0x0"},
        {"C:\\PROFIL~1", ".profile", 0x22, 0x20, "0x20"},
        {"C:\\FOLDER", "folder", 0x10, 0x12, "0x2"},
        {"C:\\FOLDER", "folder", 0x12, 0x11, "-"},
    };
    for (const Case& c : cases) {
        uint8_t a = 0xFF;
        ASSERT_EQ(dos_get_attr(c.path, a), 0) << c.path;
        EXPECT_EQ(a, c.initial) << c.path;
        ASSERT_EQ(dos_set_attr(c.path, c.set), 0) << c.path;
        ASSERT_EQ(dos_get_attr(c.path, a), 0) << c.path;
        // The folder bit can be neither set nor cleared, so the value read back is the set value
        // plus the folder bit on a folder.
        const uint8_t dir = (c.initial & DOS_ATTR_DIRECTORY);
        EXPECT_EQ(a, uint8_t(c.set | dir)) << c.path;
        EXPECT_EQ(xattr_of(t.host(c.rel)), c.stored) << c.path;
    }
    // R is the owner's write permission.
    struct stat st;
    ASSERT_EQ(stat(t.host("folder").c_str(), &st), 0);
    // The last folder case set 0x11, so the folder lacks the owner write bit; clearing the
    // attributes gives it back.
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(dos_set_attr("C:\\FOLDER", 0), 0);
    ASSERT_EQ(stat(t.host("folder").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST(DosFiles, AttributesWhereTheyCannotBeKept) {
    DosTree t;
    // Special files take no user extended attributes.
    ASSERT_EQ(mkfifo(t.host("pipe").c_str(), 0644), 0);
    // On a pipe, any attribute beyond the default needs an extended attribute the file cannot
    // take, so it is refused.
    EXPECT_EQ(dos_set_attr("C:\\PIPE", DOS_ATTR_ARCHIVE | DOS_ATTR_HIDDEN), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_set_attr("C:\\PIPE", DOS_ATTR_ARCHIVE), 0);   // the defaults need nothing
    // A link is never changed through its target.
    t.file("target.txt");
    t.link("target.txt", "link");
    // Through a link, any change from the default is refused, clearing to 0 included. Archive
    // alone is accepted and leaves the target reading archive only.
    EXPECT_EQ(dos_set_attr("C:\\LINK", DOS_ATTR_READONLY), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_set_attr("C:\\LINK", 0), DOS_ACCESS_DENIED);
    EXPECT_EQ(dos_set_attr("C:\\LINK", DOS_ATTR_ARCHIVE), 0);
    uint8_t a = 0;
    ASSERT_EQ(dos_get_attr("C:\\TARGET.TXT", a), 0);
    EXPECT_EQ(a, DOS_ATTR_ARCHIVE);
    // Deleting the link leaves the target alone.
    EXPECT_EQ(dos_unlink("C:\\LINK"), 0);
    EXPECT_TRUE(t.exists("target.txt"));
}

TEST(DosDates, PackAndClamp) {
    // Builds a local timestamp with mktime; tm_isdst = -1 lets the library decide whether summer
    // time applies.
    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        struct tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return int64_t(mktime(&tm));
    };
    // The date is (year - 1980) << 9 | month << 5 | day, and the time is hour << 11 | minute << 5
    // | seconds / 2, so 1998-03-07 13:45:31 packs year 18 and seconds 15. Times before 1980, 0 and
    // negative ones included, clamp to 1980-01-01 00:00:00. Times after 2107 clamp to 2107-12-31
    // 23:59:58.
    struct Case {
        int64_t when;
        uint16_t date, time;
    } cases[] = {
        {local(1998, 3, 7, 13, 45, 31), uint16_t((18 << 9) | (3 << 5) | 7), uint16_t((13 << 11) | (45 << 5) | 15)},
        {local(1980, 1, 1, 0, 0, 0), uint16_t((0 << 9) | (1 << 5) | 1), 0},
        {local(2107, 12, 31, 23, 59, 59), uint16_t((127 << 9) | (12 << 5) | 31), uint16_t((23 << 11) | (59 << 5) | 29)},
        {local(1979, 12, 31, 23, 59, 59), uint16_t((0 << 9) | (1 << 5) | 1), 0},
        {0, uint16_t((0 << 9) | (1 << 5) | 1), 0},
        {-5000000000LL, uint16_t((0 << 9) | (1 << 5) | 1), 0},
        {local(2200, 6, 1, 12, 0, 0), uint16_t((127 << 9) | (12 << 5) | 31), uint16_t((23 << 11) | (59 << 5) | 29)},
    };
    for (const Case& c : cases) {
        uint16_t d = 0, tm = 0;
        dos_pack_time(c.when, d, tm);
        EXPECT_EQ(d, c.date) << c.when;
        EXPECT_EQ(tm, c.time) << c.when;
    }
    // Unpacking loses the odd second: 31 s packed as 15 comes back as 30 s, one less than the
    // original.
    EXPECT_EQ(dos_unpack_time(cases[0].date, cases[0].time), cases[0].when - 1);
}

// Times converted one after another, across midnights and the changes of
// summer time, come out as the C library's local time gives them.
TEST(DosDates, PackFollowsLocalTimeAcrossDaysAndSummerTime) {
    const char* saved = getenv("TZ");
    const std::string before = saved != nullptr ? saved : "";
    // A zone with no offset, one with summer-time rules, and one with a half-hour offset.
    for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "<+0530>-5:30"}) {
        // A time of the first day converted before the zone changes.
        uint16_t d0 = 0, t0 = 0;
        // This conversion under the previous zone comes before TZ changes, so nothing kept from it
        // may show in the later results, each compared with localtime_r under the new zone.
        dos_pack_time(1711670400 + 43200, d0, t0);
        setenv("TZ", zone, 1);
        tzset();
        // 2024-03-29 to 2024-04-02 and 2024-10-25 to 2024-10-29 in steps
        // that are no divisor of a day.
        for (int64_t from : {int64_t(1711670400), int64_t(1729814400)}) {
            // Steps of 3517 seconds over five days fall at shifting times of day, crossing every
            // midnight and, in the zone with summer time, its change.
            for (int64_t t = from; t < from + 5 * 86400; t += 3517) {
                uint16_t d = 0, tm = 0;
                dos_pack_time(t, d, tm);
                time_t tt = time_t(t);
                struct tm want {};
                ASSERT_NE(localtime_r(&tt, &want), nullptr);
                EXPECT_EQ(d, uint16_t(((want.tm_year - 80) << 9) | ((want.tm_mon + 1) << 5) | want.tm_mday))
                    << zone << " " << t;
                EXPECT_EQ(tm, uint16_t((want.tm_hour << 11) | (want.tm_min << 5) | (want.tm_sec / 2)))
                    << zone << " " << t;
            }
        }
    }
    // TZ is restored, or unset if it was unset, and tzset rereads it so later tests see the
    // original zone.
    if (saved != nullptr)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DosDates, FileTimesRoundTrip) {
    DosTree t;
    t.file("f.txt");
    // Date 25 << 9 is 2005, with month 12 and day 24; the time is 18:30:20, its seconds stored as
    // 10. Both must survive set, get and find_first unchanged.
    const uint16_t date = uint16_t((25 << 9) | (12 << 5) | 24), time = uint16_t((18 << 11) | (30 << 5) | 10);
    ASSERT_EQ(dos_set_file_time("C:\\F.TXT", date, time), 0);
    uint16_t d = 0, tm = 0;
    ASSERT_EQ(dos_get_file_time("C:\\F.TXT", d, tm), 0);
    EXPECT_EQ(d, date);
    EXPECT_EQ(tm, time);
    DosFind f;
    ASSERT_EQ(dos_find_first("C:\\F.TXT", 0, f), 0);
    EXPECT_EQ(f.date, date);
    EXPECT_EQ(f.time, time);
}

TEST(DosFaults, DiskFullReadErrorAndVanish) {
    DosTree t;
    t.file("src.bin", std::string(10000, 's'));
    // The fault allows 4096 bytes in all to files matching "/dst.bin". The first 3000-byte write
    // fits, the second writes 1096 more and fails, and once full even a one-byte write writes 0.
    dos_inject_fault(DOS_FAULT_DISK_FULL, 4096, "/dst.bin");
    int h = -1;
    ASSERT_EQ(dos_create("C:\\DST.BIN", h), 0);
    uint64_t done = 0;
    std::string block(3000, 'd');
    EXPECT_EQ(dos_write(h, block.data(), block.size(), done), 0);
    EXPECT_EQ(dos_write(h, block.data(), block.size(), done), DOS_DISK_FULL);
    EXPECT_EQ(done, 1096u);
    EXPECT_EQ(dos_write(h, block.data(), 1, done), DOS_DISK_FULL);   // stays full
    EXPECT_EQ(done, 0u);
    dos_close(h);
    // Files the fault does not name are written.
    EXPECT_EQ(write_all("C:\\OTHER.BIN", block), 0);

    // With a read error at 5000 bytes, the first 4096-byte read succeeds and the second returns
    // 904 bytes with DOS_READ_FAULT.
    dos_inject_fault(DOS_FAULT_READ_ERROR, 5000);
    ASSERT_EQ(dos_open("C:\\SRC.BIN", DOS_READ, h), 0);
    char buf[4096];
    EXPECT_EQ(dos_read(h, buf, sizeof buf, done), 0);
    EXPECT_EQ(dos_read(h, buf, sizeof buf, done), DOS_READ_FAULT);
    EXPECT_EQ(done, 904u);
    dos_close(h);

    // A vanished file is not found by open, get_attr or unlink, yet find_first still lists it.
    // Clearing the faults makes it open again.
    dos_inject_fault(DOS_FAULT_VANISH, 0, "/src.bin");
    EXPECT_EQ(dos_open("C:\\SRC.BIN", DOS_READ, h), DOS_FILE_NOT_FOUND);
    uint8_t a = 0;
    EXPECT_EQ(dos_get_attr("C:\\SRC.BIN", a), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dos_unlink("C:\\SRC.BIN"), DOS_FILE_NOT_FOUND);
    DosFind f;
    EXPECT_EQ(dos_find_first("C:\\SRC.BIN", 0, f), 0);   // still listed
    dos_clear_faults();
    EXPECT_EQ(dos_open("C:\\SRC.BIN", DOS_READ, h), 0);
    dos_close(h);
}

TEST(DosFaults, EnvironmentSyntax) {
    struct Case {
        const char* text;
        int result;
    } cases[] = {
        {"diskfull:100", 0},
        {"diskfull:100:/backup/,readerr:0:photo.jpg", 0},
        {"vanish:old.txt", 0},
        {"vanish:0:old.txt", 0},
        {"swap:0:SUB=/elsewhere", 0},
        {"stall:1000:big.bin", 0},
        {"swap:0:SUB", -1},
        {"swap:0:=/elsewhere", -1},
        {"", 0},
        {"diskfull", -1},
        {"diskfull:abc", -1},
        {"vanish:", -1},
        {"melt:5", -1},
        {"diskfull:99999999999999999999999", -1},
    };
    // Entries are separated by commas and give a kind, a number and an optional name; vanish may
    // leave out its number. No number, a non-number, an empty name, an unknown kind, a number too
    // large, or a swap lacking either side of = give -1. The empty text is accepted. Faults are
    // cleared after each case so none carry over.
    for (const Case& c : cases) {
        EXPECT_EQ(dos_parse_faults(c.text), c.result) << c.text;
        dos_clear_faults();
    }
    DosTree t;
    t.file("keep.txt", "k");
    // With 2 bytes allowed, writing "abc" leaves "ab" on disk and write_all returns DOS_DISK_FULL.
    ASSERT_EQ(dos_parse_faults("diskfull:2:/out.txt,vanish:/keep.txt"), 0);
    EXPECT_EQ(write_all("C:\\OUT.TXT", "abc"), DOS_DISK_FULL);
    EXPECT_EQ(t.read("OUT.TXT"), "ab");
    int h = -1;
    EXPECT_EQ(dos_open("C:\\KEEP.TXT", DOS_READ, h), DOS_FILE_NOT_FOUND);
}

TEST(DosSpace, FreeSpaceFigures) {
    DosTree t;
    DosDiskFree s;
    // C: reports 512-byte sectors and consistent cluster counts. A: and Q: give two different
    // errors, not ready and invalid drive.
    ASSERT_EQ(dos_disk_free('C', s), 0);
    EXPECT_EQ(s.bytes_per_sector, 512u);
    EXPECT_GE(s.sectors_per_cluster, 1u);
    EXPECT_GT(s.total_clusters, 0u);
    EXPECT_LE(s.free_clusters, s.total_clusters);
    EXPECT_EQ(dos_disk_free('A', s), DOS_NOT_READY);
    EXPECT_EQ(dos_disk_free('Q', s), DOS_INVALID_DRIVE);
}
