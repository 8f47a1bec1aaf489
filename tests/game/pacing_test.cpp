// The game's own frame rate. Every other game test fixes the frame time, which
// skips the wait for the next frame; here the frames take as long as they
// really do, as when the program runs.
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// About a second of the title screen, after the first frames have carried the
// start-up, shows sixty frames a second, none of them ending early. The window
// is small so that a frame's work stays far inside its sixtieth on a busy
// machine: what is measured is the pacing, not how fast this machine draws
// (bench/ does that). A game that does not pace itself draws this title in
// about a millisecond; on a machine too slow for that, its frames would still
// not all last a sixtieth and come to sixty a second.
TEST(Pacing, TheTitleScreenShowsSixtyFramesASecond)
{
    constexpr int settling = 10;
    constexpr float target = 1 / 60.0f;
    Clock::time_point first, last;
    int frames = 0;
    float shortest = 1;
    bool measured = false;
    pt::SetFrameHook([&](int frame) {
        if (frame < settling) return;
        last = Clock::now();
        if (frame == settling) {
            first = last;
            return;
        }
        frames++;
        shortest = std::min(shortest, GetFrameTime());
        measured = last - first >= std::chrono::seconds(1);
    });
    pt::SetKeyDriver([&measured](int, std::vector<int> &) { return !measured; });

    Game game;
    game.screenWidth = 320;
    game.screenHeight = 180;
    EXPECT_EQ(PlayGame(game), 0);
    pt::Reset();

    ASSERT_TRUE(measured);
    const double fps = frames / std::chrono::duration<double>(last - first).count();
    EXPECT_NEAR(fps, 60, 3);
    EXPECT_GE(shortest, target - 1e-4f) << "a paced frame never ends before its sixtieth";
}

}   // namespace
