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

using std::chrono::milliseconds;

TEST(CorePollOrder, AKeyArrivingDuringTheFrameWaitReachesTheNextUpdate)
{
    // Presses come through a connection of their own, as from another program.
    const test::X11Client x;
    ASSERT_TRUE(x.Loaded()) << "libX11 not available";
    ASSERT_TRUE(x.Connected()) << "the test needs an X server (DISPLAY)";
    InitWindow(64, 48, "poll order");
    ASSERT_TRUE(IsWindowReady());
    // Found as any other client finds it: the window this process shows under that title.
    const test::Window window = x.WindowOf(getpid(), "poll order");
    ASSERT_NE(window, 0u);
    SetTargetFPS(1);

    // A pop-up of another program coming and going over the game while it waits
    // sends it events of its own, which the key must not get stuck behind.
    for (bool popUps : {false, true}) {
        SCOPED_TRACE(popUps ? "with pop-ups over the window" : "alone");
        BeginDrawing();
        EndDrawing();

        // The press comes 100 ms into a wait of about a second: long after a poll
        // made before the wait, and long before the wait ends even when other test
        // programs keep the machine and the X server busy.
        std::thread sender;
        pt::SetFrameHook([&](int) {
            sender = std::thread([&] {
                const auto pass = [&](milliseconds span) {
                    const auto end = std::chrono::steady_clock::now() + span;
                    while (popUps && std::chrono::steady_clock::now() < end) {
                        x.Uncover(x.Cover(128, 96));
                        std::this_thread::sleep_for(milliseconds(20));
                    }
                    std::this_thread::sleep_until(end);
                };
                pass(milliseconds(100));
                x.Tap(window, XK_a);
                pass(milliseconds(400));
            });
        });
        BeginDrawing();
        EndDrawing();
        sender.join();
        pt::SetFrameHook({});
        EXPECT_TRUE(IsKeyPressed(KEY_A));
    }

    pt::Reset();
    SetTargetFPS(0);
    CloseWindow();
}

}   // namespace
