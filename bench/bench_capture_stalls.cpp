// The frames a player would see stall at the capture keys: the longest frame in
// the second from F12, from Left Ctrl+F12 starting a recording and from Left
// Ctrl+F12 stopping it, beside the longest of a second of plain play, while the
// test autopilot plays a run at 1280 x 720. A frame is the whole pass, update
// and draw up to the buffer swap, on a 1/60 s step with no frame cap, so it is
// what GetFrameTime would see with the game's own pacing switched off. Each
// counter is the median over the cycles of that second's longest frame, so a
// single hiccup of a shared machine does not decide it. Needs a display (Xvfb
// will do); the captures go to a temporary directory.
#include "bench_playing.h"
#include "platform_test.h"
#include "raylib.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr float dt = 1.0f / 60.0f;
constexpr int second = 60;   // passes

Game game;
std::vector<int> pressNext;   // keys the autopilot's next pass also holds

// The longest pass of the second from now; its second pass holds `keys`.
double LongestFrameMs(std::vector<int> keys)
{
    pressNext = std::move(keys);
    double longest = 0;
    for (int i = 0; i < second; i++) {
        const Clock::time_point start = Clock::now();
        game.Update();
        game.Draw();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return longest;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_CaptureStalls(benchmark::State &state)
{
    std::vector<double> steady, screenshot, recordingStart, recordingStop;
    for (auto _ : state) {
        steady.push_back(LongestFrameMs({}));
        screenshot.push_back(LongestFrameMs({KEY_F12}));
        recordingStart.push_back(LongestFrameMs({KEY_LEFT_CONTROL, KEY_F12}));
        LongestFrameMs({});   // a second of recording, so the stop has frames to finish
        recordingStop.push_back(LongestFrameMs({KEY_LEFT_CONTROL, KEY_F12}));
    }
    state.counters["steady_longest_ms"] = Median(steady);
    state.counters["f12_longest_ms"] = Median(screenshot);
    state.counters["record_start_longest_ms"] = Median(recordingStart);
    state.counters["record_stop_longest_ms"] = Median(recordingStop);
}
BENCHMARK(BM_CaptureStalls)->Unit(benchmark::kMillisecond)->Iterations(9);

}   // namespace

int main(int argc, char **argv)
{
    bench::StartPlaying(argc, argv, game, dt);
    pt::SetKeyDriver([](int, std::vector<int> &keys) {
        test::KeepPlaying(game, dt, keys);
        keys.insert(keys.end(), pressNext.begin(), pressNext.end());
        pressNext.clear();
        return true;
    });

    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vorlingo-bench-capture-stalls-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    bench::PlayIntoRun(game);
    bench::RunAndShutDown(game);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
