// The two-headed crawler: heads steered by the keyboard, a damped rope of body
// points between them. It lives in a local frame where every z is 0; callers
// add the run's distance wherever it meets the world.
#pragma once

#include "raylib.h"

#include <cstdint>
#include <vector>

class ObstacleField;

struct Head {
    Vector3 position{};
    float verticalSpeed = 0.0f;
    float radius = 1.0f;
    bool isJumping = false;
    bool isSliding = false;

    // Hit box in the local frame; sliding lowers only its top.
    BoundingBox GetBoundingBox() const;
};

class Crawler {
public:
    Head leftHead;
    Head rightHead;
    std::int32_t pointCount = 10;
    float linkLength = 0.5f;
    std::vector<Vector3> points;
    std::vector<Vector3> previousPoints;
    float gravity = -40.0f;
    float jumpSpeed = 15.0f;
    float lateralSpeed = 10.0f;
    float groundHeight = 1.0f;

    Crawler();
    Crawler(const Crawler &) = delete;
    Crawler &operator=(const Crawler &) = delete;

    void Update(float dt, float distance, const ObstacleField &field);
    void UpdateHead(Head &head, bool moveLeftHeld, bool moveRightHeld, bool jumpPressed, bool slideHeld, float minX,
                    float maxX, float dt);
    void Draw(float distance) const;
    // True when either head's box touches an obstacle (src/obstacles/collision.cpp).
    bool CheckCollision(const ObstacleField &field, float distance) const;
};
