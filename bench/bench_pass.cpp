// Time of one running pass: the crawler's update, the field's update and the
// collision test, at 1/60 s with no keys held. Runs are a minute of play each
// (speed 15 to 45, rows laid and dropped as in a real run), started over and
// settled for two seconds between measurements so every timed pass sees a settled
// chain and a full field. No window: the keys read as released.
#include "crawler/crawler.h"
#include "obstacles/obstacle_field.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr float dt = 1.0f / 60.0f;
constexpr int passesPerRun = 3600;
constexpr int settlePasses = 120;

struct Run {
    std::unique_ptr<Crawler> crawler;
    std::unique_ptr<ObstacleField> field;
    float distance = 0;
    float speed = 15;
    int passes = 0;

    bool Pass()
    {
        distance += speed * dt;
        speed += 0.5f * dt;
        passes++;
        crawler->Update(dt, distance, *field);
        field->Update(distance);
        return crawler->CheckCollision(*field, distance);
    }

    void Restart()
    {
        crawler = std::make_unique<Crawler>();
        field = std::make_unique<ObstacleField>();
        distance = 0;
        speed = 15;
        passes = 0;
        for (int i = 0; i < settlePasses; i++) Pass();
    }
};

void BM_RunningPass(benchmark::State &state)
{
    Run run;
    run.Restart();
    long hits = 0, obstacles = 0;
    for (auto _ : state) {
        if (run.passes == passesPerRun) {
            state.PauseTiming();
            run.Restart();
            state.ResumeTiming();
        }
        const bool hit = run.Pass();
        benchmark::DoNotOptimize(hit);
        hits += hit;
        obstacles += static_cast<long>(run.field->obstacles.size());
    }
    const double n = static_cast<double>(state.iterations());
    // The collision test stops at its first hit; the share of such passes
    // says how much of the figure is a full scan of the field.
    state.counters["hit_share"] = static_cast<double>(hits) / n;
    state.counters["obstacles"] = static_cast<double>(obstacles) / n;
}
BENCHMARK(BM_RunningPass)->Unit(benchmark::kNanosecond)->MinTime(2.0);

}   // namespace

BENCHMARK_MAIN();
