// Program execution: the command interpreter's splitting and redirections,
// the look-up of programs, arguments turned into host paths, batch files,
// and that no name ever runs anything but the program it is given to.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dos/exec.h"
#include "platform/platform.h"
#include "test_dos_fixture.h"

namespace {

// One parser case: the raw line, the words left once quotes are removed and redirections taken
// out, the input and output file names ("" when there is none), and whether output appends.
struct ParseCase {
    const char* line;
    std::vector<std::string> words;
    const char* input;
    const char* output;
    bool append;
};

// Quotes make one word of their contents wherever they sit, so a"b c"d gives "ab cd" and "" gives
// an empty word. Redirection signs end a word even without blanks, so "a>b<c" gives word "a",
// output "b" and input "c". Shell signs such as ; | $( ) and backticks are ordinary characters.
// With two output redirections the later one wins, so "a > one > two" writes to "two".
TEST(DosCommandLine, SplitsWordsQuotesAndRedirections)
{
    const ParseCase cases[] = {
        {"unzip>c:\\vizar.tmp -vb name.zip", {"unzip", "-vb", "name.zip"}, "", "c:\\vizar.tmp", false},
        {"arj >c:\\vizar.tmp l a.arj", {"arj", "l", "a.arj"}, "", "c:\\vizar.tmp", false},
        {"prog < in.txt >> log.txt", {"prog"}, "in.txt", "log.txt", true},
        {"prog a>b<c", {"prog", "a"}, "c", "b", false},
        {"prog>>\"my log\" x", {"prog", "x"}, "", "my log", true},
        {"prog \"a b\"  c", {"prog", "a b", "c"}, "", "", false},
        {"prog \"\" c", {"prog", "", "c"}, "", "", false},
        {"prog \"x>y<z\"", {"prog", "x>y<z"}, "", "", false},
        {"prog a\"b c\"d", {"prog", "ab cd"}, "", "", false},
        {"prog ; rm -rf x | y $(z) `w`", {"prog", ";", "rm", "-rf", "x", "|", "y", "$(z)", "`w`"}, "", "", false},
        {"\tprog\t-x  ", {"prog", "-x"}, "", "", false},
        {"   ", {}, "", "", false},
        {"a > one > two", {"a"}, "", "two", false},
    };
    // ASSERT on the parse result ends the test at the first line that fails to parse, before its
    // word checks could add noise.
    for (const ParseCase& c : cases) {
        DosCommand cmd;
        ASSERT_EQ(dos_parse_command_line(c.line, cmd), 0) << c.line;
        EXPECT_EQ(cmd.words, c.words) << c.line;
        EXPECT_EQ(cmd.input, c.input) << c.line;
        EXPECT_EQ(cmd.output, c.output) << c.line;
        EXPECT_EQ(cmd.append, c.append) << c.line;
    }
}

TEST(DosCommandLine, RedirectionWithoutFileIsAnError)
{
    // Each line has a redirection sign with no file name after it: at the end, before blanks only,
    // or followed straight by another sign. Every one must give -1.
    for (const char* line : {"prog >", "prog <   ", "prog >> ", "prog > < x"}) {
        DosCommand cmd;
        EXPECT_EQ(dos_parse_command_line(line, cmd), -1) << line;
    }
}

// A drive C: with files of every awkward kind, the probe program in the
// program directory as "argprobe", and its log.
struct ExecTree : DosTree {
    // progdir holds the copied probe and log is the host file the probe records into. The two
    // saved values let the destructor restore the program directory option and PATH, which tests
    // change.
    std::string progdir, log, saved_path, saved_progdir;

    ExecTree()
    {
        progdir = host("qmprog");
        std::filesystem::create_directories(progdir);
        // The probe is copied as "argprobe" so tests can start it by a bare DOS name, found
        // through the program directory set below.
        std::filesystem::copy_file(QM_PROBE, progdir + "/argprobe");
        log = host("probe.log");
        // With QM_PROBE_LOG set the probe records each run in the log. One redirection test unsets
        // it so the probe writes on its output instead.
        setenv("QM_PROBE_LOG", log.c_str(), 1);
        saved_progdir = plat_options.program_dir;
        plat_options.program_dir = progdir;
        const char* p = std::getenv("PATH");
        // An unset PATH is saved as the empty string.
        saved_path = p ? p : "";
    }
    ~ExecTree()
    {
        unsetenv("QM_PROBE_LOG");
        plat_options.program_dir = saved_progdir;
        // Tests that call setenv("PATH") rely on this restore so later tests see the original
        // search path.
        setenv("PATH", saved_path.c_str(), 1);
    }

    // The probe runs recorded so far: each the working directory then the
    // arguments.
    std::vector<std::vector<std::string>> runs() const
    {
        std::vector<std::vector<std::string>> all;
        std::ifstream in(log);
        std::string line;
        std::vector<std::string> cur;
        // A record starts at a "cwd=" line, whose rest becomes the first element. Each argument
        // line is bracketed and loses its first and last character. "end" closes the record, so
        // "cwd=/t", "[a b]", "end" gives {"/t", "a b"}. Lines shorter than two characters are
        // skipped.
        while (std::getline(in, line)) {
            if (line.starts_with("cwd=")) {
                cur = {line.substr(4)};
            } else if (line == "end") {
                all.push_back(cur);
            } else if (line.size() >= 2) {
                cur.push_back(line.substr(1, line.size() - 2));
            }
        }
        return all;
    }
    void executable(const std::string& rel, const std::string& text) const
    {
        file(rel, text);
        // Mode 0755 adds the execute bits the program look-up checks for. file() alone leaves them
        // off, which tests use for files that must not run.
        chmod(host(rel).c_str(), 0755);
    }
};

TEST(DosExec, NamesWithShellSignsAreSingleArgumentsAndRunNothing)
{
    ExecTree t;
    // Each name holds a character a shell would treat specially. Each is made as a file, so every
    // one must come back as a single host path.
    const std::vector<std::string> nasty = {
        "a b.txt", "semi;colon", "pipe|x", "$(touch pwned)", "-rf", "quo\"te", "back`tick`", "amp&x",
    };
    for (const std::string& n : nasty)
        t.file(n, "x");
    EXPECT_EQ(dos_run_program("argprobe", nasty), 0);
    // Through the interpreter, names that name nothing pass as they are.
    EXPECT_EQ(dos_run_command_line("argprobe \"x; touch pwned2\" $(touch pwned3) ;touch pwned4 -rf"), 0);
    auto runs = t.runs();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[0].size(), nasty.size() + 1);
    for (size_t i = 0; i < nasty.size(); ++i)
        EXPECT_EQ(runs[0][i + 1], t.host(nasty[i]));
    // The first element is the working directory, the root of C:. Quoted text stays one argument
    // with its ; kept, and unquoted text splits at blanks. "-rf" alone becomes a host path because
    // a file of that name was made above.
    const std::vector<std::string> second = {t.root, "x; touch pwned2", "$(touch", "pwned3)",
                                             ";touch", "pwned4", t.host("-rf")};
    EXPECT_EQ(runs[1], second);
    // No touch may have run, neither inside the tree nor in the process's own working directory,
    // which is checked next.
    for (const char* f : {"pwned", "pwned2", "pwned3", "pwned4"})
        EXPECT_FALSE(t.exists(f)) << f;
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST(DosExec, ArgumentsNamingFilesBecomeHostPaths)
{
    ExecTree t;
    t.file("readme.txt", "r");
    t.file("Long Name File.txt", "l");
    t.file("docs/a.txt", "a");
    // Names of existing files, in any case or by 8.3 alias, and paths in existing folders become
    // host paths. So do a file still to be made in an existing folder and a wildcard pattern.
    // Words naming nothing, options, host paths and paths on an unmapped drive pass unchanged.
    struct Case {
        std::string word, expect;
    } cases[] = {
        {"README.TXT", t.host("readme.txt")},
        {"readme.txt", t.host("readme.txt")},
        {"LONGNA~1.TXT", t.host("Long Name File.txt")},
        {"long name file.txt", t.host("Long Name File.txt")},
        {"C:\\DOCS\\A.TXT", t.host("docs/a.txt")},
        {"docs\\a.txt", t.host("docs/a.txt")},
        {"c:\\new.txt", t.host("new.txt")},            // a file still to be made
        {"C:\\DOCS\\*.*", t.host("docs/*.*")},
        {"DOCS", t.host("docs")},
        {"missing.txt", "missing.txt"},
        {"-vb", "-vb"},
        {"/etc/hostname", "/etc/hostname"},
        {"/v:LABEL", "/v:LABEL"},
        {"Q:\\X.TXT", "Q:\\X.TXT"},                    // no such drive
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_host_argument(c.word), c.expect) << c.word;

    // A program started from a subdirectory gets it as working directory and
    // the names of that directory.
    ASSERT_EQ(dos_chdir("C:\\DOCS"), 0);
    // Relative words resolve against the current folder C:\DOCS, so "..\README.TXT" reaches the
    // root. The empty word stays an empty argument rather than being dropped.
    EXPECT_EQ(dos_run_program("ARGPROBE", {"A.TXT", "", "..\\README.TXT"}), 0);
    auto runs = t.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{t.host("docs"), t.host("docs/a.txt"), "",
                                                 t.host("readme.txt")}));
}

TEST(DosExec, FindsProgramsWithoutRegardToCase)
{
    ExecTree t;
    std::string bin = t.host("bin");
    std::filesystem::create_directories(bin);
    t.executable("bin/MixedTool", "#!/bin/sh\n");
    // This script has the probe's name. The program directory is searched before PATH, so ARGPROBE
    // still resolves to the copy there.
    t.executable("bin/argprobe", "#!/bin/sh\n");     // the program directory wins
    t.file("bin/plain", "not executable");
    t.file("bin/setup.BAT", "rem\n");
    t.executable("bin/tool.exe", "#!/bin/sh\n");
    // PATH lists bin first, then the system folders, so "SH" is found outside the tree.
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    struct Case {
        std::string name, expect;
    } cases[] = {
        {"ARGPROBE", t.progdir + "/argprobe"},
        {"mixedtool", bin + "/MixedTool"},
        {"MIXEDTOOL", bin + "/MixedTool"},
        {"SH", "/usr/bin/sh"},
        {"PLAIN", ""},
        {"SETUP", bin + "/setup.BAT"},
        {"setup.bat", bin + "/setup.BAT"},
        {"TOOL", bin + "/tool.exe"},
        {"no-such-program-qm", ""},
        {"", ""},
        {"C:\\BIN\\MIXEDT~1", bin + "/MixedTool"},
        {"C:\\BIN\\PLAIN", ""},
        {bin + "/MixedTool", bin + "/MixedTool"},
        {"C:\\BIN", ""},
    };
    for (const Case& c : cases) {
        // The program directory is passed explicitly, so these cases depend only on PATH as set
        // above.
        std::string found = dos_find_program_in(c.name, t.progdir);
        // /bin may be /usr/bin by a link: compare the files.
        if (c.expect.empty() || found.empty())
            EXPECT_EQ(found, c.expect) << c.name;
        else
            EXPECT_TRUE(std::filesystem::equivalent(found, c.expect)) << c.name << " -> " << found;
    }
    // These take DOS paths. A folder and a file without an execute bit are not programs, and only
    // the .BAT counts as a batch.
    EXPECT_TRUE(dos_is_program("C:\\BIN\\TOOL.EXE"));
    EXPECT_FALSE(dos_is_program("C:\\BIN\\PLAIN"));
    EXPECT_FALSE(dos_is_program("C:\\BIN"));
    EXPECT_TRUE(dos_is_batch("C:\\BIN\\SETUP.BAT"));
    EXPECT_FALSE(dos_is_batch("C:\\BIN\\TOOL.EXE"));
}

TEST(DosExec, StartFailureIsMinusOneAndExitStatusComesBack)
{
    ExecTree t;
    t.file("plain.exe", "MZ");                 // no execute bit
    t.executable("noshebang", "echo hi\n");    // never given to a shell
    // Starting fails with -1 for a missing program, a file without an execute bit, and an
    // executable text file with no #! line. Otherwise the exit status comes back, 7 for "--exit
    // 7".
    EXPECT_EQ(dos_run_program("no-such-program-qm", {}), -1);
    EXPECT_EQ(dos_run_program("C:\\PLAIN.EXE", {}), -1);
    EXPECT_EQ(dos_run_program("C:\\NOSHEBANG", {}), -1);
    EXPECT_EQ(dos_run_command_line("no-such-program-qm a b"), -1);
    EXPECT_EQ(dos_run_program("argprobe", {"--exit", "7"}), 7);
    EXPECT_EQ(dos_run_command_line("argprobe --exit 0"), 0);
    // plat_run_process, the layer under the DOS calls, also gives -1 when it cannot start,
    // including when the input redirection file does not exist.
    PlatProcess p;
    p.argv = {t.host("plain.exe")};
    EXPECT_EQ(plat_run_process(p), -1);
    p.argv = {QM_PROBE};
    p.input = t.host("missing-input");
    EXPECT_EQ(plat_run_process(p), -1);
}

TEST(DosExec, RedirectionsReachFilesButNeverThroughLinks)
{
    ExecTree t;
    unsetenv("QM_PROBE_LOG");                   // the probe writes on its output
    t.file("in.txt", "from the file\n");
    // The first line has no blank before ">". The second names the same file in lower case and
    // appends, so OUT.TXT holds both probe records one after the other.
    EXPECT_EQ(dos_run_command_line("argprobe one>C:\\OUT.TXT"), 0);
    EXPECT_EQ(dos_run_command_line("argprobe two >> out.txt"), 0);
    EXPECT_EQ(t.read("OUT.TXT"), "cwd=" + t.root + "\n[one]\nend\ncwd=" + t.root + "\n[two]\nend\n");
    // Input and output redirection together, with a quoted output name containing a blank.
    EXPECT_EQ(dos_run_command_line("cat <IN.TXT >\"copy of.txt\""), 0);
    EXPECT_EQ(t.read("copy of.txt"), "from the file\n");

    t.file("target.txt", "keep");
    t.link(t.host("target.txt"), "link.txt");
    // Replacing and appending are both refused at a symbolic link and the command gives -1. The
    // target still holds "keep".
    EXPECT_EQ(dos_run_command_line("argprobe x > link.txt"), -1);
    EXPECT_EQ(dos_run_command_line("argprobe x >> link.txt"), -1);
    EXPECT_EQ(t.read("target.txt"), "keep");
    EXPECT_EQ(dos_run_command_line("argprobe x > Q:\\NO\\WHERE.TXT"), -1);
}

// The redirection files go through the drive map like every write: E: is
// mapped read-only inside C:'s tree, C:\ROLNK is a folder link into it,
// C:\OUTDIR a folder link to a folder outside every drive.
TEST(DosExec, RedirectionsFollowTheDriveMap)
{
    ExecTree t;
    // A folder beside the tree's root that no drive reaches. RemoveOutside deletes it when the
    // test ends, even after a failed ASSERT.
    const std::string outside = t.root + "-outside";
    std::filesystem::create_directories(outside);
    struct RemoveOutside {
        std::string dir;
        ~RemoveOutside() { std::filesystem::remove_all(dir); }
    } remove_outside{outside};
    // E: is mapped read-only on the folder e inside C:, so the same files are also reachable as
    // C:\E.
    ASSERT_EQ(dos_map_drive("E=" + t.host("e") + ",ro"), 0);
    std::ofstream(outside + "/secret.txt") << "secret\n";

    // A file that cannot be opened reads back as this text, so a case expecting it means the
    // command must not have made the file.
    const std::string absent = "(absent)";
    // Each case has a label for the trace, the command line, its result, a text the console must
    // contain, and a host file checked afterwards with the content it must hold.
    struct Case {
        const char* what;
        std::string line;
        int result;
        std::string message;        // "" = none
        std::string file, content;  // a file (host path) and what it holds after
    } cases[] = {
        {"an ordinary target", "echo W1 > C:\\NEW.TXT", 0, "", t.host("NEW.TXT"), "W1\n"},
        {"an existing file is replaced", "echo W2 >old.txt", 0, "", t.host("old.txt"), "W2\n"},
        {"append", "echo W3 >> OLD2.TXT", 0, "", t.host("old2.txt"), "old\nW3\n"},
        {"a host path inside a drive", "echo W4 > " + t.host("host.txt"), 0, "", t.host("host.txt"), "W4\n"},
        {"into the read-only drive", "echo W1 > E:\\new.txt", -1, "File creation error",
         t.host("e/new.txt"), absent},
        {"appending in the read-only drive", "echo W1 >> E:\\KEEP.TXT", -1, "File creation error",
         t.host("e/keep.txt"), "keep\n"},
        {"the read-only drive by another letter", "echo W1 > C:\\E\\keep.txt", -1,
         "File creation error", t.host("e/keep.txt"), "keep\n"},
        {"a folder link into the read-only drive", "echo W1 > C:\\rolnk\\keep.txt", -1,
         "File creation error", t.host("e/keep.txt"), "keep\n"},
        {"a folder link outside every drive", "echo W1 > C:\\outdir\\x.txt", -1,
         "File creation error", outside + "/x.txt", absent},
        {"a host path outside every drive", "echo W1 > " + outside + "/abs.txt", -1,
         "File creation error", outside + "/abs.txt", absent},
        {"a link at the name", "echo W1 > link.txt", -1, "File creation error",
         t.host("target.txt"), "keep\n"},
        {"appending through a link at the name", "echo W1 >> link.txt", -1, "File creation error",
         t.host("target.txt"), "keep\n"},
        {"a link at the name leading outside", "echo W1 > out.lnk", -1, "File creation error",
         outside + "/secret.txt", "secret\n"},
        {"a read-only file", "echo W1 > ro.txt", -1, "File creation error", t.host("ro.txt"), "ro\n"},
        {"a folder", "echo W1 > docs", -1, "File creation error", "", ""},
        {"no such drive", "echo W1 > Q:\\NO\\WHERE.TXT", -1, "File creation error", "", ""},
        {"reading inside the read-only drive", "cat < E:\\KEEP.TXT > copy.txt", 0, "",
         t.host("copy.txt"), "keep\n"},
        {"reading a host path outside every drive", "cat < " + outside + "/secret.txt > got.txt", -1,
         "File not found", t.host("got.txt"), absent},
        {"reading through a folder link outside", "cat < C:\\OUTDIR\\SECRET.TXT > got.txt", -1,
         "File not found", t.host("got.txt"), absent},
        {"reading through a link at the name", "cat < out.lnk > got.txt", -1, "File not found",
         t.host("got.txt"), absent},
        {"reading a missing file", "cat < none.txt > got.txt", -1, "File not found",
         t.host("got.txt"), absent},
        {"the null device", "echo W1 > NUL", 0, "", t.host("nul"), absent},
        {"the null device anywhere, with any extension", "echo W1 >> C:\\DOCS\\Nul.Txt", 0, "",
         t.host("docs/Nul.Txt"), absent},
        {"reading the null device", "cat < nul > got.txt", 0, "", t.host("got.txt"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the same tree. What earlier cases may have written, removed or
        // replaced is deleted and made again, links included, so "append" always finds "old\n" and
        // no case depends on the one before.
        std::filesystem::remove_all(t.root + "/e");
        std::filesystem::remove_all(outside + "/x.txt");
        std::filesystem::remove_all(outside + "/abs.txt");
        for (const char* f : {"NEW.TXT", "host.txt", "copy.txt", "got.txt", "ro.txt", "link.txt",
                              "out.lnk", "rolnk", "outdir"})
            std::filesystem::remove(t.host(f));
        t.file("e/keep.txt", "keep\n");
        t.file("old.txt", "old\n");
        t.file("old2.txt", "old\n");
        t.file("target.txt", "keep\n");
        t.file("ro.txt", "ro\n");
        // Without the owner's write bit the file counts as read-only, so replacing it must be
        // refused.
        chmod(t.host("ro.txt").c_str(), 0444);
        t.dir("docs");
        t.link(t.host("target.txt"), "link.txt");
        t.link(outside + "/secret.txt", "out.lnk");
        t.link(t.host("e"), "rolnk");
        t.link(outside, "outdir");
        // The console is reset before each case, so the text read below holds only this case's
        // messages.
        plat_set_mode(0x03);

        EXPECT_EQ(dos_run_command_line(c.line), c.result);
        const std::string console = plat_console_text();
        // With no expected message the console must be untouched; its text is then 25 empty lines.
        if (c.message.empty())
            EXPECT_EQ(console, std::string(25, '\n'));
        else
            EXPECT_NE(console.find(c.message), std::string::npos) << console;
        // Cases naming no file, a folder or an unmapped drive, only check result and message.
        if (c.file.empty())
            continue;
        std::ifstream in(c.file, std::ios::binary);
        const std::string now = in ? std::string(std::istreambuf_iterator<char>(in), {}) : absent;
        EXPECT_EQ(now, c.content);
    }
    // After every case the link still points to its target: a refused redirection neither removes
    // nor replaces it.
    EXPECT_EQ(std::filesystem::read_symlink(t.host("link.txt")), t.host("target.txt"));

    // A relative target is relative to the current DOS folder.
    ASSERT_EQ(dos_chdir("C:\\DOCS"), 0);
    EXPECT_EQ(dos_run_command_line("echo here >rel.txt"), 0);
    EXPECT_EQ(t.read("docs/rel.txt"), "here\n");
}

// The interpreter goes on with the next line of a batch file after a
// refused redirection, as DOS did.
TEST(DosExec, BatchGoesOnAfterARefusedRedirection)
{
    ExecTree t;
    ASSERT_EQ(dos_map_drive("E=" + t.host("e") + ",ro"), 0);
    t.file("e/keep.txt", "keep\n");
    // CR LF line ends and @ on each line. The first two lines are refused by the read-only drive;
    // the third writes to C:.
    t.file("go.bat", "@echo W1 > E:\\new.txt\r\n@echo W2 > E:\\keep.txt\r\n@echo W3 > C:\\done.txt\r\n");
    plat_set_mode(0x03);
    // The batch still returns 0 and runs its third line. Each refused line prints its own message,
    // so the second search starts after the first hit.
    EXPECT_EQ(dos_run_program("C:\\GO.BAT", {}), 0);
    EXPECT_FALSE(t.exists("e/new.txt"));
    EXPECT_EQ(t.read("e/keep.txt"), "keep\n");
    EXPECT_EQ(t.read("done.txt"), "W3\n");
    const std::string console = plat_console_text();
    const size_t first = console.find("File creation error");
    ASSERT_NE(first, std::string::npos) << console;
    EXPECT_NE(console.find("File creation error", first + 1), std::string::npos) << console;
}

// The listings' command lines write the swap file: a link planted at its
// name is removed first and never written through.
TEST(DosExec, ListingIntoTheSwapFileReplacesAPlantedLink)
{
    ExecTree t;
    t.file("victim.txt", "keep\n");
    // The swap file name is made a link to victim.txt before the listing writes it.
    t.link(t.host("victim.txt"), "vizar.tmp");
    // The swap name is discarded before the command. Afterwards the name holds the listing while
    // victim.txt keeps its content.
    dos_discard("c:\\vizar.tmp");
    EXPECT_EQ(dos_run_command_line("echo listing>c:\\vizar.tmp"), 0);
    EXPECT_EQ(t.read("vizar.tmp"), "listing\n");
    EXPECT_EQ(t.read("victim.txt"), "keep\n");
}

TEST(DosExec, LongWordsAndManyWordsAllRun)
{
    ExecTree t;
    std::string line = "argprobe";
    std::vector<std::string> expect = {t.root};
    // Word i is "w", then i, then 30 + 5i x's: word 0 is 32 characters and word 39 is 228, so the
    // 40 words make a line well over 1000 characters.
    for (int i = 0; i < 40; ++i) {
        std::string w = "w" + std::to_string(i) + std::string(static_cast<size_t>(30 + i * 5), 'x');
        line += " " + w;
        expect.push_back(w);
    }
    ASSERT_GT(line.size(), 1000u);
    EXPECT_EQ(dos_run_command_line(line), 0);
    auto runs = t.runs();
    ASSERT_EQ(runs.size(), 1u);
    // Every word arrives unchanged and in order. None names a file, so none becomes a host path.
    EXPECT_EQ(runs[0], expect);
}

TEST(DosExec, BatchFilesRunLineByLine)
{
    ExecTree t;
    // Echo off, the rem line, the :: line and the blank line run nothing. %1, %2 and %0 become the
    // arguments and the batch path. %3 has no argument, and %% is one percent sign.
    t.file("go.bat",
           "@echo off\r\n"
           "rem argprobe never\r\n"
           ":: nor this\r\n"
           "\r\n"
           "argprobe %1 \"%2\" %3 100%% %0\r\n"
           "  ECHO second>>C:\\BAT.OUT\r\n"
           "argprobe --exit 4\r\n");
    t.file("my file.txt", "f");
    // The batch's result is the exit status of its last command, 4 from the probe.
    EXPECT_EQ(dos_run_program("C:\\GO.BAT", {"MY FILE.TXT", "a \"b\" c"}), 4);
    auto runs = t.runs();
    ASSERT_EQ(runs.size(), 1u);
    // %3 is missing: no word; %1 stays one word although its path has a blank.
    EXPECT_EQ(runs[0], (std::vector<std::string>{t.root, t.host("my file.txt"), "a \"b\" c",
                                                 "100%", t.host("go.bat")}));
    // The indented, upper-case ECHO with no blank before >> also ran.
    EXPECT_EQ(t.read("BAT.OUT"), "second\n");
    // A batch file without execute bit found by its bare name on PATH.
    t.dir("bin");
    t.file("bin/again.bat", "argprobe from-path\n");
    // PATH holds only bin. AGAIN resolves to again.bat there although it has no execute bit, and
    // its probe run makes the second record.
    setenv("PATH", t.host("bin").c_str(), 1);
    EXPECT_EQ(dos_run_command_line("AGAIN"), 0);
    EXPECT_EQ(t.runs().size(), 2u);
}

TEST(DosExec, BatchFileCallingItselfStops)
{
    ExecTree t;
    // The batch runs the probe, then starts itself again.
    t.file("loop.bat", "argprobe round\nC:\\LOOP.BAT\n");
    // The result is ignored. The recursion must only end, leaving between 1 and 16 probe runs
    // whatever the exact limit.
    dos_run_program("C:\\LOOP.BAT", {});
    auto runs = t.runs();
    EXPECT_GE(runs.size(), 1u);
    EXPECT_LE(runs.size(), 16u);
}

}  // namespace
