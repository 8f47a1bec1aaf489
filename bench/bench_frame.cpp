// Frames per second of the whole running frame: the game's own pass (run
// update and Game::Draw) at 1280 x 720 with no frame cap, played by the test
// autopilot so the run goes on. Each pass simulates 1/60 s, so the world moves
// as it would at 60 fps however fast the frames come. A run the autopilot
// loses is restarted off the clock, so every timed frame is a running frame.
// Needs a display (Xvfb will do).
#include "bench_playing.h"
#include "platform_test.h"
#include "raylib.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/resource.h>

namespace {

constexpr float dt = 1.0f / 60.0f;

Game game;

// CPU seconds of every thread of the process: the game's and llvmpipe's.
double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto seconds = [](timeval t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

void BM_RunningFrame(benchmark::State &state)
{
    long long drawCalls = 0;
    int fewestCalls = 1 << 30, mostCalls = 0;
    long restarts = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        game.Update();
        if (game.state != GameState::Playing) {
            state.PauseTiming();
            game.Draw();   // the game-over screen; the driver holds R for the next pass
            game.Update();   // starts the next run
            restarts++;
            state.ResumeTiming();
        }
        game.Draw();
        const int calls = pt::LastFrameDrawCalls();
        drawCalls += calls;
        fewestCalls = std::min(fewestCalls, calls);
        mostCalls = std::max(mostCalls, calls);
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const double frames = static_cast<double>(state.iterations());
    // The X server's share of presenting the frames is not in it.
    state.counters["process_cpu_ms"] = cpu * 1000 / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = static_cast<double>(drawCalls) / frames;
    state.counters["draw_calls_min"] = fewestCalls;
    state.counters["draw_calls_max"] = mostCalls;
    state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(BM_RunningFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(10.0);

}   // namespace

int main(int argc, char **argv)
{
    bench::StartPlaying(argc, argv, game, dt);
    bench::PlayIntoRun(game);
    bench::RunAndShutDown(game);
    return 0;
}
