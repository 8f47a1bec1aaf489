// The live obstacles: rows laid ahead of the crawler, dropped behind it.
#pragma once

#include "obstacles/obstacle.h"

#include <vector>

class ObstacleField {
public:
    std::vector<Obstacle> obstacles;   // spawn order; left lane before right in a row
    float nextSpawnZ = 20.0f;
    float spawnSpacing = 30.0f;

    ObstacleField();   // lays the first five rows, drawing from rand()
    ObstacleField(const ObstacleField &) = delete;
    ObstacleField &operator=(const ObstacleField &) = delete;

    void SpawnRow(float z);
    void Update(float distance);
    bool IsOverPit(float x, float z) const;
    void Draw() const;
};
