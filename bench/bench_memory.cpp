// Peak memory of a minute of play: the real loop for 3600 running passes of
// 1/60 s, steered by the test autopilot and restarted with R whenever a run
// is lost, so the whole minute is played. Reports the process's peak resident
// size (getrusage and VmHWM) and what it holds at the end, in MiB. Needs a display
// (Xvfb will do); runs in the repository so the sounds load.
#include "autopilot.h"
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr float dt = 1.0f / 60.0f;
constexpr int runningPasses = 3600;

// A field of /proc/self/status in kB, such as "VmHWM"; -1 when it is missing.
long StatusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::stol(line.substr(length + 1));
    return -1;
}

double MiB(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}   // namespace

int main()
{
    std::filesystem::current_path(VORLINGO_SOURCE_DIR);
    SetTraceLogLevel(LOG_WARNING);
    Game game;
    game.Init();   // ends the program when there is no display
    const long afterInit = StatusKilobytes("VmRSS");

    int played = 0, runs = 0;
    GameState seen = GameState::Menu;
    pt::SetFixedFrameTime(dt);
    // Asked before each pass, with the state the previous pass left.
    pt::SetKeyDriver([&](int, std::vector<int> &keys) {
        if (game.state == GameState::Playing) {
            if (played == runningPasses) return false;
            if (seen != GameState::Playing) runs++;
            played++;
        }
        test::KeepPlaying(game, dt, keys);
        seen = game.state;
        return true;
    });
    game.Run();
    const float distance = game.distance;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const long hwm = StatusKilobytes("VmHWM"), rss = StatusKilobytes("VmRSS");
    game.Shutdown();

    std::printf("Memory of a minute of play (%d running passes of 1/60 s, %d run%s, last run at distance %.0f)\n",
                runningPasses, runs, runs == 1 ? "" : "s", static_cast<double>(distance));
    std::printf("peak resident, getrusage ru_maxrss   %8.1f MiB\n", MiB(usage.ru_maxrss));
    std::printf("peak resident, VmHWM                 %8.1f MiB\n", MiB(hwm));
    std::printf("resident after Game::Init            %8.1f MiB\n", MiB(afterInit));
    std::printf("resident after the minute            %8.1f MiB\n", MiB(rss));
    return 0;
}
