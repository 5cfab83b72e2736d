// Host cursor events to the program's mouse: the drawn pointer must stay
// under the user's hand at any window scale, glide included.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdl_pointer.h"

namespace {

// The program's side of the mouse: the read_mouse arithmetic with the
// half-step glide after the mouse stops, and the warp the window may ask for.
struct Program {
    int x = 0, y = 0;
    int last_dx = 0, last_dy = 0;
    int still_passes = 1;

    void read(PointerSync& ps)
    {
        MouseReport r = ps_report = pointer_read(ps);
        if (r.warp) {
            x = r.x;
            y = r.y;
        } else {
            x += r.dx / 3;
            y += r.dy / 3;
            if (r.dx == 0 && r.dy == 0) {
                if (still_passes == 0) {
                    x += (last_dx / 3) / 2;
                    y += (last_dy / 3) / 2;
                }
                ++still_passes;
            } else {
                last_dx = r.dx;
                last_dy = r.dy;
                still_passes = 0;
            }
            x = std::clamp(x, 0, 639);
            y = std::clamp(y, 0, 479);
        }
        pointer_program_position(ps, x, y);
    }
    MouseReport ps_report;
};

struct PointerFixture : ::testing::Test {
    PointerSync ps;
    Program prog;
    int hx = 0, hy = 0;   // host cursor, window coordinates

    void layout(int scale, int ox, int oy) { pointer_layout(ps, scale, ox, oy); }
    void enter(int x, int y)
    {
        hx = x;
        hy = y;
        pointer_enter(ps, x, y);
    }
    void move(int dx, int dy)
    {
        hx += dx;
        hy += dy;
        pointer_motion(ps, dx, dy, hx, hy);
    }
    void expect_under_cursor(const char* when)
    {
        int sx, sy;
        pointer_host_screen(ps, sx, sy);
        EXPECT_EQ(prog.x, sx) << when;
        EXPECT_EQ(prog.y, sy) << when;
    }
};

TEST_F(PointerFixture, EnteringPutsThePointerUnderTheCursor)
{
    layout(3, 30, 12);
    enter(330, 162);
    prog.read(ps);
    EXPECT_TRUE(prog.ps_report.warp);
    EXPECT_EQ(prog.x, 100);
    EXPECT_EQ(prog.y, 50);
    prog.read(ps);
    EXPECT_FALSE(prog.ps_report.warp);   // once only
}

TEST_F(PointerFixture, PointerFollowsTheHandOneToOneAtAnyScale)
{
    const int motions[][2] = {{1, 0}, {2, 1}, {5, -3}, {-4, 7}, {7, 7}, {-1, -1},
                              {-13, 2}, {1, 1}, {29, -17}, {0, 1}, {-2, 0}};
    for (int scale : {1, 2, 3, 4}) {
        SCOPED_TRACE(scale);
        ps = PointerSync{};
        prog = Program{};
        layout(scale, 17, 5);
        enter(17 + 200 * scale + scale / 2, 5 + 150 * scale);
        prog.read(ps);
        for (auto [dx, dy] : motions) {
            move(dx, dy);
            prog.read(ps);
            expect_under_cursor("while moving");
            EXPECT_FALSE(prog.ps_report.warp);
        }
    }
}

// The glide carries the pointer half a step on after the hand stops; the
// next still read puts it back under the cursor.
TEST_F(PointerFixture, GlideIsTakenBackOnceTheMouseRests)
{
    layout(2, 0, 0);
    enter(400, 400);
    prog.read(ps);
    move(40, 0);                 // 20 screen pixels
    prog.read(ps);
    expect_under_cursor("moving");
    prog.read(ps);               // first still read: glide of 10
    EXPECT_FALSE(prog.ps_report.warp);
    EXPECT_EQ(prog.x, 200 + 20 + 10);
    prog.read(ps);               // second: back under the cursor
    EXPECT_TRUE(prog.ps_report.warp);
    expect_under_cursor("after the glide");
    prog.read(ps);
    EXPECT_FALSE(prog.ps_report.warp);
}

// Without the program's position the counts come from whole screen pixels
// of host motion, the fraction kept for the next event; motion of less than
// a pixel reports one count, which moves nothing but is not a rest.
TEST_F(PointerFixture, WithoutTheProgramsPositionWholePixelsAreCounted)
{
    layout(2, 0, 0);
    enter(100, 100);
    pointer_read(ps);
    struct { int rel, counts; } steps[] = {{1, 1}, {1, 3}, {1, 1}, {1, 3}, {-1, -3}, {-1, -1}, {-3, -6}};
    for (auto s : steps) {
        move(s.rel, 0);
        MouseReport r = pointer_read(ps);
        EXPECT_EQ(r.dx, s.counts) << s.rel;
        EXPECT_FALSE(r.warp);
    }
}

// Moving and resting in turn lets the program glide after every move; the
// next move must take the glide back instead of adding to it.
TEST_F(PointerFixture, MovingAndRestingInTurnDoesNotDrift)
{
    layout(1, 0, 0);
    enter(100, 100);
    prog.read(ps);
    for (int i = 0; i < 10; ++i) {
        move(20, 6);
        prog.read(ps);
        expect_under_cursor("moving");
        prog.read(ps);
        // At most the half-step glide of one move ahead, never more.
        EXPECT_GE(prog.x - hx, 0);
        EXPECT_LE(prog.x - hx, 10);
        EXPECT_LE(prog.y - hy, 3);
    }
}

// Slow motion at a large scale gives many reads with less than a pixel;
// none of them may start the glide.
TEST_F(PointerFixture, CreepingMotionNeverGlides)
{
    layout(4, 0, 0);
    enter(800, 800);
    prog.read(ps);
    move(12, 0);                      // 3 pixels: a glide would add 1
    prog.read(ps);
    for (int i = 0; i < 12; ++i) {
        move(1, 0);
        prog.read(ps);
        expect_under_cursor("creeping");
    }
}

TEST_F(PointerFixture, NothingIsWarpedWhileTheCursorIsOutside)
{
    layout(1, 0, 0);
    enter(10, 10);
    prog.read(ps);
    pointer_leave(ps);
    pointer_program_position(ps, 300, 300);   // the program put it elsewhere
    prog.x = prog.y = 300;
    for (int i = 0; i < 3; ++i) {
        prog.read(ps);
        EXPECT_FALSE(prog.ps_report.warp);
    }
    enter(50, 60);
    prog.read(ps);
    EXPECT_TRUE(prog.ps_report.warp);
    EXPECT_EQ(prog.x, 50);
    EXPECT_EQ(prog.y, 60);
}

TEST_F(PointerFixture, CursorInTheBlackBorderStandsAtTheScreenEdge)
{
    layout(2, 100, 40);
    enter(20, 2000);
    prog.read(ps);
    EXPECT_EQ(prog.x, 0);
    EXPECT_EQ(prog.y, 479);
    // Moving inside the border changes nothing the program sees for good.
    move(-10, 30);
    prog.read(ps);
    prog.read(ps);
    prog.read(ps);
    expect_under_cursor("in the border");
}

TEST_F(PointerFixture, AClickBetweenTwoReadsIsSeenOnce)
{
    pointer_button(ps, 1, true);
    pointer_button(ps, 1, false);
    EXPECT_EQ(pointer_read(ps).buttons, 1);
    EXPECT_EQ(pointer_read(ps).buttons, 0);
    pointer_button(ps, 2, true);
    pointer_button(ps, 4, true);
    EXPECT_EQ(pointer_read(ps).buttons, 6);
    EXPECT_EQ(pointer_read(ps).buttons, 6);
    pointer_release_all(ps);
    EXPECT_EQ(pointer_read(ps).buttons, 0);
}

}  // namespace
