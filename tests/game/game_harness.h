// Drives the real game through the layer's test facility: a window under
// Xvfb, a fixed frame time and scripted keys, with the draw trace cut into
// one slice per frame.
#pragma once

#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"
#include "obstacle_rows.h"
#include "platform_test.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gametest {

constexpr float frameTime = 1.0f / 60.0f;

using Frame = std::vector<pt::Event>;

inline std::vector<Frame> SplitFrames(const std::vector<pt::Event> &events)
{
    std::vector<Frame> frames(1);
    for (const pt::Event &event : events) {
        frames.back().push_back(event);
        if (event.call == pt::Call::EndDrawing) frames.emplace_back();
    }
    frames.pop_back();   // whatever followed the last frame belongs to none
    return frames;
}

inline std::vector<pt::Event> Calls(const std::vector<pt::Event> &events, pt::Call call)
{
    std::vector<pt::Event> found;
    for (const pt::Event &event : events)
        if (event.call == call) found.push_back(event);
    return found;
}

inline std::vector<std::string> Sounds(const std::vector<pt::Event> &events)
{
    std::vector<std::string> names;
    for (const pt::Event &event : Calls(events, pt::Call::PlaySound)) names.push_back(event.text);
    return names;
}

inline const std::string startWav = "assets/sounds/start.wav";
inline const std::string scoreWav = "assets/sounds/score.wav";
inline const std::string hitWav = "assets/sounds/hit.wav";

// No obstacles now or later, so a run goes on until a test puts one in the way.
inline void ClearTrack(Game &game) { test::ClearField(*game.obstacleField); }

// A wall standing around the left head when the run has reached distance z.
inline void PlaceWallOnLeftHead(Game &game, float z)
{
    Obstacle wall;
    wall.kind = ObstacleKind::Wall;
    wall.position = {game.crawler->leftHead.position.x, 1.5f, z};
    wall.size = {2.0f, 3.0f, 2.0f};
    game.obstacleField->obstacles.push_back(wall);
}

class GameTest : public ::testing::Test {
protected:
    Game game;

    void SetUp() override { game.Init(); }
    void TearDown() override { game.Shutdown(); }

    // One pass of Game::Run per script frame, each `dt` long, with
    // `heldBefore` already down as the first pass begins; what every frame
    // drew and played, in order.
    std::vector<Frame> Play(std::vector<std::vector<int>> script, float dt = frameTime,
                            std::vector<int> heldBefore = {})
    {
        pt::Reset();
        pt::SetFixedFrameTime(dt);
        pt::SetKeysDown(std::move(heldBefore));
        pt::SetKeyScript(std::move(script));
        pt::BeginTrace();
        game.Run();
        return SplitFrames(pt::EndTrace());
    }

    void StartPlaying()
    {
        game.StartRun();
        ClearTrack(game);
    }
};

}   // namespace gametest
