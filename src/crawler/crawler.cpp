#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include <cmath>

Crawler::Crawler()
{
    leftHead.position = {2.0f, 1.0f, 0.0f};
    rightHead.position = {-2.0f, 1.0f, 0.0f};

    // Both arrays get their final size here; an update never allocates.
    points.reserve(pointCount);
    previousPoints.reserve(pointCount);
    const Vector3 a = leftHead.position, b = rightHead.position;
    for (std::int32_t i = 0; i < pointCount; i++) {
        const float t = static_cast<float>(i) / static_cast<float>(pointCount - 1);
        const Vector3 p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        points.push_back(p);
        previousPoints.push_back(p);
    }
}

void Crawler::Update(float dt, float distance, const ObstacleField &field)
{
    UpdateHead(leftHead, IsKeyDown(KEY_A), IsKeyDown(KEY_D), IsKeyPressed(KEY_W), IsKeyDown(KEY_S), 0.1f, 10.0f, dt);
    UpdateHead(rightHead, IsKeyDown(KEY_LEFT), IsKeyDown(KEY_RIGHT), IsKeyPressed(KEY_UP), IsKeyDown(KEY_DOWN), -10.0f,
               -0.1f, dt);

    const std::int32_t last = pointCount - 1;

    // Damped Verlet step: the implied velocity loses 2% per update whatever dt is.
    for (std::int32_t i = 1; i < last; i++) {
        const Vector3 old = points[i], prev = previousPoints[i];
        Vector3 &p = points[i];
        p.x = old.x + (old.x - prev.x) * 0.98f;
        p.y = old.y + (old.y - prev.y) * 0.98f;
        p.z = old.z + (old.z - prev.z) * 0.98f;
        p.y += gravity * 0.5f * dt * dt;
        previousPoints[i] = old;
    }

    const float floorY = groundHeight * 0.5f;
    for (int pass = 0; pass < 10; pass++) {
        points[0] = leftHead.position;
        points[last] = rightHead.position;

        for (std::int32_t j = 0; j < last; j++) {
            Vector3 &p = points[j];
            Vector3 &q = points[j + 1];
            const Vector3 d{p.x - q.x, p.y - q.y, p.z - q.z};
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // Coinciding points have no direction to push along; leave them for the next pass.
            if (len == 0.0f) continue;
            const float w = (len - linkLength) / len * 0.5f;
            if (j > 0) {
                p.x -= w * d.x;
                p.y -= w * d.y;
                p.z -= w * d.z;
            }
            if (j + 1 < last) {
                q.x += w * d.x;
                q.y += w * d.y;
                q.z += w * d.z;
            }
        }

        // The chain's local z is 0, so the distance alone is a point's world z.
        for (std::int32_t i = 1; i < last; i++) {
            if (points[i].y < floorY && !field.IsOverPit(points[i].x, distance)) points[i].y = floorY;
        }
    }
}
