// What the benchmarks that time the game in play share: the game started from
// the repository and left playing on its own, and the benchmarks run on it.
#pragma once

#include "autopilot.h"
#include "game/game.h"
#include "raylib.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace bench {

// The sounds load from the repository, as when the game is started there.
// Ends the program when there is no display.
inline void StartPlaying(int &argc, char **argv, Game &game, float dt)
{
    benchmark::Initialize(&argc, argv);
    std::filesystem::current_path(VORLINGO_SOURCE_DIR);
    SetTraceLogLevel(LOG_WARNING);
    test::StartPlaying(game, dt);
}

// Into a run and a second along it, so the field is full and the chain settled.
inline void PlayIntoRun(Game &game)
{
    for (int i = 0; i < 61; i++) {
        game.Update();
        game.Draw();
    }
}

inline void RunAndShutDown(Game &game)
{
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    game.Shutdown();
}

}   // namespace bench
