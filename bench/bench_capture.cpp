// What GIF recording costs the game's frame: the running screen at 1280 x 720,
// drawn with and without a recording in progress, with no frame cap. Frames
// that take a GIF frame (one in ten) are timed apart from the others, since
// they read the whole back buffer back and quantise it. Needs a display (Xvfb
// will do); the recordings go to a temporary directory.
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

Game game;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void ToggleRecording()
{
    pt::SetKeysDown({KEY_LEFT_CONTROL, KEY_F12});
    game.Draw();
    pt::SetKeysDown({});
}

void BM_RunningScreen(benchmark::State &state)
{
    for (auto _ : state) game.Draw();
}

void BM_RunningScreenRecording(benchmark::State &state)
{
    ToggleRecording();   // recording frame 0, a capture
    double captureSum = 0, otherSum = 0, worst = 0;
    long captures = 0, others = 0;
    for (int frame = 1; auto _ : state) {
        const Clock::time_point start = Clock::now();
        game.Draw();
        const double ms = Milliseconds(Clock::now() - start);
        state.SetIterationTime(ms / 1000);
        if (frame++ % 10 == 0) {
            captureSum += ms;
            captures++;
        } else {
            otherSum += ms;
            others++;
        }
        worst = std::max(worst, ms);
    }
    ToggleRecording();
    if (captures) state.counters["capture_frame_ms"] = captureSum / captures;
    if (others) state.counters["other_frame_ms"] = otherSum / others;
    state.counters["worst_frame_ms"] = worst;
}

}   // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SetTraceLogLevel(LOG_WARNING);
    game.Init();
    pt::SetFixedFrameTime(1.0f / 60);   // draw back to back, no pacing
    game.StartRun();

    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vorlingo-bench-capture-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);

    benchmark::RegisterBenchmark("RunningScreen", BM_RunningScreen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RunningScreenRecording", BM_RunningScreenRecording)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->MinTime(3.0);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    game.Shutdown();
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
