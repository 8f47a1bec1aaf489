#include "game/game.h"

#include "crawler/crawler.h"
#include "game/sounds.h"
#include "obstacles/obstacle_field.h"
#include "raylib.h"
#include "scene/scene.h"

#include <cstdio>
#include <cstdlib>

Game::Game() = default;

// Members go in reverse order of declaration: the field, then the crawler;
// the scene has already gone with the window in Shutdown.
Game::~Game() = default;

void Game::Init()
{
    InitWindow(screenWidth, screenHeight, "Vorlingo");
    // Without a context the scene cannot make its textures, so stop before
    // anything else touches the graphics or audio layers.
    if (!IsWindowReady()) {
        std::fputs("vorlingo: cannot open the game window (the log says why)\n", stderr);
        std::exit(1);
    }
    SetTargetFPS(60);
    LoadSounds();
    crawler = std::make_unique<Crawler>();
    scene = std::make_unique<Scene>();
    obstacleField = std::make_unique<ObstacleField>();
    Reset();
}

int PlayGame(Game &game)
{
    game.Init();
    game.Run();
    game.Shutdown();
    return 0;
}

void Game::Run()
{
    while (!WindowShouldClose()) {
        Update();
        Draw();
    }
}

void Game::Update()
{
    const float dt = GetFrameTime();
    switch (state) {
    case GameState::Menu:
        if (IsKeyPressed(KEY_ENTER)) StartRun();
        break;
    case GameState::Playing: UpdateRun(dt); break;
    case GameState::GameOver:
        if (IsKeyPressed(KEY_R)) StartRun();
        break;
    }
}

// The new run is only prepared here; its first update comes in the next pass.
void Game::StartRun()
{
    PlayStartSound();
    Reset();
    state = GameState::Playing;
}

void Game::UpdateRun(float dt)
{
    const float step = speed * dt;
    distance += step;
    score += step * 0.1f;
    speed += 0.5f * dt;

    // One chime per pass at most, however many hundreds a long frame skipped.
    const std::int32_t milestone = static_cast<std::int32_t>(score) / 100;
    if (milestone > lastMilestone) {
        lastMilestone = milestone;
        PlayScoreSound();
    }

    crawler->Update(dt, distance, *obstacleField);
    obstacleField->Update(distance);
    scene->Follow(distance);
    if (crawler->CheckCollision(*obstacleField, distance)) {
        PlayHitSound();
        state = GameState::GameOver;
    }
}

// unique_ptr assignment stores the new object before deleting the old one, so
// the fresh crawler and field exist before their predecessors go. The camera
// moves with them: the new run's first frame is drawn before its first update.
void Game::Reset()
{
    distance = 0.0f;
    speed = 15.0f;
    score = 0.0f;
    lastMilestone = 0;
    crawler = std::make_unique<Crawler>();
    obstacleField = std::make_unique<ObstacleField>();
    scene->Follow(distance);
}

// Sounds first, then the textures while the context is still there, then the window.
void Game::Shutdown()
{
    UnloadSounds();
    scene.reset();
    CloseWindow();
}
