// Starting programs through the whole program, headless: double clicks by
// file type, the editor buttons, View and Play, Run and Shell, relabel and
// format. A stand-in program records the arguments and working directory
// of every run; the configuration names it under several names.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

using Runs = std::vector<std::vector<std::string>>;

// Clicks of the main screen.
const char* const TEXT_EDIT = "click 190 450\n";
const char* const HEX_EDIT = "click 190 469\n";
const char* const VIEW = "click 190 412\n";
const char* const PLAY = "click 190 431\n";
const char* const RUN = "click 570 431\nwait 2\n";
const char* const SHELL = "click 570 450\n";
const char* const RELABEL = "click 60 431\nwait 2\n";
const char* const DRIVE_INFO = "click 570 412\nwait 5\n";

int row_y(int r)
{
    return 52 + 12 * r + 5;
}
// A click on row r of the left panel selects (or deselects) it.
std::string select_row(int r)
{
    return "click 10 " + std::to_string(row_y(r)) + "\nwait 1\n";
}
std::string double_click_row(int r)
{
    const std::string y = std::to_string(row_y(r));
    return "click 40 " + y + "\nwait 1\nclick 40 " + y + "\nwait 3\n";
}

struct LaunchE2E : ::testing::Test {
    TempDir dir;
    std::string c = dir.file("c"), d = dir.file("d"), prog = dir.file("prog");
    std::string log = dir.file("probe.log");

    LaunchE2E()
    {
        for (const std::string& f : {c, d, prog})
            fs::create_directories(f);
        for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"})
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, prog + "/" + f);
        // The stand-in, under the names the configuration gives it.
        for (const char* name : {"qmprobe", "editor", "hexed", "viewer", "myshell"})
            fs::copy_file(QM_PROBE, prog + "/" + name);
        configure({});
        setenv("QM_PROBE_LOG", log.c_str(), 1);
    }
    ~LaunchE2E() override { unsetenv("QM_PROBE_LOG"); }

    // The shipped configuration with these program lines replaced (KEY=value
    // lines) and the stand-in's file types added.
    void configure(const std::vector<std::pair<std::string, std::string>>& programs)
    {
        std::vector<std::pair<std::string, std::string>> keys = {
            {"TEXT_EDIT", "\"EDITOR\""},
            {"HEX_EDIT", "\"hexed\""},
            {"SHELL", "\"myshell\""},
            {"RELABEL", "\"" + std::string(QM_BIN_DIR) + "/qmlabel\""},
            {"FORMAT", "\"" + std::string(QM_BIN_DIR) + "/qmformat\""},
        };
        for (auto& p : programs)
            for (auto& k : keys)
                if (k.first == p.first)
                    k.second = p.second;
        std::string cfg = read_file(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
        for (auto& k : keys) {
            const size_t at = cfg.find("\n" + k.first + "=");
            ASSERT_NE(at, std::string::npos) << k.first;
            const size_t end = cfg.find('\n', at + 1);
            cfg.replace(at + 1, end - at - 1, k.first + "=" + k.second);
        }
        auto insert_after = [&](const std::string& head, const std::string& lines) {
            const size_t at = cfg.find("\n" + head + "\n");
            ASSERT_NE(at, std::string::npos) << head;
            cfg.insert(at + head.size() + 2, lines);
        };
        insert_after("FILETYPES:", "prb=\"qmprobe -x !f !p\"\n"
                                   "pic=\"viewer --show !f\"\n"
                                   "mis=\"nosuchprog !f\"\n"
                                   "zzz=\"/no/such/helper !f\"\n"
                                   "bnx=HEX_EDIT\n"
                                   "lst2=READ\n");
        insert_after("SHOW:", "pic\nmis\n");
        insert_after("PLAY:", "prb\n");
        write_file(prog + "/QMANAGER.CFG", cfg);
    }
    // Runs the program started in C:\ with this program directory.
    RunResult run(const std::string& script, std::vector<std::string> options = {}) const
    {
        char cwd[PATH_MAX];
        std::string saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(chdir(c.c_str()), 0);
        std::vector<std::string> all = {"--program-dir", prog, "--drive", "C=" + c, "--drive",
                                        "D=" + d};
        all.insert(all.end(), options.begin(), options.end());
        // A program the configuration names but the start-up check cannot
        // find makes the start wait for a key: the first key is that one.
        RunResult r = run_program(dir.path, "key enter\nwait 2\n" + script, all);
        EXPECT_EQ(chdir(saved.c_str()), 0);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
    Picture shot(const std::string& name) const
    {
        Picture p;
        EXPECT_TRUE(read_picture(dir.file(name), 640, 480, p)) << name;
        return p;
    }
    std::string status_of(const std::string& name) const { return status_text(shot(name)); }
    // No message of a command: the welcome or ready line, or nothing.
    bool quiet(const std::string& name) const
    {
        const std::string s = status_of(name);
        return s.empty() || s.starts_with("Welcome to Quenzor Manager") || s.starts_with("Status: Ready");
    }
    // The stand-in's runs: each its working directory, then its arguments.
    Runs runs() const
    {
        Runs all;
        std::ifstream in(log);
        std::string line;
        std::vector<std::string> cur;
        while (std::getline(in, line)) {
            if (line.starts_with("cwd="))
                cur = {line.substr(4)};
            else if (line == "end")
                all.push_back(cur);
            else if (line.size() >= 2)
                cur.push_back(line.substr(1, line.size() - 2));
        }
        fs::remove(log);
        return all;
    }
    void put(const std::string& rel, const std::string& data = "x") const
    {
        fs::create_directories(fs::path(c + "/" + rel).parent_path());
        write_file(c + "/" + rel, data);
    }
    void put_program(const std::string& rel) const
    {
        fs::copy_file(QM_PROBE, c + "/" + rel);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Double click

TEST_F(LaunchE2E, DoubleClickOpensEachKindOfFile)
{
    // File names: "*" marks a copy of the stand-in (a binary), "+" a file
    // with the execute bit, "#" a script with the execute bit whose first
    // line names the stand-in as its interpreter.
    struct Case {
        const char* what;
        std::vector<std::string> files;    // C:\ holds these, the first is row 0
        Runs runs;                         // what the stand-in recorded
        std::string status, output;        // "" = not checked
        std::string reader;                // the reader's first line ("" = no reader)
    } cases[] = {
        {"a program without extension runs, then waits for a key",
         {"*tool"}, {{c}}, "", "Press any key...", ""},
        {"a binary whose extension has no type runs",
         {"*tool.qqq"}, {{c}}, "", "Press any key...", ""},
        {"a script naming its interpreter whose extension has no type runs",
         {"#go.qqs"}, {{c, c + "/go.qqs"}}, "", "Press any key...", ""},
        {"an executable script of a type the table reads opens in the reader",
         {"#run.sh"}, {}, "", "", "#!"},
        {"an executable binary of the hex editor's type opens the editor on it",
         {"*data.bnx"}, {{c, c + "/data.bnx"}}, "", "", ""},
        {"an executable file that no program can be started from keeps its type",
         {"+plain.prb"}, {{c, "-x", c + "/plain.prb"}}, "", "", ""},
        {"an executable file that is no program and has no type runs nothing",
         {"+plain.xyz"}, {}, "No filetype defined for xyz.", "", ""},
        {"a batch file runs line by line through the interpreter",
         {"go.bat"}, {{c, "from-batch"}}, "", "Press any key...", ""},
        {"a handler with !f and !p gets the file and pauses",
         {"photo.prb"}, {{c, "-x", c + "/photo.prb"}}, "", "Press any key.", ""},
        {"a name with shell signs is one argument and runs nothing else",
         {"$(touch PWNED);x.prb"}, {{c, "-x", c + "/$(touch PWNED);x.prb"}}, "", "", ""},
        {"a HEX_EDIT type opens the hex editor on the file",
         {"data.bnx"}, {{c, c + "/data.bnx"}}, "", "", ""},
        {"no type for the extension", {"notes.xyz"}, {}, "No filetype defined for xyz.", "", ""},
        {"a handler program that is missing", {"a.zzz"}, {}, "Defined helper for .zzz not found!", "", ""},
        {"a file without a point does nothing", {"readme"}, {}, "", "", ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove_all(c);
        fs::create_directories(c);
        for (const std::string& f : k.files) {
            const std::string name = f.substr(std::string("*+#").find(f[0]) == std::string::npos ? 0 : 1);
            if (f[0] == '*') {
                put_program(name);
            } else if (f == "go.bat") {
                put(f, "@rem the stand-in, found by its bare name\r\n@qmprobe from-batch\r\n");
            } else if (f[0] == '+') {
                put(name, "echo not a program\n");
                chmod((c + "/" + name).c_str(), 0755);
            } else if (f[0] == '#') {
                put(name, "#!" + std::string(QM_PROBE) + "\n");
                chmod((c + "/" + name).c_str(), 0755);
            } else {
                put(f);
            }
        }
        RunResult r = run(double_click_row(0) + "key enter\nwait 3\nscreenshot s.pcx\n");
        EXPECT_EQ(runs(), k.runs);
        if (!k.reader.empty()) {
            EXPECT_EQ(read_text(shot("s.pcx"), 5, 23, 2, 21), k.reader);
        } else if (!k.status.empty()) {
            EXPECT_EQ(status_of("s.pcx"), k.status);
        } else {
            EXPECT_TRUE(quiet("s.pcx")) << status_of("s.pcx");
        }
        if (!k.output.empty()) {
            EXPECT_NE(r.output.find(k.output), std::string::npos) << r.output;
        }
        EXPECT_FALSE(fs::exists(c + "/PWNED"));
    }
}

TEST_F(LaunchE2E, DoubleClickOnATextFileShowsItInTheReader)
{
    put("notes.txt", "first line\nsecond line\n");
    run(double_click_row(0) + "goto 630 470\nwait 1\nscreenshot reader.pcx\nkey esc\nwait 2\n");
    const Picture p = shot("reader.pcx");
    EXPECT_EQ(read_text(p, 5, 23, 11, 21), "first line ");
    EXPECT_EQ(read_text(p, 5, 35, 11, 21), "second line");
    EXPECT_TRUE(runs().empty());
}

TEST_F(LaunchE2E, ListingActionShowsThePackersOutput)
{
    // The packer is the stand-in: its record goes to its output, which the
    // listing sends to the swap file.
    unsetenv("QM_PROBE_LOG");
    configure({});
    std::string cfg = read_file(prog + "/QMANAGER.CFG");
    const size_t at = cfg.find("PKUNZIP=\"");
    ASSERT_NE(at, std::string::npos);
    cfg.replace(at, cfg.find('"', at + 9) + 1 - at, "PKUNZIP=\"qmprobe\"");
    write_file(prog + "/QMANAGER.CFG", cfg);
    put("pack.zip", "PK");
    run(double_click_row(0) + "goto 630 470\nwait 1\nscreenshot list.pcx\nkey esc\nwait 2\n");
    const Picture p = shot("list.pcx");
    EXPECT_EQ(read_text(p, 5, 23, 4 + int(c.size()), 21), "cwd=" + c);
    EXPECT_EQ(read_text(p, 5, 35, 5, 21), "[-vb]");
    EXPECT_EQ(read_text(p, 5, 47, int(c.size()) + 11, 21), "[" + c + "/pack.zip]");
    // The listing stays in the swap file.
    EXPECT_NE(read_file(c + "/vizar.tmp").find("[-vb]"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Editors

TEST_F(LaunchE2E, TextEditWithAndWithoutASelection)
{
    put("a.txt");
    put("b.txt");
    put("sub/c.txt");
    // No selection: the editor alone, in the panel's directory.
    RunResult r = run(std::string(TEXT_EDIT) + "wait 3\nscreenshot none.pcx\n");
    EXPECT_EQ(runs(), (Runs{{c}}));
    EXPECT_TRUE(quiet("none.pcx"));

    // Two files: each in turn; the button still held after the first makes
    // the command ask for a key before the next.
    r = run(select_row(1) + select_row(2) + TEXT_EDIT + "key enter\nkey enter\nkey enter\nwait 3\n");
    EXPECT_EQ(runs(), (Runs{{c, c + "/a.txt"}, {c, c + "/b.txt"}}));

    // Esc there stops before the second file.
    run(select_row(1) + select_row(2) + TEXT_EDIT + "key esc\nwait 2\nscreenshot esc.pcx\n");
    EXPECT_EQ(runs(), (Runs{{c, c + "/a.txt"}}));
    EXPECT_EQ(status_of("esc.pcx"), "Aborted by user...");
}

TEST_F(LaunchE2E, EditorMessages)
{
    put("a.txt");
    struct Case {
        std::vector<std::pair<std::string, std::string>> programs;
        std::string script, status;
    } cases[] = {
        {{{"TEXT_EDIT", "\"noeditor\""}}, select_row(0) + TEXT_EDIT,
         "Defined text editor not found! Edit options manually!"},
        {{{"HEX_EDIT", "\"/no/hexeditor\""}}, select_row(0) + HEX_EDIT,
         "Defined hex editor not found! Edit options."},
        // An editor that cannot be started (not a program file).
        {{{"TEXT_EDIT", "\"" + prog + "/QMANAGER.CFG\""}}, select_row(0) + TEXT_EDIT,
         "Defined text editor not found! Edit options manually!"},
    };
    for (const Case& k : cases) {
        configure(k.programs);
        run(k.script + "wait 3\nscreenshot s.pcx\n");
        EXPECT_EQ(status_of("s.pcx"), k.status);
        EXPECT_TRUE(runs().empty());
    }
    // A selected file that cannot be opened is a start failure.
    configure({});
    setenv("QM_FAULTS", "vanish:0:a.txt", 1);
    run(select_row(0) + TEXT_EDIT + "key enter\nwait 3\nscreenshot gone.pcx\n");
    unsetenv("QM_FAULTS");
    EXPECT_EQ(status_of("gone.pcx"), "Undefined error!?");
    EXPECT_TRUE(runs().empty());
    // Hex edit without a selection does nothing at all.
    configure({});
    run(std::string(HEX_EDIT) + "wait 3\n");
    EXPECT_TRUE(runs().empty());
}

// ---------------------------------------------------------------------------
// View and Play

TEST_F(LaunchE2E, ViewRunsTheTypesCommandForEachFileItKnows)
{
    put("a.pic");
    put("b.pic");
    put("c.txt");     // not a View type: passed over
    run(select_row(0) + select_row(1) + select_row(2) + VIEW + "wait 100\nscreenshot s.pcx\n");
    EXPECT_EQ(runs(), (Runs{{c, "--show", c + "/a.pic"}, {c, "--show", c + "/b.pic"}}));
    EXPECT_TRUE(quiet("s.pcx")) << status_of("s.pcx");

    // Esc during the pause after the first file stops the walk.
    run(select_row(0) + select_row(1) + VIEW + "key esc\nwait 40\nscreenshot esc.pcx\n");
    EXPECT_EQ(runs(), (Runs{{c, "--show", c + "/a.pic"}}));
    EXPECT_EQ(status_of("esc.pcx"), "Aborted by user...");
}

TEST_F(LaunchE2E, PlayAndViewMessages)
{
    put("a.mis");
    put("song.prb");
    run(select_row(0) + VIEW + "wait 3\nscreenshot view.pcx\n");
    EXPECT_EQ(status_of("view.pcx"), "Some VIEW-type viewer not found. Edit options.");
    // A selected file that cannot be opened stops the walk.
    setenv("QM_FAULTS", "vanish:0:a.mis", 1);
    configure({});
    std::string cfg = read_file(prog + "/QMANAGER.CFG");
    const std::string missing = "mis=\"nosuchprog !f\"";
    cfg.replace(cfg.find(missing), missing.size(), "mis=\"viewer --show !f\"");
    write_file(prog + "/QMANAGER.CFG", cfg);
    run(select_row(0) + VIEW + "wait 3\nscreenshot gone.pcx\n");
    unsetenv("QM_FAULTS");
    EXPECT_EQ(status_of("gone.pcx"), "Undefined error!? Drive not ready?");
    EXPECT_TRUE(runs().empty());
    configure({});
    // Play passes !p over without a pause prompt of its own.
    RunResult r = run(select_row(1) + PLAY + "wait 100\nscreenshot play.pcx\n");
    EXPECT_EQ(runs(), (Runs{{c, "-x", c + "/song.prb"}}));
    EXPECT_EQ(r.output.find("Press any key."), std::string::npos) << r.output;
    EXPECT_TRUE(quiet("play.pcx"));
}

// ---------------------------------------------------------------------------
// Run and Shell

TEST_F(LaunchE2E, RunSplitsTheLineAtEachBlank)
{
    put("readme.txt");
    fs::create_directories(c + "/SUB");
    struct Case {
        std::string typed;
        Runs runs;
        std::string status;
    } cases[] = {
        {"qmprobe readme.txt", {{c, c + "/readme.txt"}}, ""},
        {"qmprobe a  b\nkey space", {{c, "A", "", "B", ""}}, ""},
        {"qmprobe c:\\sub d:\\", {{c, c + "/SUB", d}}, ""},
        // Longer than the 36 characters the field shows: all of it runs.
        {"qmprobe one two three four five six seven eight nine ten eleven",
         {{c, "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN", "ELEVEN"}},
         ""},
        {"nosuchprogram x", {}, "Error: Can't run specified program!"},
    };
    for (const Case& k : cases) {
        // The key for "Press any key..." waits until the program is done: a
        // pass comes every 50 ms while the program runs, and costs nothing once
        // the program waits for the key, so a slow start cannot take the key.
        RunResult r = run(std::string(RUN) + "type " + k.typed + "\nkey enter\nwait 100\nkey enter\n"
                          "wait 3\nscreenshot s.pcx\n");
        EXPECT_EQ(runs(), k.runs) << k.typed;
        if (k.status.empty()) {
            EXPECT_TRUE(quiet("s.pcx")) << k.typed << ": " << status_of("s.pcx");
        } else {
            EXPECT_EQ(status_of("s.pcx"), k.status) << k.typed;
        }
        EXPECT_NE(r.output.find("Press any key..."), std::string::npos) << r.output;
    }
}

TEST_F(LaunchE2E, RunBoxShowsTheLineAndCancelsQuietly)
{
    run("screenshot before.pcx\n" + std::string(RUN) + "type edit readme.txt\nwait 1\n"
        "screenshot box.pcx\nkey esc\nwait 3\nscreenshot after.pcx\n" + RUN +
        "wait 1\nclick 150 265\nwait 3\n" + RUN + "type x\nwait 1\nclick 300 300 right\nwait 3\n" +
        RUN + "key enter\nwait 3\nscreenshot empty.pcx\n");
    const Picture box = shot("box.pcx");
    EXPECT_EQ(read_text(box, 212, 264, 20, 0), std::string("EDIT README.TXT") + char(128) + "    ");
    EXPECT_TRUE(runs().empty());
    EXPECT_TRUE(quiet("empty.pcx"));
    // The area under the box is back as it was.
    const Picture before = shot("before.pcx"), after = shot("after.pcx");
    int differing = 0;
    for (int y = 220; y < 289; y++)
        for (int x = 120; x < 520; x++)
            differing += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(LaunchE2E, ShellSaysHowToReturnAndRunsTheConfiguredShell)
{
    RunResult r = run(std::string(SHELL) + "wait 3\nscreenshot s.pcx\n");
    EXPECT_NE(r.output.find("Type EXIT to return."), std::string::npos) << r.output;
    EXPECT_EQ(runs(), (Runs{{c}}));
    EXPECT_TRUE(quiet("s.pcx"));

    // A shell that talks: it prints, reads what is typed and ends on EXIT.
    write_file(prog + "/talker", "#!/bin/sh\necho shell is up in $(pwd)\nread line\n"
                                 "echo leaving on $line\n");
    chmod((prog + "/talker").c_str(), 0755);
    configure({{"SHELL", "\"talker\""}});
    r = run(std::string(SHELL) + "wait 5\ntype EXIT\nkey enter\nwait 5\nscreenshot talk.pcx\n");
    const size_t hint = r.output.find("Type EXIT to return.");
    const size_t up = r.output.find("shell is up in " + c);
    EXPECT_NE(hint, std::string::npos) << r.output;
    EXPECT_NE(up, std::string::npos) << r.output;
    EXPECT_LT(hint, up);
    EXPECT_NE(r.output.find("leaving on EXIT"), std::string::npos) << r.output;
    EXPECT_TRUE(quiet("talk.pcx"));

    configure({{"SHELL", "\"/no/such/shell\""}});
    run(std::string(SHELL) + "wait 3\nscreenshot missing.pcx\n");
    EXPECT_EQ(status_of("missing.pcx"), "Error: Can't run specified dos interpreter! Edit options.");
}

// ---------------------------------------------------------------------------
// Relabel and format

TEST_F(LaunchE2E, RelabelChangesTheLabelEverywhere)
{
    write_file(prog + "/QMDRIVES.CFG", "C=" + c + ",label=HOMEDISK\n");
    std::string erase;
    for (int i = 0; i < 8; i++)
        erase += "key backspace\n";
    run(std::string(RELABEL) + "screenshot box.pcx\n" + erase + "type work 1\nkey enter\nwait 3\n"
        "screenshot done.pcx\n" + DRIVE_INFO + "goto 630 470\nwait 1\nscreenshot info.pcx\n"
        "key esc\nwait 3\n"
        "click 320 350\nwait 3\nscreenshot drives.pcx\n");
    EXPECT_EQ(read_text(shot("box.pcx"), 303, 169, 9, 0), std::string("HOMEDISK") + char(128));
    EXPECT_TRUE(quiet("done.pcx"));
    EXPECT_EQ(read_file(prog + "/QMDRIVES.CFG"), "C=" + c + ",label=WORK 1\n");
    // No file bytes on C:, so the volume line is the 15th.
    EXPECT_EQ(read_text(shot("info.pcx"), 5, 23 + 12 * 14, 26, 21), "Volume name       - WORK 1");
    EXPECT_EQ(read_text(shot("drives.pcx"), 278, 235, 15, 0), "C: WORK 1      ");

    // The next start (with the same --drive option) shows it too.
    run("click 320 350\nwait 3\nscreenshot again.pcx\n");
    EXPECT_EQ(read_text(shot("again.pcx"), 278, 235, 15, 0), "C: WORK 1      ");
}

TEST_F(LaunchE2E, RelabelMessages)
{
    std::string erase;
    for (int i = 0; i < 8; i++)
        erase += "key backspace\n";
    struct Case {
        std::vector<std::pair<std::string, std::string>> programs;
        std::vector<std::string> options;
        std::string typed, status;
    } cases[] = {
        {{}, {"--drive", "C=" + c + ",ro"}, "X", "Read-only media!"},
        {{{"RELABEL", "\"/no/qmlabel\""}}, {}, "X", "Can't run specified RELABEL command. Edit options."},
        // The label tool refuses a slash.
        {{}, {}, "A/B", "Volume label not changed! Write protected?"},
    };
    for (const Case& k : cases) {
        configure(k.programs);
        run(std::string(RELABEL) + erase + "type " + k.typed + "\nkey enter\nwait 3\nscreenshot s.pcx\n",
            k.options);
        EXPECT_EQ(status_of("s.pcx"), k.status) << k.typed;
        EXPECT_FALSE(fs::exists(c + "/VIZAR.TMP"));
    }
    // A user's own VIZAR.TMP at the root is never touched by the test write.
    configure({});
    put("VIZAR.TMP", "mine");
    run(std::string(RELABEL) + erase + "type KEEP\nkey enter\nwait 3\nscreenshot s.pcx\n");
    EXPECT_EQ(read_file(c + "/VIZAR.TMP"), "mine");
    EXPECT_TRUE(quiet("s.pcx"));
    // Esc changes nothing and says nothing.
    run(std::string(RELABEL) + "type Z\nkey esc\nwait 3\nscreenshot esc.pcx\n");
    EXPECT_TRUE(quiet("esc.pcx"));
    EXPECT_EQ(read_file(prog + "/QMDRIVES.CFG"), "C=" + c + ",label=KEEP\n");
}

TEST_F(LaunchE2E, FormatRefusesADriveThatIsNoFloppy)
{
    put("keep.txt", "keep");
    // The dialog starts on A:; two steps of the next-drive arrow reach C:.
    RunResult r = run("click 570 469\nwait 2\nscreenshot dialog.pcx\nclick 240 172\nwait 2\n"
                      "click 240 172\nwait 2\ngoto 630 470\nwait 1\nscreenshot c.pcx\nclick 385 283\nwait 5\n");
    EXPECT_EQ(read_text(shot("dialog.pcx"), 234, 184, 2, 32), "A:");
    EXPECT_EQ(read_text(shot("c.pcx"), 234, 184, 2, 32), "C:");
    EXPECT_NE(r.output.find("Press <CTRL>+<BREAK> to abort!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Drive C: is not a floppy drive"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(c + "/keep.txt"), "keep");
    // After a step the next-drive arrow is the dialog's own up arrow again,
    // and the quick flag (off by default) shows no check mark.
    const Picture p = shot("c.pcx");
    const Picture& box = box_picture();
    int differing = 0;
    for (int y = 0; y < 17; y++)
        for (int x = 0; x < 23; x++)
            differing += p.at(230 + x, 163 + y) != box.at(20 + x, 25 + y);
    EXPECT_EQ(differing, 0);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            EXPECT_EQ(p.at(282 + x, 150 + y), 0);
    // Unconditional is on in the shipped settings: its box has the mark.
    const Picture& main = main_picture();
    differing = 0;
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++)
            differing += p.at(282 + x, 186 + y) != main.at(429 + x, 78 + y);
    EXPECT_EQ(differing, 0);
}

TEST_F(LaunchE2E, FormatOfAFloppyDriveEmptiesItAndLabelsIt)
{
    const std::string floppy = dir.file("floppy");
    fs::create_directories(floppy + "/DOCS");
    write_file(floppy + "/DOCS/a.txt", "a");
    write_file(floppy + "/b.txt", "b");
    write_file(d + "/keep.txt", "keep");
    // Drive A: is the first of the dialog; its label is typed there.
    RunResult r = run("click 570 469\nwait 2\ntype disk1\nwait 1\nclick 385 283\nwait 5\n"
                      "type y\nkey enter\nwait 5\nkey enter\nwait 5\nscreenshot after.pcx\n",
                      {"--drive", "A=" + floppy});
    EXPECT_NE(r.output.find("Proceed with Format (Y/N)?"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Format complete."), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(floppy));
    EXPECT_TRUE(fs::is_empty(floppy));
    EXPECT_EQ(read_file(d + "/keep.txt"), "keep");
    EXPECT_EQ(read_file(prog + "/QMDRIVES.CFG"), "A=" + floppy + ",label=DISK1\n");
    // The graphics screen is back.
    EXPECT_TRUE(quiet("after.pcx"));

    // Answering N leaves everything.
    write_file(floppy + "/c.txt", "c");
    r = run("click 570 469\nwait 2\nclick 385 283\nwait 5\ntype n\nkey enter\nwait 5\n"
            "key enter\nwait 5\n",
            {"--drive", "A=" + floppy});
    EXPECT_NE(r.output.find("Format cancelled. Nothing was changed."), std::string::npos) << r.output;
    EXPECT_EQ(read_file(floppy + "/c.txt"), "c");
}

TEST_F(LaunchE2E, FormatDialogCancelsWithoutRunningAnything)
{
    const std::string floppy = dir.file("floppy");
    fs::create_directories(floppy);
    write_file(floppy + "/a.txt", "a");
    // Esc, the Cancel button and the right button; Enter in the label field
    // does not start.
    RunResult r = run("goto 630 470\nwait 1\nscreenshot before.pcx\nclick 570 469\nwait 2\n"
                      "type x\nkey enter\nwait 2\nkey esc\nwait 3\ngoto 630 470\nwait 1\n"
                      "screenshot esc.pcx\nclick 570 469\nwait 2\nclick 240 280\nwait 3\n"
                      "click 570 469\nwait 2\nclick 300 250 right\nwait 3\n",
                      {"--drive", "A=" + floppy});
    EXPECT_EQ(r.output.find("Press <CTRL>+<BREAK> to abort!"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(floppy + "/a.txt"), "a");
    const Picture before = shot("before.pcx"), after = shot("esc.pcx");
    int differing = 0;
    for (int y = 20; y < 480; y++)
        for (int x = 0; x < 640; x++)
            differing += before.at(x, y) != after.at(x, y);
    EXPECT_EQ(differing, 0);
}
