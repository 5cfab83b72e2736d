// The screen blanker: its rule on small fixtures, its runs in the headless
// frame (how they end, the counting mode, the failures) and its start from
// the main loop.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "panels/panel.h"
#include "platform/backend.h"
#include "screen/input.h"
#include "screen/modal.h"
#include "screen/picture.h"
#include "screen/screen.h"
#include "screen/text.h"
#include "support/qm_test.h"
#include "tools/blanker.h"
#include "tools/commands.h"

namespace {

// ---------------------------------------------------------------------------
// The rule

using Grid = std::vector<uint8_t>;

uint8_t& at(Grid& g, int x, int y) { return g[static_cast<size_t>(y) * BLANKER_W + x]; }

// A 320x200 picture of zeros with the 3x3 block around (x, y) set, row by
// row, from `block`.
Grid grid_with(int x, int y, const std::array<int, 9>& block)
{
    Grid g(BLANKER_PIXELS, 0);
    for (int k = 0; k < 9; k++)
        at(g, x - 1 + k % 3, y - 1 + k / 3) = static_cast<uint8_t>(block[k]);
    return g;
}

struct CellCase {
    const char* what;
    std::array<int, 9> before;      // the 3x3 block, the cell in the middle
    std::vector<int> randoms;       // the numbers the cell may draw
    std::array<int, 9> after;
    size_t randoms_used;
};

constexpr int T = 205;              // threshold of these cases
constexpr int S = 20000;            // phase limit of these cases

TEST(BlankerRule, OneCell)
{
    const CellCase cases[] = {
        {"a 0 with two active neighbours is reseeded with 1; they count on",
         {30, 0, 0, 0, 0, 0, 0, 54, 0}, {0}, {31, 0, 0, 0, 1, 0, 0, 55, 0}, 1},
        {"the largest random number reseeds with 8",
         {23, 60, 22, 0, 0, 0, 0, 40, 0}, {32767}, {24, 60, 22, 0, 8, 0, 0, 41, 0}, 1},
        {"a 0 with one active neighbour stays and draws nothing",
         {30, 0, 0, 0, 0, 0, 0, 55, 22}, {}, {30, 0, 0, 0, 0, 0, 0, 55, 22}, 0},
        {"255 at or above the threshold wraps to 0 when the number passes the limit",
         {0, 0, 0, 0, 255, 0, 0, 0, 0}, {S + 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"a number equal to the limit does not count on",
         {0, 0, 0, 0, 255, 0, 0, 0, 0}, {S}, {0, 0, 0, 0, 255, 0, 0, 0, 0}, 1},
        {"the threshold itself counts on by one",
         {0, 0, 0, 0, T, 0, 0, 0, 0}, {32767}, {0, 0, 0, 0, T + 1, 0, 0, 0, 0}, 1},
        {"no active neighbour: creeps by r/2048 + 2",
         {0, 0, 0, 0, T - 1, 0, 0, 0, 0}, {32767}, {0, 0, 0, 0, T - 1 + 15 + 2, 0, 0, 0, 0}, 1},
        {"one active neighbour: r/8192 + 4",
         {30, 0, 0, 0, 100, 0, 0, 0, 0}, {8192}, {30, 0, 0, 0, 105, 0, 0, 0, 0}, 1},
        {"two: r/4096 + 3",
         {30, 30, 0, 0, 100, 0, 0, 0, 0}, {4096 * 3}, {30, 30, 0, 0, 106, 0, 0, 0, 0}, 1},
        {"three: r/4096",
         {30, 30, 30, 0, 1, 0, 0, 0, 0}, {4095}, {30, 30, 30, 0, 1, 0, 0, 0, 0}, 1},
        {"four: r/8192 + 1",
         {30, 30, 30, 30, 1, 0, 0, 0, 0}, {32767}, {30, 30, 30, 30, 5, 0, 0, 0, 0}, 1},
        {"five to eight: 1 to 4 more, no number drawn",
         {30, 30, 30, 30, 10, 30, 0, 0, 0}, {}, {30, 30, 30, 30, 11, 30, 0, 0, 0}, 0},
        {"eight", {23, 54, 30, 30, 10, 30, 30, 30, 30}, {}, {23, 54, 30, 30, 14, 30, 30, 30, 30}, 0},
    };
    for (const CellCase& c : cases) {
        Grid g = grid_with(100, 100, c.before);
        BlankerRandom r;
        r.script = c.randoms.data();
        r.script_len = c.randoms.size();
        blanker_cell(g.data(), 100, 100, T, S, r);
        EXPECT_EQ(g, grid_with(100, 100, c.after)) << c.what;
        EXPECT_EQ(r.used, c.randoms_used) << c.what;
    }
}

TEST(BlankerRule, ThresholdAndPhaseLimit)
{
    EXPECT_EQ(blanker_threshold(0), 200);
    EXPECT_EQ(blanker_threshold(3023), 200);
    EXPECT_EQ(blanker_threshold(3024), 201);
    EXPECT_EQ(blanker_threshold(32767), 210);
    EXPECT_EQ(blanker_phase_limit(3.05f), 28124);     // the first frame's phase
    EXPECT_EQ(blanker_phase_limit(-1.5707964f), 0);
    EXPECT_EQ(blanker_phase_limit(1.5707964f), 51535);
}

// Cells are updated in place, row by row: a cell that crept into the active
// band early in a row counts for the cells after it, and a reseeded cell
// counts its active neighbours on, but not those of the still frame.
TEST(BlankerRule, FrameWorksInPlace)
{
    Grid g(BLANKER_PIXELS, 0);
    at(g, 50, 10) = 22;                 // creeps to 24 with a 0: active
    at(g, 52, 9) = 30;                  // an active cell of the still frame
    const int randoms[] = {0, 0, 4500 * 3};   // threshold 200, the creep, the reseed
    BlankerRandom r;
    r.script = randoms;
    r.script_len = 3;
    float angle = 3.0f;
    blanker_frame(g.data(), angle, r);
    EXPECT_FLOAT_EQ(angle, 3.05f);
    Grid expected(BLANKER_PIXELS, 0);
    at(expected, 50, 10) = 25;          // 22 + 0 + 2, then counted on by its neighbour
    at(expected, 51, 10) = 4;           // saw (50, 10) as it had become, and (52, 9)
    at(expected, 52, 9) = 30;
    EXPECT_EQ(g, expected);
    EXPECT_EQ(r.used, 3u);
}

TEST(BlankerRule, TheStillFrameNeverChanges)
{
    // Every frame cell active, the area empty: cells at the area's edge are
    // reseeded from the frame but never count the frame on.
    Grid g(BLANKER_PIXELS, 30);
    for (int y = BLANKER_TOP; y <= BLANKER_BOTTOM; y++)
        for (int x = BLANKER_LEFT; x <= BLANKER_RIGHT; x++)
            at(g, x, y) = 0;
    const Grid start = g;
    BlankerRandom r;
    float angle = 3.0f;
    for (int f = 0; f < 50; f++)
        blanker_frame(g.data(), angle, r);
    int changed_inside = 0;
    for (int y = 0; y < BLANKER_H; y++)
        for (int x = 0; x < BLANKER_W; x++) {
            const bool inside = y >= BLANKER_TOP && y <= BLANKER_BOTTOM && x >= BLANKER_LEFT &&
                                x <= BLANKER_RIGHT;
            if (!inside)
                ASSERT_EQ(at(g, x, y), 30) << x << "," << y;
            else
                changed_inside += at(g, x, y) != start[static_cast<size_t>(y) * BLANKER_W + x];
        }
    EXPECT_GT(changed_inside, 1000);
}

// ---------------------------------------------------------------------------
// Runs in the headless frame

int allocations = 0;
int fail_from = 1 << 30;            // the allocation (counted from 1) that fails first
void* counting_allocate(size_t bytes)
{
    return ++allocations >= fail_from ? nullptr : std::malloc(bytes);
}

struct BlankerRun : ::testing::Test {
    std::vector<uint8_t> main_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> box_pic = std::vector<uint8_t>(SCREEN_BYTES, 0);
    std::vector<uint8_t> work = std::vector<uint8_t>(WORK_BUFFER_BYTES, 0);
    std::vector<uint8_t> strip = std::vector<uint8_t>(SCREEN_W * 48, 0);
    const std::string bin_dir = std::string(QM_BIN_DIR) + "/";
    Picture blanker_picture;

    void SetUp() override
    {
        plat_options = PlatformOptions{};
        plat_options.headless = true;
        screen_connect_platform();
        plat_init();
        uint8_t palette[768];
        load_picture(main_pic.data(), palette, bin_dir + "qmdata1.dat", PICTURE_640);
        load_picture(box_pic.data(), Palette, bin_dir + "qmdata2.dat", PICTURE_640);
        ASSERT_TRUE(read_picture(bin_dir + "qmdata3.dat", BLANKER_W, BLANKER_H, blanker_picture));
        MainPicture = main_pic.data();
        BoxPicture = box_pic.data();
        work_buffer = work.data();
        text_strip = strip.data();
        program_dir = bin_dir;
        settings = Settings{};
        allocations = 0;
        fail_from = 1 << 30;
        blanker_allocate = counting_allocate;
        vesa_set_mode(0x101);
        set_palette(Palette);
        show_picture(MainPicture);
        script("");
        mouse_x = mouse_y = 100;
        // Two reads without motion: the pointer has come to rest.
        read_mouse(mouse_x, mouse_y, mouse_buttons);
        read_mouse(mouse_x, mouse_y, mouse_buttons);
    }
    void TearDown() override
    {
        blanker_allocate = [](size_t bytes) { return std::malloc(bytes); };
        discard_keys();
        headless_set_script("", "");
        plat.close_requested = false;
        plat_shutdown();
        settings = Settings{};
        MainPicture = BoxPicture = work_buffer = text_strip = nullptr;
    }
    // Script lines from the next retrace on; it idles afterwards, so the
    // window does not count as closed.
    static void script(const std::string& text)
    {
        headless_set_script(text + "wait 100000\n", "");
        plat.close_requested = false;
    }
    static uint16_t waiting_key()
    {
        uint16_t w = 0;
        return plat_key_peek(w) ? w : 0;
    }
    bool still_frame_as_drawn() const
    {
        const uint8_t* s = blanker_screen();
        for (int y = 0; y < BLANKER_H; y++)
            for (int x = 0; x < BLANKER_W; x++)
                if ((y < BLANKER_TOP || y > BLANKER_BOTTOM || x < BLANKER_LEFT || x > BLANKER_RIGHT) &&
                    s[y * BLANKER_W + x] != blanker_picture.at(x, y))
                    return false;
        return true;
    }
    static Picture blanker_shot()
    {
        Picture p;
        p.width = BLANKER_W;
        p.height = BLANKER_H;
        p.pixels.assign(blanker_screen(), blanker_screen() + BLANKER_PIXELS);
        return p;
    }
};

TEST_F(BlankerRun, EndsOnMotionAndKeepsTheStillFrame)
{
    script("wait 8\nmove 3 0\n");
    EXPECT_EQ(run_blanker(bin_dir.c_str(), 0), 0);
    EXPECT_EQ(plat_current_mode(), 0x13);          // the caller restores the screen
    // One frame every second retrace while it ran, each shown.
    EXPECT_GE(blanker_last_run.frames_drawn, 3);
    EXPECT_LE(blanker_last_run.frames_drawn, 6);
    EXPECT_TRUE(still_frame_as_drawn());
    // The palette is the picture's, with entry 255 black.
    EXPECT_EQ(std::memcmp(plat_palette(), blanker_picture.palette, 255 * 3), 0);
    EXPECT_EQ(plat_palette()[765] | plat_palette()[766] | plat_palette()[767], 0);
    EXPECT_EQ(waiting_key(), 0);
}

TEST_F(BlankerRun, MotionTooSmallToMoveThePointerAndButtonsDoNotEndIt)
{
    // One count moves nothing (three make a pixel); a button held and let go
    // does not end it either; the key at the end does.
    script("wait 4\nmove 1 0\nwait 4\ndown left\nwait 4\ndown right\nwait 4\nup\nwait 4\nkey f6\n");
    EXPECT_EQ(run_blanker(bin_dir.c_str(), 0), 0);
    EXPECT_GE(blanker_last_run.frames_drawn, 10);
}

TEST_F(BlankerRun, AKeyEndsItAndStaysForTheMainLoop)
{
    plat_push_key(0x3B00);                          // typed before: discarded at the start
    script("wait 6\nkey f6\n");
    EXPECT_EQ(run_blanker(bin_dir.c_str(), 0), 0);
    EXPECT_EQ(bios_key_read(), 0x4000);
    EXPECT_EQ(waiting_key(), 0);
}

TEST_F(BlankerRun, CountingModeDraws201FramesAndReports200)
{
    script("key x\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run_blanker(bin_dir.c_str(), 1), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(blanker_last_run.frames_drawn, 201);
    EXPECT_EQ(blanker_last_run.frames_reported, 200);
    EXPECT_EQ(out.rfind("200 frames => ", 0), 0u) << out;
    EXPECT_NE(out.find(" seconds\nFrames/sec="), std::string::npos) << out;
    EXPECT_NE(out.find(" \nPress any key...\n"), std::string::npos) << out;
    // The lines stand on the 320x200 screen, from its top left corner.
    const Picture shot = blanker_shot();
    EXPECT_EQ(read_text(shot, 0, 0, 14, 255), "200 frames => ");
    EXPECT_EQ(read_text(shot, 0, 12, 11, 255), "Frames/sec=");
    EXPECT_EQ(read_text(shot, 0, 24, 16, 255), "Press any key...");
    EXPECT_EQ(waiting_key(), 0);                    // the key that ended it was read
}

TEST_F(BlankerRun, MissingPictureLeavesTheScreenAlone)
{
    TempDir empty;
    EXPECT_EQ(run_blanker((empty.path + "/").c_str(), 0), 2);
    EXPECT_EQ(plat_current_mode(), 0x101);
}

TEST_F(BlankerRun, OutOfMemoryForEitherBuffer)
{
    for (int failing : {1, 2}) {
        allocations = 0;
        fail_from = failing;
        EXPECT_EQ(run_blanker(bin_dir.c_str(), 0), 1) << failing;
        EXPECT_EQ(plat_current_mode(), 0x101) << failing;
    }
}

// The main loop starts it and reports how it ended.
struct BlankerFromLoop : BlankerRun {
    void SetUp() override
    {
        BlankerRun::SetUp();
        allocate_listings(10);
        panels[1].path = panels[2].path = " ";
        panels[1].entry_count = panels[2].entry_count = 0;
        active_panel = 1;
        settings.blank_time = 1;
        status_timer = idle_passes = double_click_timer = quit_requested = blanker_test = 0;
    }
    void TearDown() override
    {
        for (Panel& p : panels)
            p = Panel{};
        active_panel = 0;
        BlankerRun::TearDown();
    }
    static std::string status()
    {
        Picture p;
        p.width = SCREEN_W;
        p.height = SCREEN_H;
        p.pixels.assign(screen, screen + SCREEN_BYTES);
        return status_text(p);
    }
};

TEST_F(BlankerFromLoop, StartsAfterTheRestAndRestoresTheScreen)
{
    main_loop_pass();                               // the loop notes the pointer
    idle_passes = 0;
    const std::vector<uint8_t> before(screen, screen + SCREEN_BYTES);
    script("wait 70\nkey f6\n");
    for (int i = 0; i < 59 && allocations == 0; i++)
        main_loop_pass();
    EXPECT_EQ(allocations, 0) << "started before a second of rest";
    main_loop_pass();                               // the 60th pass of rest
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(plat_current_mode(), 0x101);
    EXPECT_EQ(std::memcmp(plat_palette(), Palette, 768), 0);
    EXPECT_EQ(waiting_key(), 0x4000);
    main_loop_pass();                               // F6, as a normal key
    EXPECT_EQ(status().rfind("Free memory: ", 0), 0u) << status();
    // Only the status line differs from the screen before.
    for (int y = 17; y < SCREEN_H; y++)
        ASSERT_EQ(std::memcmp(screen + y * SCREEN_W, before.data() + y * SCREEN_W, SCREEN_W), 0) << y;
}

TEST_F(BlankerFromLoop, ReportsItsFailures)
{
    struct Case {
        int fail_from;
        const char* dir;
        const char* message;
    };
    TempDir empty;
    const std::string empty_dir = empty.path + "/";
    const Case cases[] = {
        {2, nullptr, "Screen blanker: Not enough memory!"},
        {1 << 30, empty_dir.c_str(), "Screen blanker: File QMDATA3.DAT not found!"},
    };
    for (const Case& c : cases) {
        program_dir = c.dir ? c.dir : bin_dir;
        allocations = 0;
        fail_from = c.fail_from;
        script("key f8\n");
        main_loop_pass();
        main_loop_pass();
        main_loop_pass();
        main_loop_pass();
        EXPECT_EQ(status(), c.message);
        EXPECT_EQ(status_timer, 0);
    }
}

TEST_F(BlankerFromLoop, ShiftF8CountsOnceThenRunsNormally)
{
    main_loop_pass();
    script("key shift-f8\nwait 4\nkey x\nwait 2\nkey f8\nwait 6\nkey f6\n");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 6 && blanker_last_run.frames_drawn == 0; i++)
        main_loop_pass();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(blanker_last_run.frames_reported, 200);
    EXPECT_NE(out.find("200 frames => "), std::string::npos);
    blanker_last_run = BlankerRunFacts{};
    for (int i = 0; i < 20 && blanker_last_run.frames_drawn == 0; i++)
        main_loop_pass();
    EXPECT_GT(blanker_last_run.frames_drawn, 0);
    EXPECT_EQ(blanker_last_run.frames_reported, 0);
}

TEST_F(BlankerFromLoop, NoBlankTimeDoesNotStartItAtEveryMotion)
{
    settings.blank_time = 0;
    main_loop_pass();
    std::string moves;
    for (int i = 0; i < 30; i++)
        moves += "move 3 0\n";
    script(moves);
    for (int i = 0; i < 30; i++)
        main_loop_pass();
    EXPECT_EQ(allocations, 0);
}

}  // namespace
