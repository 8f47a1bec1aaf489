/*
 * Draws one frame for the current state, after Update has run in the same pass. The menu and
 * game-over screens are text on the cleared background. The running screen draws the world through
 * the scene's camera, then puts the score over it.
 */
#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"
#include "raylib.h"
#include "scene/scene.h"

#include <cstdint>

namespace {

void DrawCentred(const Game &game, const char *text, int y, int size, Color color)
{
    // Only x is centred: a 300-pixel text in a 1280-pixel window starts at 640 - 150 = 490. y is
    // the top of the text.
    DrawText(text, game.screenWidth / 2 - MeasureText(text, size) / 2, y, size, color);
}

void DrawTitleScreen(const Game &game)
{
    const int middle = game.screenHeight / 2;
    DrawCentred(game, "VORLINGO - Duelkin", middle - 60, 40, DARKBLUE);
    DrawCentred(game, "Testa SX (Blu): W,A,S,D | Testa DX (Rossa): Frecce", middle, 20, DARKGRAY);
    DrawCentred(game, "Premi INVIO per iniziare", middle + 60, 25, RED);
}

void DrawRunningScreen(const Game &game)
{
    game.scene->Begin3D();
    game.scene->DrawTrack(game.distance);
    game.obstacleField->Draw();
    // A thin translucent slab on the centre line, travelling with the crawler.
    DrawCube({0.0f, 2.0f, game.distance + 30.0f}, 0.1f, 10.0f, 100.0f, Fade(BLACK, 0.2f));
    game.crawler->Draw(game.distance);
    game.scene->End3D();

    // Drawn after End3D because these are screen pixels; the cast drops the fraction, so 123.9
    // shows as 00123.
    DrawText(TextFormat("SCORE: %05i", static_cast<std::int32_t>(game.score)), 20, 20, 40, BLACK);
}

void DrawGameOverScreen(const Game &game)
{
    const int middle = game.screenHeight / 2;
    DrawCentred(game, "GAME OVER!", middle - game.screenHeight / 4, 50, RED);
    DrawCentred(game, TextFormat("FINAL SCORE: %i", static_cast<std::int32_t>(game.score)), middle, 40, BLACK);
    DrawCentred(game, "Premi R per riavviare", middle + 80, 30, DARKGRAY);
}

}   // namespace

void Game::Draw()
{
    BeginDrawing();
    ClearBackground(SKYBLUE);
    switch (state) {
    case GameState::Menu: DrawTitleScreen(*this); break;
    case GameState::Playing: DrawRunningScreen(*this); break;
    case GameState::GameOver: DrawGameOverScreen(*this); break;
    }
    // EndDrawing also polls input and paces the frame, so the next Update's key checks depend on
    // it in every state.
    EndDrawing();
}
