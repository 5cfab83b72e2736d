// The whole program, headless: the options menu opens each of its screens
// and closes it, and the main screen comes back pixel for pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/qm_test.h"

namespace fs = std::filesystem;

namespace {

const char* const CONFIG =
    "PKUNZIP=\"none\"\nPKZIP=\"none\"\nP_ARJ=\"none\"\nP_RAR=\"none\"\nP_LHA=\"none\"\n"
    "HEX_EDIT=\"none\"\nTEXT_EDIT=\"none\"\nRELABEL=\"none\"\nFORMAT=\"none\"\nSHELL=\"none\"\n"
    "xspeed=102;\nyspeed=102;\ntab_size=8;\nmouse_shape=1;\ncur_preset=1;\n"
    "preset1:20,20,24,50,52,58,10,20,40,30,30,36,40,44,50,10,10,10,40,40,60,52,54,58,\n";

TEST(OptionsEndToEnd, EachScreenClosesWithTheMainScreenRestored)
{
    TempDir dir;
    const std::string prog = dir.file("prog");
    fs::create_directories(prog);
    for (const char* f : {"qmdata1.dat", "qmdata2.dat", "qmdata3.dat"})
        fs::copy_file(std::string(QM_BIN_DIR) + "/" + f, prog + "/" + f);
    write_file(prog + "/QMANAGER.CFG", CONFIG);

    // Each way in and out of the menu, then time for the status line to
    // come back to its ready line, as it was before.
    const char* const OPTIONS = "click 60 449\n";
    const std::string ways[] = {
        "click 356 264\n",                                              // close
        "click 300 100 right\n",                                        // right click
        "click 283 236\nclick 340 169\nclick 306 208\nclick 369 308\n", // preset 3, item 2, Cancel
        "click 283 236\nkey esc\n",
        "click 356 236\nclick 447 287\nclick 447 287\nclick 425 312\n", // two pages on, Cancel
        "click 356 236\nkey esc\n",
        "key esc\n",                                                    // read the file again
    };
    const std::string settle = "goto 620 470\nwait 400\n";
    std::string script = settle + "screenshot before.pcx\n";
    for (size_t i = 0; i < std::size(ways); i++)
        script += OPTIONS + ways[i] + settle + "screenshot after" + std::to_string(i) + ".pcx\n";
    RunResult r = run_program(dir.path, script, {"--program-dir", prog});
    ASSERT_EQ(r.status, 0) << r.output;

    Picture before;
    ASSERT_TRUE(read_picture(dir.file("before.pcx"), 640, 480, before));
    for (size_t i = 0; i < std::size(ways); i++) {
        Picture after;
        ASSERT_TRUE(read_picture(dir.file("after" + std::to_string(i) + ".pcx"), 640, 480, after));
        size_t differ = 0;
        for (size_t k = 0; k < before.pixels.size(); k++)
            differ += before.pixels[k] != after.pixels[k];
        EXPECT_EQ(differ, 0u) << ways[i];
        EXPECT_EQ(0, std::memcmp(before.palette, after.palette, 768)) << ways[i];
    }
    // Start-up and the last way read the configuration.
    size_t first = r.output.find("Reading configuration file:");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(r.output.find("Reading configuration file:", first + 1), std::string::npos);
    EXPECT_EQ(read_file(prog + "/QMANAGER.CFG"), CONFIG);
}

} // namespace
