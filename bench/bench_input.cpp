// Input latency: from a key press sent through the X server's XTEST extension
// to the first update that reads it as pressed, at 60 frames per second, with a
// light frame and with a busy one; then how many taps held 5 ms, shorter than
// a frame, the updates see; and how closely 600 frames keep to 10 seconds.
// The presses come from a second thread with its own X connection, at spaced,
// irregular moments. Needs a display (Xvfb will do).
#include "raylib.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <numeric>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Trial {
    const char *name;
    KeySym keysym;
    int key;   // the same key, as raylib names it
    std::chrono::microseconds hold;   // how long each press is held
    int presses;
    std::chrono::milliseconds work;   // the frame's own work, before it is drawn
};

void DrawLightFrame()
{
    BeginDrawing();
    ClearBackground(DARKGRAY);
    DrawRectangle(20, 20, 120, 60, SKYBLUE);
    DrawText("input", 20, 100, 20, RAYWHITE);
    EndDrawing();
}

// Presses and releases the trial's key, recording when each press was sent.
void Inject(const Trial &trial, std::vector<Clock::time_point> &sent, std::atomic<bool> &done)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        done = true;
        return;
    }
    // Without a window manager, keys go to the window under the pointer.
    XTestFakeMotionEvent(display, -1, 40, 40, 0);
    XFlush(display);
    const KeyCode code = XKeysymToKeycode(display, trial.keysym);
    std::mt19937 random(1234);
    // Gaps in microseconds, so the presses fall at every phase of the frame alike.
    std::uniform_int_distribution<int> gapUs(150000, 350000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < trial.presses; i++) {
        sent.push_back(Clock::now());
        XTestFakeKeyEvent(display, code, True, 0);
        XFlush(display);
        std::this_thread::sleep_for(trial.hold);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
    }
    XCloseDisplay(display);
    done = true;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Run(const Trial &trial)
{
    std::vector<Clock::time_point> sent, seen;
    sent.reserve(trial.presses);
    std::atomic<bool> done = false;
    std::thread injector(Inject, std::cref(trial), std::ref(sent), std::ref(done));
    while (!done && !WindowShouldClose()) {
        if (IsKeyPressed(trial.key)) seen.push_back(Clock::now());
        std::this_thread::sleep_for(trial.work);
        DrawLightFrame();
    }
    injector.join();

    // Each press is matched with the first update that saw a press after it and
    // before the next one; the presses are far enough apart for that to be unique.
    std::vector<double> latencies;
    for (size_t i = 0; i < sent.size(); i++) {
        auto first = std::lower_bound(seen.begin(), seen.end(), sent[i]);
        bool beforeNext = i + 1 == sent.size() || (first != seen.end() && *first < sent[i + 1]);
        if (first != seen.end() && beforeNext) latencies.push_back(Ms(*first - sent[i]));
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("%-38s seen %3zu of %3zu", trial.name, latencies.size(), sent.size());
    if (!latencies.empty())
        std::printf("   press to update: median %5.1f ms   mean %5.1f ms   max %5.1f ms",
                    latencies[latencies.size() / 2],
                    std::accumulate(latencies.begin(), latencies.end(), 0.0) / latencies.size(), latencies.back());
    std::printf("\n");
}

void Pacing()
{
    constexpr int frames = 600;
    DrawLightFrame();
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < frames; i++) DrawLightFrame();
    const double seconds = Ms(Clock::now() - start) / 1000;
    std::printf("%-38s %.3f s (%+.2f %% of 10 s)\n", "600 frames at 60 fps took", seconds, (seconds - 10) / 10 * 100);
}

}   // namespace

int main()
{
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(320, 180, "bench_input");
    if (!IsWindowReady()) {
        std::fprintf(stderr, "bench_input: no window (is DISPLAY set?)\n");
        return 1;
    }
    SetExitKey(KEY_NULL);
    SetTargetFPS(60);
    // A press at a random moment waits up to a frame for the next poll, so the
    // median of a few dozen presses wanders by a millisecond: take a hundred.
    std::printf("Input through XTEST at 60 fps\n");
    Run({"held presses, light frame", XK_a, KEY_A, std::chrono::milliseconds(40), 100, std::chrono::milliseconds(0)});
    Run({"held presses, 12 ms of work per frame", XK_a, KEY_A, std::chrono::milliseconds(40), 100,
         std::chrono::milliseconds(12)});
    Run({"taps held 5 ms, light frame", XK_b, KEY_B, std::chrono::milliseconds(5), 30, std::chrono::milliseconds(0)});
    Pacing();
    CloseWindow();
    return 0;
}
