// When input is polled: after the frame's wait, so a key that arrives while
// EndDrawing waits reaches the very next update, not the one after it.
#include "platform_test.h"
#include "raylib.h"
#include "x11_client.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

TEST(CorePollOrder, AKeyArrivingDuringTheFrameWaitReachesTheNextUpdate)
{
    // Presses come through a connection of its own, as from another program.
    const test::X11Client x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    ASSERT_TRUE(x.Connected()) << "the test needs an X server (DISPLAY)";
    InitWindow(64, 48, "poll order");
    ASSERT_TRUE(IsWindowReady());
    // Found as any other client finds it: the window this process shows under that title.
    const test::Window window = x.WindowOf(getpid(), "poll order");
    ASSERT_NE(window, 0u);
    SetTargetFPS(1);
    BeginDrawing();
    EndDrawing();

    // The press comes 100 ms into a wait of about a second: long after a poll
    // made before the wait, and long before the wait ends even when other test
    // programs keep the machine and the X server busy.
    std::thread sender;
    pt::SetFrameHook([&](int) {
        sender = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            x.Press(window, XK_a);
        });
    });
    BeginDrawing();
    EndDrawing();
    sender.join();
    EXPECT_TRUE(IsKeyPressed(KEY_A));

    pt::Reset();
    SetTargetFPS(0);
    CloseWindow();
}

}   // namespace
