// The application object: window and audio lifetime, the screen state machine,
// the current run's distance, speed and score, and the three world objects.
#pragma once

#include <cstdint>
#include <memory>

class Crawler;
class ObstacleField;
class Scene;

enum class GameState : std::int32_t { Menu = 0, Playing = 1, GameOver = 2 };

class Game {
public:
    GameState state = GameState::Menu;
    std::int32_t screenWidth = 1280;
    std::int32_t screenHeight = 720;
    float distance = 0.0f;
    float speed = 0.0f;
    float score = 0.0f;
    std::int32_t lastMilestone = 0;
    std::unique_ptr<Crawler> crawler;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<ObstacleField> obstacleField;

    Game();
    ~Game();
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    void Init();
    void Run();
    void Reset();
    void Draw();
    void Shutdown();

    // One pass of the loop without its frame: the key checks of the idle
    // screens, or the run update while playing.
    void Update();
    void StartRun();
    void UpdateRun(float dt);
};

// The program's whole life with `game`, which the caller owns and may watch
// while it runs; returns the exit code.
int PlayGame(Game &game);
