// Plays a run with the test autopilot and captures it with the game's own
// keys: F12 for a screenshot, Left Ctrl+F12 to start and stop a GIF recording.
// The README's pictures come from here, so they can be made again at will.
//   record_demo OUTPUT_DIR [seconds]      (run from the repository root)
#include "autopilot.h"
#include "game/game.h"
#include "platform_test.h"
#include "raylib.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: record_demo OUTPUT_DIR [seconds]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 6;
    constexpr float dt = 1.0f / 60.0f;
    // The screenshot comes once the first rows are near, the recording right after it.
    constexpr int shotPass = 75, recordStart = 80;
    const int recordEnd = recordStart + seconds * 60;

    Game game;
    game.Init();   // loads the sounds relative to the repository root
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    std::filesystem::current_path(out, ec);
    if (ec) {
        std::fprintf(stderr, "record_demo: cannot use %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }

    pt::SetFixedFrameTime(dt);
    pt::SetKeyDriver([&](int pass, std::vector<int> &keys) {
        if (pass == 0)
            keys.push_back(KEY_ENTER);
        else if (game.state != GameState::Playing || pass > recordEnd)
            return false;
        else
            test::AutopilotKeys(game, dt, keys);
        if (pass == shotPass) keys.push_back(KEY_F12);
        if (pass == recordStart || pass == recordEnd) {
            keys.push_back(KEY_LEFT_CONTROL);
            keys.push_back(KEY_F12);
        }
        return true;
    });
    game.Run();
    const bool completed = game.state == GameState::Playing;
    game.Shutdown();
    if (!completed) {
        std::fprintf(stderr, "record_demo: the run ended before the recording did\n");
        return 1;
    }
    return 0;
}
