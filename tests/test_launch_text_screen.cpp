// A program run on the text screen between the two screen switches of the
// launching commands: the graphics screen and its palette come back exactly.
#include <vector>

#include "dos/exec.h"
#include "launch/open.h"
#include "test_fileops_fixture.h"

TEST_F(FileOpsTest, TheGraphicsScreenComesBackExactlyAfterAProgram)
{
    for (size_t i = 0; i < SCREEN_BYTES; ++i)
        screen[i] = static_cast<uint8_t>(i * 7 + i / 640);
    for (int i = 0; i < 768; ++i)
        Palette[i] = static_cast<uint8_t>(255 - i % 256);
    set_palette(Palette);
    std::vector<uint8_t> frame(screen, screen + SCREEN_BYTES);
    std::vector<uint8_t> palette(plat_palette(), plat_palette() + 768);

    switch_to_text_screen();
    EXPECT_EQ(plat_current_mode(), 0x03);
    // The key the program waits for; typed ahead, before the program takes
    // its terminal raw, the terminal may turn Enter into a line feed.
    plat_push_key(0x1C0D);
    EXPECT_EQ(dos_run_program(QM_PROBE, {"--draw"}), 0);
    EXPECT_NE(plat_console_text().find("keys: 0"), std::string::npos);
    switch_back_to_graphics();

    EXPECT_EQ(plat_current_mode(), 0x101);
    EXPECT_TRUE(std::vector<uint8_t>(screen, screen + SCREEN_BYTES) == frame);
    EXPECT_EQ(std::vector<uint8_t>(plat_palette(), plat_palette() + 768), palette);
}
