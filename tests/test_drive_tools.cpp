// Drive information, relabel and format: the report's lines (also for drives
// larger than 32-bit figures hold), the label field, the format command
// line, the drive map file the label tools keep, and the two tool programs
// run on their own against fixture folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/drive_file.h"
#include "drives/drive_info.h"
#include "drives/drive_tools.h"
#include "support/qm_test.h"
#include "test_dos_fixture.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Splits the text at each newline with getline, so "a\n\nb\n" gives {"a", "", "b"}: a blank line
// stays an empty element, a final newline adds none, and empty text gives an empty vector.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// Builds the figures with 512-byte sectors, each byte count derived from the cluster counts. For
// example, space_of(8, 26214400, 6553600) gives clusters of 4096 bytes, 107374182400 bytes in all
// and 26843545600 free, all beyond 32 bits.
DiskSpace space_of(int64_t sectors_per_cluster, int64_t total_clusters, int64_t free_clusters)
{
    DiskSpace s;
    s.bytes_per_sector = 512;
    s.sectors_per_cluster = sectors_per_cluster;
    s.total_clusters = total_clusters;
    s.free_clusters = free_clusters;
    s.cluster_bytes = 512 * sectors_per_cluster;
    s.total_bytes = s.cluster_bytes * total_clusters;
    s.free_bytes = s.cluster_bytes * free_clusters;
    return s;
}

// status stays -1 when the program could not be spawned. Otherwise it is the exit code, or 128
// plus the signal number when the program was killed. output holds standard output and standard
// error together.
struct ToolRun {
    int status = -1;
    std::string output;
};

// Runs a tool program with the drive map and program directory the main
// program would hand it, the answers on its standard input.
ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args,
                 const std::string& drives, const std::string& program_dir, const std::string& input,
                 bool as_nobody = false)
{
    // Scratch folder for the tool's standard input ("in") and its combined output ("out").
    TempDir io;
    write_file(io.file("in"), input);
    chmod(io.path.c_str(), 0755);
    // posix_spawn does no PATH search, so the first argument is the tool's full path under
    // QM_BIN_DIR.
    std::vector<std::string> argv_text = {std::string(QM_BIN_DIR) + "/" + tool};
    // Run as nobody, setpriv becomes the spawned program and starts the tool with nobody's user,
    // nogroup's group and no extra groups. This only works when the test itself runs as root,
    // which the callers check first.
    if (as_nobody)
        argv_text.insert(argv_text.begin(), {"/usr/bin/setpriv", "--reuid=nobody",
                                             "--regid=nogroup", "--clear-groups"});
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into argv_text's strings, which must stay alive until the spawn has
    // copied them.
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment is replaced whole: the tool sees only these three variables. QM_DRIVES
    // carries the drive map lines. HOME points at the program directory too, so nothing the tool
    // keeps under HOME lands outside the fixture.
    std::vector<std::string> env_text = {"QM_DRIVES=" + drives, "QM_SETTINGS_DIR=" + program_dir,
                                         "HOME=" + program_dir};
    std::vector<char*> env;
    for (auto& e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard input reads the answers file. An empty answer string gives the tool an immediate
    // end of input.
    posix_spawn_file_actions_addopen(&fa, 0, io.file("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, io.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The dup2 must come after the open of descriptor 1, so that standard error shares the output
    // file and both streams land in "out" in the order they were written.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    ToolRun r;
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), env.data()) == 0) {
        int st = 0;
        waitpid(pid, &st, 0);
        // A death by signal is reported as 128 plus the signal number, so a crash can never pass
        // for an exit status of 0 or 1.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    posix_spawn_file_actions_destroy(&fa);
    // The output is read even when the spawn failed, so whatever the file holds is what the
    // failing check prints.
    r.output = read_file(io.file("out"));
    return r;
}

// symlink_status does not follow links, so a link counts as existing even when its target is gone.
// The error_code overload turns a missing path into false instead of an exception.
bool exists_no_follow(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

// ---------------------------------------------------------------------------
// The report

TEST(DriveReport, LinesOfTheReport)
{
    // 100 GB of 4 KB clusters: every byte figure is beyond 32 bits.
    const DiskSpace big = space_of(8, 26214400, 6553600);
    // Traced from the figures: used = 107374182400 − 26843545600 = 80530636800. Megabytes are
    // bytes / 1048576, truncated: 530636800 gives 506. Waste is used space minus the 80000000000
    // file bytes. 75.00% is used over total, and used clusters are 26214400 − 6553600. The final
    // "" is the blank line the report ends with.
    const std::vector<std::string> expected = {
        "Drive E info:",
        "",
        "Total space       - 107374182400 bytes  (102400Mb)",
        "Free space        - 26843545600 bytes  (25600Mb)",
        "Used space        - 80530636800 bytes  (76800Mb)",
        "Bytes in files    - 80000000000 bytes  (76293Mb)",
        "Waste space       - 530636800 bytes  (506Mb)",
        "Drive is 75.00% full.",
        "",
        "Bytes / sector    - 512 bytes",
        "Cluster size      - 4096 bytes",
        "Sectors / cluster - 8",
        "Free clusters     - 6553600",
        "Used clusters     - 19660800",
        "Total clusters    - 26214400",
        "",
        "Volume name       - BACKUP",
        "",
    };
    // The label is passed with its leading blank and printed without it. Here waste is used minus
    // file bytes, not the usage's 7. The last argument, 12, is a track count that only an audio CD
    // report prints.
    EXPECT_EQ(lines_of(drive_report('E', big, " BACKUP", {80000000000LL, 7, true, false}, 12)), expected);
}

TEST(DriveReport, LinesThatDependOnTheFigures)
{
    // Each present line must appear as a whole line of the report. Each absent string must not
    // appear anywhere in it. Worked figures for these cases: one-sector clusters give 512 × (2880
    // − 100) = 1423360 used bytes. An empty drive holding 5 file bytes would give a waste of −5,
    // which prints as 0. A folder case prints its slack, 3192, rather than the disk's used space.
    // Zero clusters would divide zero by zero. An audio CD's 4 × 512 × 1000 = 2048000 bytes are
    // its only figure.
    struct Case {
        const char* what;
        DiskSpace space;
        const char* label;
        DriveUsage usage;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"no file bytes: no file and waste lines", space_of(1, 2880, 100), " <UNLABELED>", {0, 0, true, false},
         {"Used space        - 1423360 bytes  (1Mb)", "Volume name       - <UNLABELED>"},
         {"Bytes in files", "Waste space"}},
        {"an empty drive is 0.00% full, its waste never below 0", space_of(4, 1000, 1000), " X",
         {5, 0, true, false},
         {"Drive is 0.00% full.", "Bytes in files    - 5 bytes  (0Mb)", "Waste space       - 0 bytes  (0Mb)"},
         {}},
        // A folder of a larger disk: the disk's used space is not the drive's.
        {"a folder's waste is its files' slack", space_of(8, 26214400, 6553600), " X",
         {5000, 3192, false, false},
         {"Bytes in files    - 5000 bytes  (0Mb)", "Waste space       - 3192 bytes  (0Mb)"}, {}},
        {"a drive without clusters prints no nan", space_of(8, 0, 0), " X", {0, 0, false, false},
         {"Drive is 0.00% full."}, {"nan"}},
        {"an audio CD gives three lines", space_of(4, 1000, 0), " Audio CD", {99, 0, true, false},
         {"Total space       - 2048000 bytes  (1Mb)", "This is audio CD with 7 audio tracks."},
         {"Free space", "Volume name"}},
    };
    for (const Case& c : cases) {
        // Every case reports drive A with 7 tracks; the track count shows only in the audio CD
        // case.
        const std::string report = drive_report('A', c.space, c.label, c.usage, 7);
        const std::vector<std::string> lines = lines_of(report);
        for (const std::string& want : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << c.what << "\n"
                                                                               << report;
        // Absence is checked on the whole text, so "nan" is caught even inside a longer line.
        for (const std::string& not_there : c.absent)
            EXPECT_EQ(report.find(not_there), std::string::npos) << c.what << "\n" << report;
    }
    // The audio CD report is exactly its three lines.
    EXPECT_EQ(drive_report('F', space_of(4, 1000, 0), " Audio CD", {}, 3),
              "Drive F info:\n\nTotal space       - 2048000 bytes  (1Mb)\n\n"
              "This is audio CD with 3 audio tracks.\n");
}

// ---------------------------------------------------------------------------
// Label field and format command line

TEST(LabelEntry, KeysTypedIntoTheField)
{
    // The cases show what the field does with each key: letters become capitals, and '.', '*',
    // '?', '=' and ',' are refused. Key codes 13 and 27 add nothing, while other punctuation and
    // bytes from 128 up are kept. The text holds at most 11 characters, so a twelfth key is
    // dropped. Key code 8 removes the last character and does nothing on an empty field.
    struct Case {
        std::string start;
        std::vector<int> keys;
        std::string result;
    } cases[] = {
        {"", {'d', 'a', 't', 'a'}, "DATA"},
        {"", {'@'}, "@"},
        {"", {'.', '*', '?', '=', ',', 13, 27}, ""},
        {"", {'/', '0', '9', ':', 'Z', '[', ' ', '!', '-', '_', '#'}, "/09:Z[ !-_#"},
        {"", {'%', '{', '}', '~', 164, 128}, "%{}~\xA4\x80"},
        {"ABCDEFGHIJK", {'L'}, "ABCDEFGHIJK"},
        {"ABCDEFGHIJK", {8, 'L'}, "ABCDEFGHIJL"},
        {"", {8, 8}, ""},
    };
    // Each case starts from its own text, and the keys are applied one after another to that same
    // string.
    for (const Case& c : cases) {
        std::string text = c.start;
        for (int k : c.keys)
            label_entry_key(text, k);
        EXPECT_EQ(text, c.result) << c.start;
    }
}

TEST(FormatCommand, SwitchesInTheirOrderAndTheLabel)
{
    // Traced from the cases, flags[0] to flags[3] give /q, /s, /u and /c, always in that order. An
    // empty label gives no /v switch. A label with a blank is quoted as one whole argument, switch
    // included.
    struct Case {
        int flags[4];
        std::string label, line;
    } cases[] = {
        {{0, 0, 0, 0}, "", "/x/qmformat A:"},
        {{1, 0, 1, 0}, "DATA", "/x/qmformat A: /q /u /v:DATA"},
        {{1, 1, 1, 1}, "", "/x/qmformat A: /q /s /u /c"},
        {{0, 0, 0, 0}, "MY DISK", "/x/qmformat A: \"/v:MY DISK\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_command_line("/x/qmformat", 'A', c.flags, c.label), c.line);
}

// ---------------------------------------------------------------------------
// The drive map file

struct DriveFileTest : ::testing::Test {
    // The tree gives the drives something to map; prog stands in as the program directory.
    DosTree tree;
    TempDir prog;
    // The label functions take the program directory with its trailing slash; the map file inside
    // it is QMDRIVES.CFG.
    std::string dir = prog.path + "/";
    std::string map_file = prog.file("QMDRIVES.CFG");
};

TEST_F(DriveFileTest, LabelGoesIntoTheDrivesLine)
{
    tree.dir("floppy");
    // The file has CRLF line ends, a '#' comment and a ';' line that merely looks like a drive
    // line.
    write_file(map_file, "# my drives\r\nC=" + tree.root + ",ro\r\n; E=/nowhere\r\n");
    ASSERT_EQ(dos_read_drive_file(map_file), 0);
    // A is mapped by option only, so the file has no line for it yet.
    ASSERT_EQ(dos_map_drive("A=" + tree.host("floppy")), 0);

    // The existing line keeps its options, comments and line ends.
    EXPECT_EQ(dos_store_drive_label(dir, 'C', "WORK DISK"), DRIVE_FILE_OK);
    // A drive without a line gets one with its mapping.
    EXPECT_EQ(dos_store_drive_label(dir, 'A', "FLOP"), DRIVE_FILE_OK);
    // The stored label goes into C's line unquoted, blank included, after its ro option and before
    // its CRLF. The appended A line ends in a bare LF, whatever the rest of the file uses.
    EXPECT_EQ(read_file(map_file), "# my drives\r\nC=" + tree.root + ",ro,label=WORK DISK\r\n"
                                   "; E=/nowhere\r\nA=" + tree.host("floppy") + ",label=FLOP\n");
    // An empty label makes the drive unlabelled, replacing the old one.
    EXPECT_EQ(dos_store_drive_label(dir, 'A', ""), DRIVE_FILE_OK);
    // An empty label keeps the option with nothing after "label=" instead of dropping it.
    EXPECT_NE(read_file(map_file).find("A=" + tree.host("floppy") + ",label=\n"), std::string::npos);
    EXPECT_EQ(dos_store_drive_label(dir, 'Q', "X"), DRIVE_FILE_NOT_MAPPED);

    // What the file keeps is what a new start reads.
    dos_reset_drives();
    ASSERT_EQ(dos_read_drive_file(map_file), 0);
    std::string label;
    EXPECT_EQ(dos_volume_label('C', label), DOS_OK);
    EXPECT_EQ(label, "WORK DISK");
    EXPECT_TRUE(dos_drive_info('C').read_only);
}

TEST_F(DriveFileTest, LineForAnotherFolderIsLeftAlone)
{
    tree.dir("here");
    tree.dir("there");
    // The file's C line names a different folder from the one this run maps to C.
    write_file(map_file, "C=" + tree.host("there") + "\n");
    ASSERT_EQ(dos_map_drive("C=" + tree.host("here")), 0);
    // The refusal leaves the file byte for byte as it was. The reload then returns 1, where a
    // matching line returns 0.
    EXPECT_EQ(dos_store_drive_label(dir, 'C', "NEW"), DRIVE_FILE_OTHER_FOLDER);
    EXPECT_EQ(read_file(map_file), "C=" + tree.host("there") + "\n");
    EXPECT_EQ(dos_reload_drive_label(dir, 'C'), 1);
}

TEST_F(DriveFileTest, FileIsReplacedNotWrittenThroughALink)
{
    const std::string elsewhere = tree.host("elsewhere.cfg");
    write_file(elsewhere, "C=" + tree.root + "\n");
    // The map file is a link to a file elsewhere in the tree.
    ASSERT_EQ(symlink(elsewhere.c_str(), map_file.c_str()), 0);
    EXPECT_EQ(dos_store_drive_label(dir, 'C', "SAFE"), DRIVE_FILE_OK);
    EXPECT_EQ(read_file(elsewhere), "C=" + tree.root + "\n");
    EXPECT_FALSE(fs::is_symlink(map_file));
    // The link itself is replaced by a regular file holding the new line, while the link's target
    // keeps its old text.
    EXPECT_EQ(read_file(map_file), "C=" + tree.root + ",label=SAFE\n");
    // No scratch file stays behind.
    int files = 0;
    // Exactly one entry in the program directory means no temporary file is left next to the map.
    for (auto& e : fs::directory_iterator(prog.path)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(DriveFileTest, RunTakesTheLabelBackAndOptionsKeepIt)
{
    // This run maps E by option only, so the OLD label in the file never reaches this run's map.
    write_file(map_file, "E=" + tree.root + ",label=OLD\n");
    ASSERT_EQ(dos_map_drive("E=" + tree.root), 0);
    ASSERT_EQ(dos_store_drive_label(dir, 'E', "FRESH"), DRIVE_FILE_OK);
    std::string label;
    dos_volume_label('E', label);
    EXPECT_EQ(label, "");  // the file alone does not change this run's map
    // Reloading copies the stored label from the file into this run's map.
    EXPECT_EQ(dos_reload_drive_label(dir, 'E'), 0);
    dos_volume_label('E', label);
    EXPECT_EQ(label, "FRESH");

    // A start with the file and a --drive option for the same folder keeps it.
    dos_reset_drives();
    ASSERT_EQ(dos_read_drive_file(map_file), 0);
    // The trailing slash still names the same folder as the file's line, so that line's label is
    // kept.
    ASSERT_EQ(dos_map_drive("E=" + tree.root + "/"), 0);
    dos_volume_label('E', label);
    EXPECT_EQ(label, "FRESH");
    // Another folder for the letter brings its own label (none).
    ASSERT_EQ(dos_map_drive("E=/"), 0);
    dos_volume_label('E', label);
    EXPECT_EQ(label, "");
}

// ---------------------------------------------------------------------------
// The tool programs on their own

struct ToolTest : ::testing::Test {
    // work holds every folder the tools see, so the drive map points only inside the fixture.
    TempDir work;
    std::string prog = work.file("prog");
    std::string floppy = work.file("floppy");
    std::string home = work.file("home");
    std::string outside = work.file("outside");
    std::string drives;

    ToolTest()
    {
        for (const std::string& d : {prog, floppy, home, outside})
            fs::create_directories(d);
        // The map has A on the floppy folder and C on home. E points at a folder that is never
        // created and carries the floppy option, so it is not ready.
        drives = "A=" + floppy + "\nC=" + home + "\nE=" + work.file("gone") + ",floppy\n";
    }
    // Restores 0755 on every real directory, without going through links, because some tests leave
    // folders at 0555 or 0. The error_code overloads keep one unreadable entry from throwing
    // mid-walk.
    ~ToolTest()
    {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(work.path, ec))
            if (e.is_directory(ec) && !e.is_symlink(ec))
                chmod(e.path().c_str(), 0755);
    }
    ToolRun format(const std::vector<std::string>& args, const std::string& input) const
    {
        return run_tool("qmformat", args, drives, prog + "/", input);
    }
    ToolRun label(const std::vector<std::string>& args) const
    {
        return run_tool("qmlabel", args, drives, prog + "/", "");
    }
    // The map file the tools write in the program directory.
    std::string map_text() const { return read_file(prog + "/QMDRIVES.CFG"); }
};

TEST_F(ToolTest, FormatEmptiesTheFloppyFolderAndNothingOutside)
{
    write_file(outside + "/keep.txt", "keep");
    fs::create_directories(floppy + "/DOCS/DEEP/ER");
    write_file(floppy + "/a.txt", "a");
    write_file(floppy + "/DOCS/DEEP/ER/b.txt", "b");
    write_file(floppy + "/.hidden", "h");
    // A link to a folder outside and a link to a file outside must go without anything outside
    // being touched.
    ASSERT_EQ(symlink(outside.c_str(), (floppy + "/DOCS/out").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (floppy + "/file-link").c_str()), 0);
    ASSERT_EQ(mkfifo((floppy + "/pipe").c_str(), 0644), 0);
    // A read-only folder with a read-only file inside is emptied too.
    write_file(floppy + "/DOCS/DEEP/ro.txt", "r");
    chmod((floppy + "/DOCS/DEEP/ro.txt").c_str(), 0444);
    chmod((floppy + "/DOCS/DEEP").c_str(), 0555);

    // "y" answers the Proceed question; the label given as "data" is stored as DATA.
    ToolRun r = format({"a:", "/q", "/v:data"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Proceed with Format (Y/N)?"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Format complete."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Volume label is DATA."), std::string::npos) << r.output;
    // The 7 files are a.txt, b.txt, .hidden, ro.txt, the pipe and both links, so links count as
    // files and are not followed. The 3 folders are DOCS, DEEP and ER. The floppy folder itself
    // stays.
    EXPECT_NE(r.output.find("7 files and 3 folders removed"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(floppy));
    EXPECT_TRUE(fs::is_empty(floppy));
    EXPECT_EQ(read_file(outside + "/keep.txt"), "keep");
    EXPECT_EQ(map_text(), "A=" + floppy + ",label=DATA\n");
}

TEST_F(ToolTest, FormatAsAnOrdinaryUserEmptiesFoldersItsBitsKeepOut)
{
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as nobody";
    fs::create_directories(floppy + "/RO/SUB");
    fs::create_directories(floppy + "/SHUT/IN");
    write_file(floppy + "/RO/SUB/f.txt", "f");
    write_file(floppy + "/SHUT/IN/g.txt", "g");
    write_file(outside + "/keep.txt", "keep");
    ASSERT_EQ(symlink(outside.c_str(), (floppy + "/RO/out").c_str()), 0);
    // lchown gives the entries themselves to uid/gid 65534 without following the link. The
    // recursive walk does not descend through RO/out.
    for (auto& e : fs::recursive_directory_iterator(work.path))
        lchown(e.path().c_str(), 65534, 65534);
    lchown(work.path.c_str(), 65534, 65534);
    // Once owned by nobody, RO and SHUT are locked by their own mode bits (no write, and no access
    // at all), and outside is made read-only as well.
    chmod((floppy + "/RO").c_str(), 0555);
    chmod((floppy + "/SHUT").c_str(), 0);
    chmod(outside.c_str(), 0555);

    // The tool runs as nobody; it must still empty the floppy folder while outside/keep.txt stays
    // intact.
    ToolRun r = run_tool("qmformat", {"A:", "/v:X"}, drives, prog + "/", "y\n", true);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_empty(floppy)) << r.output;
    EXPECT_EQ(read_file(outside + "/keep.txt"), "keep");
}

TEST_F(ToolTest, LabelThatCannotBeKeptIsReported)
{
    if (getuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run the tool as nobody";
    // The program directory is the administrator's: an ordinary user's
    // label cannot go into it.
    chmod(work.path.c_str(), 0755);
    ToolRun r = run_tool("qmlabel", {"C:MINE"}, drives, prog + "/", "", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Cannot write " + prog + "/QMDRIVES.CFG"), std::string::npos) << r.output;
    // The failed write leaves neither a map file nor a link in its place.
    EXPECT_FALSE(exists_no_follow(prog + "/QMDRIVES.CFG"));
}

TEST_F(ToolTest, FormatLeavesAFileSystemMountedInside)
{
    fs::create_directories(floppy + "/MNT");
    write_file(floppy + "/a.txt", "a");
    // Mounting needs privilege; without it the test is skipped.
    if (mount("none", (floppy + "/MNT").c_str(), "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a scratch file system here";
    write_file(floppy + "/MNT/inside.txt", "inside");
    ToolRun r = format({"A:", "/v:X"}, "y\n");
    // The file is read before the unmount because the tmpfs contents vanish with it.
    EXPECT_EQ(read_file(floppy + "/MNT/inside.txt"), "inside");
    umount((floppy + "/MNT").c_str());
    // The mount point stops the format with status 1, yet a.txt beside it is already gone.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Cannot remove MNT: another file system is mounted there"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Format terminated."), std::string::npos) << r.output;
    EXPECT_FALSE(exists_no_follow(floppy + "/a.txt"));
}

TEST_F(ToolTest, FormatRefusesAndChangesNothing)
{
    write_file(floppy + "/a.txt", "a");
    write_file(home + "/h.txt", "h");
    struct Case {
        std::vector<std::string> args;
        std::string input, says;
    } cases[] = {
        {{"C:"}, "y\n", "Drive C: is not a floppy drive"},
        {{"A:"}, "n\n", "Format cancelled. Nothing was changed."},
        {{"A:"}, "", "Format cancelled. Nothing was changed."},
        {{"E:"}, "y\n", "Drive E: not ready"},
        {{"Q:"}, "y\n", "Invalid drive name Q:"},
        {{"A:", "/x"}, "y\n", "Invalid switch - /x"},
        {{"A:", "/v:A.B"}, "y\n", "Invalid characters in volume label"},
        {{}, "y\n", "Required parameter missing"},
    };
    // Every refusal must leave both fixture files intact and the format status nonzero. No case
    // may create the map file.
    for (const Case& c : cases) {
        ToolRun r = format(c.args, c.input);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(read_file(floppy + "/a.txt"), "a");
        EXPECT_EQ(read_file(home + "/h.txt"), "h");
    }
    EXPECT_FALSE(exists_no_follow(prog + "/QMDRIVES.CFG"));
}

TEST_F(ToolTest, FormatSaysSystemFilesCannotBeTransferredAndAsksForALabel)
{
    write_file(floppy + "/a.txt", "a");
    // The answers are: "y" to Proceed, then "bad.name", which the label prompt refuses for its
    // dot, then "fresh", which is stored as FRESH.
    ToolRun r = format({"A:", "/s"}, "y\nbad.name\nfresh\n");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("System files cannot be transferred"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Volume label (11 characters, ENTER for none)?"), std::string::npos);
    EXPECT_NE(r.output.find("Invalid characters in volume label"), std::string::npos);
    EXPECT_NE(r.output.find("Volume label is FRESH."), std::string::npos) << r.output;
    EXPECT_FALSE(exists_no_follow(floppy + "/a.txt"));
    EXPECT_EQ(map_text(), "A=" + floppy + ",label=FRESH\n");
}

TEST_F(ToolTest, LabelProgramKeepsTheLabel)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string map;
    } cases[] = {
        {{"c:work"}, 0, "C=" + home + ",label=WORK\n"},
        {{"C:my", "disk"}, 0, "C=" + home + ",label=MY DISK\n"},
        {{"C:"}, 0, "C=" + home + ",label=\n"},
        {{"C:<UNLABELED>"}, 1, "C=" + home + ",label=\n"},
        {{"C:TWELVE_CHARS"}, 1, "C=" + home + ",label=\n"},
        {{"Q:X"}, 1, "C=" + home + ",label=\n"},
        {{"X"}, 2, "C=" + home + ",label=\n"},
        {{"A:FLOPPY"}, 0, "C=" + home + ",label=\nA=" + floppy + ",label=FLOPPY\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = label(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.output;
        EXPECT_EQ(map_text(), c.map) << c.args[0];
    }
}

// ---------------------------------------------------------------------------
// The drive information command through the whole program

TEST(DriveInfoE2E, ReportOfADriveLargerThan4GB)
{
    TempDir dir;
    const std::string c = dir.file("c"), d = dir.file("d");
    fs::create_directories(c);
    fs::create_directories(d);
    // 5000 bytes is the file size the report's file and waste lines are checked against.
    write_file(c + "/data.bin", std::string(5000, 'x'));
    struct statvfs vs;
    ASSERT_EQ(statvfs(c.c_str(), &vs), 0);
    const uint64_t block = vs.f_frsize;
    const uint64_t total = uint64_t(vs.f_blocks) * block;
    // The test only means something where the disk holding the temporary folder exceeds 4 GiB;
    // elsewhere it is skipped.
    if (total <= (uint64_t(4) << 30))
        GTEST_SKIP() << "the temporary folder's file system is not larger than 4 GB";

    // The script clicks at 570 410, photographs the report, closes it with Escape, then waits
    // before the second picture so the reader has closed.
    RunResult r = run_program(dir.path, "wait 2\nclick 570 410\nwait 5\nscreenshot info.pcx\n"
                                         "key esc\nwait 3\nscreenshot after.pcx\n",
                              {"--drive", "C=" + c + ",label=BIG", "--drive", "D=" + d});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture shot;
    ASSERT_TRUE(read_picture(dir.file("info.pcx"), 640, 480, shot));
    // Row k of the report is text line k at y = 23 + 12k, 79 cells read with colour 21, with
    // trailing blanks removed.
    auto row = [&](int k) {
        std::string t = read_text(shot, 5, 23 + 12 * k, 79, 21);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    };
    EXPECT_EQ(row(0), "Drive C info:");
    EXPECT_EQ(row(2), "Total space       - " + std::to_string(total) + " bytes  (" +
                          std::to_string(total / 1048576) + "Mb)");
    // Free space moves while other programs write: read it back and check
    // the lines that follow from it.
    long long free_bytes = 0, free_mb = 0;
    // Free space is parsed back out of the picture, and its megabytes must be its bytes / 1048576.
    // It must also lie within 4e9 bytes of what statvfs reports as available.
    ASSERT_EQ(std::sscanf(row(3).c_str(), "Free space        - %lld bytes  (%lldMb)", &free_bytes,
                          &free_mb),
              2)
        << row(3);
    EXPECT_EQ(free_mb, free_bytes / 1048576);
    EXPECT_NEAR(double(free_bytes), double(uint64_t(vs.f_bavail) * block), 4e9);
    // Used space follows from the total and the free figure the report printed, so it stays exact
    // while free space drifts.
    const long long used = (long long)total - free_bytes;
    EXPECT_EQ(row(4), "Used space        - " + std::to_string(used) + " bytes  (" +
                          std::to_string(used / 1048576) + "Mb)");
    EXPECT_EQ(row(5), "Bytes in files    - 5000 bytes  (0Mb)");
    // The drive is a folder of that disk: its waste is what its file was
    // given beyond its size, not the rest of the disk's used space.
    struct stat st {};
    ASSERT_EQ(lstat((c + "/data.bin").c_str(), &st), 0);
    // st_blocks counts 512-byte units: 16 blocks for 5000 bytes give 8192 − 5000 = 3192 bytes of
    // waste, never below 0.
    const long long waste = std::max(0LL, (long long)st.st_blocks * 512 - 5000);
    EXPECT_EQ(row(6), "Waste space       - " + std::to_string(waste) + " bytes  (0Mb)");
    EXPECT_EQ(row(9), "Bytes / sector    - 512 bytes");
    EXPECT_EQ(row(10), "Cluster size      - " + std::to_string(block) + " bytes");
    // Sectors are fixed at 512 bytes, so sectors per cluster is the fragment size / 512.
    EXPECT_EQ(row(11), "Sectors / cluster - " + std::to_string(block / 512));
    EXPECT_EQ(row(14), "Total clusters    - " + std::to_string(vs.f_blocks));
    EXPECT_EQ(row(16), "Volume name       - BIG");
    // The swap file is gone once the reader closed.
    EXPECT_FALSE(exists_no_follow(c + "/vizar.tmp"));
}

TEST(DriveInfoE2E, SwapFileThatCannotBeMade)
{
    TempDir dir;
    const std::string c = dir.file("c"), d = dir.file("d");
    fs::create_directories(c);
    fs::create_directories(d);
    // Drive C is read-only, so no swap file can be created in it.
    RunResult r = run_program(dir.path, "wait 2\nclick 570 412\nwait 5\nscreenshot s.pcx\n",
                              {"--drive", "C=" + c + ",ro", "--drive", "D=" + d});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture shot;
    ASSERT_TRUE(read_picture(dir.file("s.pcx"), 640, 480, shot));
    EXPECT_EQ(status_text(shot), "Error: Can't make swapfile C:\\VIZAR.TMP");
}
