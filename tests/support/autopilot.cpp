#include "autopilot.h"

#include "crawler/crawler.h"
#include "game/game.h"
#include "obstacles/obstacle_field.h"
#include "platform_test.h"
#include "raylib.h"

#include <cmath>

namespace test {

namespace {

// minX..maxX is where the autopilot keeps the head's centre: its own lane,
// less a head's width beside the divider, so its box never reaches into the
// other lane's obstacles.
struct HeadKeys {
    int towardPlusX, towardMinusX, jump, slide;
    float minX, maxX;
};

// Seconds a head stays above the barrier top (y > 2.5) after a jump press:
// y = 1 + 15t - 20t^2 crosses 2.5 at about 0.117 s and 0.633 s.
constexpr float barrierClearFrom = 0.12f;
constexpr float barrierClearUntil = 0.63f;
constexpr float margin = 0.3f;   // keeps a steered head clear of touching faces
constexpr float lateralSpeed = 10.0f;

// Where the head's centre must go for its box to pass beside the obstacle:
// the nearer side that fits in the head's range. False when it is clear already.
bool SideStep(const Head &head, const HeadKeys &k, const Obstacle &o, float &target)
{
    const float low = o.position.x - o.size.x * 0.5f, high = o.position.x + o.size.x * 0.5f;
    const float x = head.position.x, r = head.radius;
    if (x + r + margin < low || x - r - margin > high) return false;
    const float plusSide = high + r + 2 * margin, minusSide = low - r - 2 * margin;
    if (plusSide <= k.maxX && (minusSide < k.minX || plusSide - x <= x - minusSide))
        target = plusSide;
    else
        target = minusSide;
    return true;
}

void Drive(const Head &head, const HeadKeys &k, const Game &game, float dt, std::vector<int> &keys)
{
    const float distance = game.distance + game.speed * dt;   // where the next pass puts the crawler
    const float speed = game.speed;
    const Obstacle *next = nullptr;
    for (const Obstacle &o : game.obstacleField->obstacles) {
        const float zMax = o.position.z + o.size.z * 0.5f;
        if (zMax < distance - head.radius - margin) continue;   // passed
        const float low = o.position.x - o.size.x * 0.5f, high = o.position.x + o.size.x * 0.5f;
        const bool inLane = high >= k.minX && low <= k.maxX;
        const bool underHead =
            head.position.x + head.radius + margin >= low && head.position.x - head.radius - margin <= high;
        // Walls are steered around before they are near; the rest only matter under the head.
        if (!underHead && !(o.kind == ObstacleKind::Wall && inLane)) continue;
        if (!next || o.position.z - o.size.z * 0.5f < next->position.z - next->size.z * 0.5f) next = &o;
    }
    if (!next) {
        if (head.position.x < k.minX) keys.push_back(k.towardPlusX);
        if (head.position.x > k.maxX) keys.push_back(k.towardMinusX);
        return;
    }
    // Seconds until the head's box would first touch the obstacle's near face.
    const float toNearFace = (next->position.z - next->size.z * 0.5f - (distance + head.radius)) / speed;
    float target = head.position.x;
    const bool blocked = SideStep(head, k, *next, target);
    const int sideKey = target > head.position.x ? k.towardPlusX : k.towardMinusX;
    switch (next->kind) {
    case ObstacleKind::Wall:
        if (blocked) keys.push_back(sideKey);
        break;
    case ObstacleKind::LowBarrier:
        if (!head.isJumping && toNearFace <= barrierClearFrom + dt) keys.push_back(k.jump);
        break;
    case ObstacleKind::Pit:
    case ObstacleKind::CenterPit:
        // Stepping aside keeps the next jump free; a jump pressed at the last
        // moment still lifts the head above the pit's reach within its own pass.
        if (!blocked) break;
        if (std::fabs(target - head.position.x) / lateralSpeed < toNearFace)
            keys.push_back(sideKey);
        else if (!head.isJumping && toNearFace <= dt)
            keys.push_back(k.jump);
        break;
    case ObstacleKind::OverheadBar:
        if (!head.isJumping && toNearFace <= barrierClearUntil - barrierClearFrom) keys.push_back(k.slide);
        break;
    }
}

}   // namespace

void AutopilotKeys(const Game &game, float dt, std::vector<int> &keys)
{
    if (!game.crawler || !game.obstacleField) return;
    const float inner = 1.0f + 2 * margin;
    Drive(game.crawler->leftHead, {KEY_A, KEY_D, KEY_W, KEY_S, inner, 10.0f}, game, dt, keys);
    Drive(game.crawler->rightHead, {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, -10.0f, -inner}, game, dt, keys);
}

void KeepPlaying(const Game &game, float dt, std::vector<int> &keys)
{
    switch (game.state) {
    case GameState::Menu: keys.push_back(KEY_ENTER); break;
    case GameState::Playing: AutopilotKeys(game, dt, keys); break;
    case GameState::GameOver: keys.push_back(KEY_R); break;
    }
}

void StartPlaying(Game &game, float dt)
{
    game.Init();
    SetTargetFPS(0);
    pt::SetFixedFrameTime(dt);
    pt::SetKeyDriver([&game, dt](int, std::vector<int> &keys) {
        KeepPlaying(game, dt, keys);
        return true;
    });
}

}   // namespace test
