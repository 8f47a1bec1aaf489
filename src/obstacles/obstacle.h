// One obstacle: an axis-aligned box with a kind, and the factory that places
// one in a lane.
#pragma once

#include "raylib.h"

#include <cstdint>

enum class ObstacleKind : std::int32_t { Wall = 0, LowBarrier = 1, Pit = 2, CenterPit = 3, OverheadBar = 4 };

struct Obstacle {
    ObstacleKind kind = ObstacleKind::Wall;
    Vector3 position{};   // centre, world coordinates
    Vector3 size{};   // full extents

    BoundingBox GetBoundingBox() const;
};

// request 0 Wall, 1 LowBarrier, 2 Pit, 3 OverheadBar. Walls and pits draw two
// rand() numbers (width, then centre); the others draw none.
Obstacle MakeObstacle(std::int32_t request, float laneMinX, float laneMaxX, float z);
