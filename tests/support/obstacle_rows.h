// Obstacle fields as tests need them: emptied for rows a test lays itself,
// and compared row by row.
#pragma once

#include "obstacles/obstacle_field.h"

#include <algorithm>
#include <vector>

namespace test {

// No rows now and none spawned later.
inline void ClearField(ObstacleField &field)
{
    field.obstacles.clear();
    field.nextSpawnZ = 1.0e9f;
}

struct EmptyField : ObstacleField {
    EmptyField() { ClearField(*this); }
};

inline bool SameRows(const std::vector<Obstacle> &a, const std::vector<Obstacle> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Obstacle &x, const Obstacle &y) {
        return x.kind == y.kind && x.position.x == y.position.x && x.position.y == y.position.y &&
               x.position.z == y.position.z && x.size.x == y.size.x && x.size.y == y.size.y && x.size.z == y.size.z;
    });
}

}   // namespace test
