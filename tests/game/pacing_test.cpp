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

// The title screen asks every frame's wait for the rest of a sixtieth of a
// second from the frame's start, and so never runs faster than sixty frames a
// second. A game that does not pace itself draws this title in about a
// millisecond. Nothing here bounds how much slower than sixty a busy machine
// makes it, which is not the game's doing.
TEST(Pacing, TheTitleScreenNeverRunsFasterThanSixtyFramesASecond)
{
    constexpr int settling = 10, measured = 30;
    constexpr double target = 1 / 60.0;
    std::vector<pt::FrameWait> waits;
    float shortest = 1;
    Clock::time_point first, last;
    pt::SetFrameHook([&](int frame) {
        if (frame < settling) return;
        last = Clock::now();
        if (frame == settling) first = last;
        // The wait this frame's start came out of, and the frame before it.
        waits.push_back(pt::LastFrameWait());
        shortest = std::min(shortest, GetFrameTime());
    });
    pt::SetKeyDriver([](int pass, std::vector<int> &) { return pass <= settling + measured; });

    Game game;
    game.screenWidth = 320;
    game.screenHeight = 180;
    EXPECT_EQ(PlayGame(game), 0);
    pt::Reset();

    ASSERT_EQ(waits.size(), std::size_t(measured + 1));
    for (const pt::FrameWait &wait : waits)
        ASSERT_NEAR(wait.deadline - wait.frameStart, target, 1e-9) << "the wait's deadline, from its frame's start";
    EXPECT_GE(shortest, float(target) - 1e-4f) << "a paced frame never ends before its sixtieth";
    // Each frame lasts at least its sixtieth, so the frames between the first
    // and the last hook, all but the last whole, take at least this long.
    const double seconds = std::chrono::duration<double>(last - first).count();
    EXPECT_GE(seconds, (measured - 1) * target) << measured / seconds << " frames a second";
}

}   // namespace
