// The window's title names the active panel's folder, and the program on
// the text screen while it runs; after the shell and after Run both panels
// are read again, so what the program made shows at once.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/screen.h"
#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

struct Title : ::testing::Test {
    void SetUp() override
    {
        start_headless_platform();
        plat.title = START_TITLE;
        panels[1].path = "C:\\WORK";
        panels[2].path = "D:\\";
        active_panel = 1;
    }
    void TearDown() override
    {
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        panels[1] = panels[2] = Panel{};
        active_panel = 0;
    }
};

}  // namespace

TEST_F(Title, NamesTheActiveFolderAndOnlyChangesWithIt)
{
    struct Case {
        int active;
        std::string path;        // of the active panel
        std::string title;       // what the window is given
    } cases[] = {
        {1, "C:\\WORK", "C:\\WORK - qmanager"},
        {2, "D:\\", "D:\\ - qmanager"},
        {1, "C:\\CAF\xC3\x89", "C:\\CAF\xC3\x89 - qmanager"},     // a UTF-8 name as it is
        {1, "C:\\CAF\xC9", "C:\\CAF? - qmanager"},                // a byte that is no UTF-8
        {1, "C:\\A\x1B[2J", "C:\\A?[2J - qmanager"},               // no control codes
        {1, " ", "qmanager"},                                      // a panel without a folder
    };
    for (const Case& c : cases) {
        active_panel = c.active;
        active().path = c.path;
        show_folder_in_title();
        ASSERT_FALSE(headless_titles().empty());
        EXPECT_EQ(headless_titles().back(), c.title) << c.path;
    }
    // The same title again is not given again.
    const size_t given = headless_titles().size();
    show_folder_in_title();
    EXPECT_EQ(headless_titles().size(), given);
}

TEST_F(Title, NamesTheProgramOnTheTextScreenWhileItRuns)
{
    // Script lines to spare: a script at its end closes the window on a
    // program that is slow to end.
    headless_set_script("wait 100000\n", "");
    show_folder_in_title();
    PlatProcess p;
    p.argv = {QM_PROBE, "--exit", "0"};
    plat_set_mode(0x03);
    EXPECT_EQ(plat_run_process(p), 0);
    const std::string probe = fs::path(QM_PROBE).filename().string();
    EXPECT_EQ(headless_titles(),
              (std::vector<std::string>{"C:\\WORK - qmanager", probe + " - qmanager", "C:\\WORK - qmanager"}));
    // Unseen behind the graphics screen (a listing), it leaves the title alone.
    plat_set_mode(0x101);
    EXPECT_EQ(plat_run_process(p), 0);
    EXPECT_EQ(headless_titles().size(), 3u);
}

namespace {

struct Reread : ::testing::Test {
    TempDir dir;
    std::string c = dir.file("c"), prog = dir.file("prog");

    Reread()
    {
        for (const std::string& f : {c, prog})
            fs::create_directories(f);
        for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"})
            fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, prog + "/" + f);
        // A program that makes a file where it starts, and a shell that does.
        write_file(prog + "/maker", "#!/bin/sh\necho made > NEW.TXT\n");
        chmod((prog + "/maker").c_str(), 0755);
        std::string cfg = read_file(std::string(QM_BIN_DIR) + "/QMANAGER.CFG");
        for (auto [key, value] : {std::pair<std::string, std::string>{"SHELL", "\"maker\""},
                                  {"TEXT_EDIT", "\"no-such-editor\""}}) {
            const size_t at = cfg.find("\n" + key + "=");
            EXPECT_NE(at, std::string::npos) << key;
            cfg.replace(at + 1, cfg.find('\n', at + 1) - at - 1, key + "=" + value);
        }
        write_file(prog + "/QMANAGER.CFG", cfg);
        write_file(c + "/a.txt", "a");
    }
    RunResult run(const std::string& script)
    {
        char cwd[PATH_MAX];
        std::string saved = getcwd(cwd, sizeof cwd) ? cwd : "/";
        EXPECT_EQ(chdir(c.c_str()), 0);
        // The missing editor makes the start wait for a key: the first key is that one.
        RunResult r = run_program(dir.path, "key enter\nwait 2\n" + script,
                                  {"--program-dir", prog, "--drive", "C=" + c});
        EXPECT_EQ(chdir(saved.c_str()), 0);
        EXPECT_EQ(r.status, 0) << r.output;
        return r;
    }
};

}  // namespace

TEST_F(Reread, BothPanelsShowWhatTheShellOrRunMade)
{
    struct Case {
        const char* what;
        std::string lines;
    } cases[] = {
        {"shell", "click 570 450\nwait 10\n"},
        {"run", "click 570 431\nwait 2\ntype maker\nkey enter\nwait 10\nkey enter\nwait 10\n"},
    };
    for (const Case& k : cases) {
        fs::remove(c + "/NEW.TXT");
        run("goto 320 300\nwait 2\n" + k.lines + "goto 320 300\nwait 2\nscreenshot s.pcx\n");
        ASSERT_TRUE(fs::exists(c + "/NEW.TXT")) << k.what;
        Picture s;
        ASSERT_TRUE(read_picture(dir.file("s.pcx"), 640, 480, s)) << k.what;
        for (int x : {4, 339}) {
            std::string rows;
            for (int r = 0; r < 3; ++r)
                rows += read_text(s, x, 52 + 12 * r, 12, 21) + "|";
            EXPECT_NE(rows.find("new.txt"), std::string::npos) << k.what << " panel at " << x << ": " << rows;
            EXPECT_NE(rows.find("a.txt"), std::string::npos) << k.what << " panel at " << x << ": " << rows;
        }
    }
}
