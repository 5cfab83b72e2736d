// The tools through the whole program, headless: the Compare button, F4
// and F8 reach their commands from the main loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

// The right panel shows D:\, the left panel C:\ and is active.
const char* const RIGHT_ON_D =
    "wait 2\nclick 400 20\nwait 1\nclick 320 350\nwait 2\nkey d\nwait 3\nclick 100 20\nwait 1\n";

TEST(ToolsE2E, CompareExportAndBlankerFromTheMainScreen)
{
    TempDir dir;
    const std::string c = dir.file("c"), d = dir.file("d");
    fs::create_directories(c);
    fs::create_directories(d);
    write_file(c + "/one.txt", "1");
    write_file(c + "/two.txt", "22");
    write_file(d + "/one.txt", "1");
    const std::string script = std::string(RIGHT_ON_D) +
                               // Compare by name: two.txt has no counterpart.
                               "click 60 410\nwait 3\nclick 300 171\nwait 3\nscreenshot compared.pcx\n"
                               // F4 writes what compare selected.
                               "key f4\nwait 3\ntype d:\\list.txt\nkey enter\nwait 3\n"
                               "screenshot exported.pcx\n"
                               // F8, and a key that ends the blanker and is then a key
                               // of the main screen (F6).
                               "key f8\nwait 6\nscreenshot blanker.pcx\nkey f6\nwait 3\n"
                               "screenshot after.pcx\n";
    RunResult r = run_program(dir.path, script, {"--drive", "C=" + c, "--drive", "D=" + d});
    ASSERT_EQ(r.status, 0) << r.output;

    Picture p;
    ASSERT_TRUE(read_picture(dir.file("compared.pcx"), 640, 480, p));
    EXPECT_EQ(status_text(p), "Not match: Left 1 files. Right 0 files.");
    ASSERT_TRUE(read_picture(dir.file("exported.pcx"), 640, 480, p));
    EXPECT_EQ(status_text(p), "Ready.");
    EXPECT_EQ(read_file(d + "/LIST.TXT"), "two.txt\n");

    // The blanker's screen: the 320x200 picture with its still frame.
    Picture shown, blanker;
    ASSERT_TRUE(read_picture(dir.file("blanker.pcx"), 320, 200, shown));
    ASSERT_TRUE(read_picture(std::string(QM_BIN_DIR) + "/qmdata3.dat", 320, 200, blanker));
    for (int x = 0; x < 320; x++)
        ASSERT_EQ(shown.at(x, 0), blanker.at(x, 0)) << x;
    ASSERT_TRUE(read_picture(dir.file("after.pcx"), 640, 480, p));
    EXPECT_EQ(status_text(p).rfind("Free memory: ", 0), 0u) << status_text(p);
}

}  // namespace
