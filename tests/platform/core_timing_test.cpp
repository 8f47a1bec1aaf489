// Frame pacing, frame time, the frame counter and the frame hook.
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

class CoreTiming : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(64, 48, "timing");
        ASSERT_TRUE(IsWindowReady());
    }
    void TearDown() override
    {
        CloseWindow();
        pt::Reset();
        SetTargetFPS(0);
    }
    static void Frame(Color colour = DARKGRAY)
    {
        BeginDrawing();
        ClearBackground(colour);
        EndDrawing();
    }
};

// With some work in each frame, each wait is given the rest of a sixtieth from
// its frame's start, where the frame before ended, so no frame ends early and
// the frames follow each other without a gap. Nothing here bounds how long a
// frame may take: how late a busy machine wakes the wait is not the layer's doing.
TEST_F(CoreTiming, SixtyFramesPerSecondNeverComeFaster)
{
    constexpr int frames = 60;
    constexpr double target = 1 / 60.0;
    SetTargetFPS(60);
    Frame();   // the first frame also carries the window's start-up
    double start = pt::LastFrameWait().frameStart;
    for (int i = 0; i < frames; i++) {
        const double previous = start;
        const float previousFrameTime = GetFrameTime();
        // Some work each frame: the wait makes up only the rest of the sixtieth.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Frame();
        const pt::FrameWait wait = pt::LastFrameWait();
        start = wait.frameStart;
        ASSERT_NEAR(wait.deadline - start, target, 1e-9) << "frame " << i;
        ASSERT_NEAR(start - previous, previousFrameTime, 1e-5) << "frame " << i << " starts where the last ended";
        ASSERT_GE(GetFrameTime(), target - 1e-4) << "frame " << i << " ended early";
    }
    EXPECT_LE(GetFPS(), 60);
}

// The frame time runs from one frame's end to the next's, work and wait
// together. Both ends are stamped inside EndDrawing, so the work measured
// between two EndDrawing calls bounds it from below and the time around both
// calls from above, however long a busy machine holds up the poll after a stamp.
TEST_F(CoreTiming, FrameTimeIsTheWholeFrameFromEndToEnd)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    struct Case {
        int fps;
        int workMs;
        float atLeast;   // seconds
    };
    for (Case c : {Case{20, 0, 0.05f}, Case{20, 30, 0.05f}, Case{20, 80, 0.08f}, Case{0, 30, 0.03f}}) {
        SetTargetFPS(c.fps);
        const auto before = Clock::now();
        Frame();
        const auto workStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.workMs));
        const auto workEnd = Clock::now();
        Frame();
        const auto after = Clock::now();
        const double frameTime = GetFrameTime();
        EXPECT_GE(frameTime, c.atLeast - 1e-4f) << c.fps << " fps, " << c.workMs << " ms of work";
        EXPECT_GE(frameTime, seconds(workEnd - workStart) - 1e-4) << c.fps << " fps: the work is part of the frame";
        EXPECT_LE(frameTime, seconds(after - before) + 1e-4) << c.fps << " fps: longer than both frames together";
    }
}

TEST_F(CoreTiming, NoTargetMeansNoWait)
{
    SetTargetFPS(1);
    SetTargetFPS(0);
    double start = GetTime();
    for (int i = 0; i < 3; i++) Frame();
    EXPECT_LT(GetTime() - start, 1.0) << "three frames at one per second would take three";
}

TEST_F(CoreTiming, FixedFrameTimeIsReportedAndNeverWaitedFor)
{
    SetTargetFPS(1);
    pt::SetFixedFrameTime(0.25f);
    EXPECT_EQ(GetFrameTime(), 0.25f);
    double start = GetTime();
    for (int i = 0; i < 3; i++) {
        Frame();
        EXPECT_EQ(GetFrameTime(), 0.25f);
    }
    EXPECT_LT(GetTime() - start, 1.0) << "three frames at one per second would take three";

    SetTargetFPS(0);
    pt::SetFixedFrameTime(0);
    Frame();
    EXPECT_GT(GetFrameTime(), 0);
    EXPECT_NE(GetFrameTime(), 0.25f);
}

TEST_F(CoreTiming, ResetRestoresRealFrameTime)
{
    pt::SetFixedFrameTime(0.5f);
    pt::Reset();
    Frame();
    EXPECT_NE(GetFrameTime(), 0.5f);
}

TEST_F(CoreTiming, TimeStartsAtTheWindowAndGrows)
{
    double first = GetTime();
    EXPECT_GE(first, 0);
    Frame();
    EXPECT_GT(GetTime(), first);
}

TEST_F(CoreTiming, FrameCountCountsEndDrawingCalls)
{
    EXPECT_EQ(pt::FrameCount(), 0);
    pt::SetFixedFrameTime(1 / 60.0f);
    for (int i = 1; i <= 5; i++) {
        Frame();
        EXPECT_EQ(pt::FrameCount(), i);
    }
}

TEST_F(CoreTiming, HookRunsOncePerFrameWithItsIndexBeforeThePresent)
{
    const Color colours[] = {RED, GREEN, BLUE, GOLD};
    std::vector<int> frames;
    std::vector<Color> seen;
    pt::SetFixedFrameTime(1 / 60.0f);
    pt::SetFrameHook([&](int frame) {
        frames.push_back(frame);
        seen.push_back(pt::ReadPixel(10, 10));
    });
    for (Color c : colours) Frame(c);
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(seen[i], colours[i]) << "frame " << i;

    pt::SetFrameHook({});
    Frame();
    EXPECT_EQ(frames.size(), 4u) << "an empty function removes the hook";
}

TEST_F(CoreTiming, HookMayRemoveOrReplaceItself)
{
    std::string calls;
    pt::SetFixedFrameTime(1 / 60.0f);
    pt::SetFrameHook([&](int frame) {
        calls += 'a';
        calls += std::to_string(frame);
        pt::SetFrameHook([&](int next) {
            calls += 'b';
            calls += std::to_string(next);
            if (next == 2) pt::SetFrameHook({});
        });
    });
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(calls, "a0b1b2");
}

TEST_F(CoreTiming, ResetRemovesTheHook)
{
    int calls = 0;
    pt::SetFixedFrameTime(1 / 60.0f);
    pt::SetFrameHook([&](int) { calls++; });
    Frame();
    pt::Reset();
    Frame();
    EXPECT_EQ(calls, 1);
}

}   // namespace
