#include "obstacles/obstacle_field.h"

#include <cstdlib>

ObstacleField::ObstacleField()
{
    // Culling 20 behind and spawning under 150 ahead keeps at most six rows
    // (12 records) alive; a little headroom means a run never reallocates.
    obstacles.reserve(16);
    for (int i = 0; i < 5; i++) {
        SpawnRow(nextSpawnZ);
        nextSpawnZ += spawnSpacing;
    }
}

// The order of the rand() draws fixes every later row, so it must not change:
// row type, left request, right request, left placement, right offset, right placement.
void ObstacleField::SpawnRow(float z)
{
    if (std::rand() % 100 > 24) {
        const std::int32_t left = std::rand() % 4;
        const std::int32_t right = std::rand() % 4;
        obstacles.push_back(MakeObstacle(left, 0.1f, 10.0f, z));
        const float rightZ = (static_cast<float>(std::rand() % 10) - 5.0f) + z;
        obstacles.push_back(MakeObstacle(right, -10.0f, -0.1f, rightZ));
    } else {
        obstacles.push_back({ObstacleKind::CenterPit, {0.0f, 0.0f, z}, {7.0f, 0.1f, 8.0f}});
    }
}

void ObstacleField::Update(float distance)
{
    // Each obstacle goes by its own z, so a row's two halves may leave apart.
    const float behind = distance - 20.0f;
    std::erase_if(obstacles, [behind](const Obstacle &o) { return o.position.z < behind; });

    if (distance + 150.0f > nextSpawnZ) {
        SpawnRow(nextSpawnZ);
        nextSpawnZ += spawnSpacing;
    }
}

bool ObstacleField::IsOverPit(float x, float z) const
{
    for (const Obstacle &o : obstacles) {
        if (o.kind != ObstacleKind::Pit && o.kind != ObstacleKind::CenterPit) continue;
        const float w = o.size.x * 0.5f, d = o.size.z * 0.5f;
        if (o.position.x - w <= x && x <= o.position.x + w && o.position.z - d <= z && z <= o.position.z + d)
            return true;
    }
    return false;
}
