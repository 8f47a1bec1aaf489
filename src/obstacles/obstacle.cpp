#include "obstacles/obstacle.h"

#include <cstdlib>

BoundingBox Obstacle::GetBoundingBox() const
{
    const Vector3 h{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    return BoundingBox{{position.x - h.x, position.y - h.y, position.z - h.z},
                       {position.x + h.x, position.y + h.y, position.z + h.z}};
}

Obstacle MakeObstacle(std::int32_t request, float laneMinX, float laneMaxX, float z)
{
    const float laneWidth = laneMaxX - laneMinX;
    float width = laneWidth;
    float x = (laneMinX + laneMaxX) * 0.5f;

    // Walls and pits take a random width, then a random centre in steps of 0.1
    // that keeps them inside the lane. The number of rand() draws is part of
    // the row sequence, so it must not change.
    if (request == 0 || request == 2) {
        const float candidate = static_cast<float>(std::rand() % 30) * 0.1f + 3.0f;
        if (laneWidth < candidate)
            width = laneWidth;
        else
            width = candidate;
        const float lo = laneMinX + width * 0.5f;
        const float hi = laneMaxX - width * 0.5f;
        if (lo < hi) {
            const int r = std::rand();
            const int n = static_cast<int>((hi - lo) * 10.0f);
            x = static_cast<float>(r % (n + 1)) * 0.1f + lo;
        }
    }

    switch (request) {
    case 0: return {ObstacleKind::Wall, {x, 3.0f, z}, {width, 6.0f, 2.0f}};
    case 1: return {ObstacleKind::LowBarrier, {x, 0.75f, z}, {width, 1.5f, 2.0f}};
    case 2: return {ObstacleKind::Pit, {x, 0.0f, z}, {width, 0.1f, 4.0f}};
    default: {
        // The bar hangs with its underside at 1.6, so only a sliding head passes.
        const float height = 4.0f;
        return {ObstacleKind::OverheadBar, {x, 1.6f + height * 0.5f, z}, {width, height, 2.0f}};
    }
    }
}
