#include "crawler/crawler.h"

namespace {

Vector3 ToWorld(Vector3 p, float distance) { return {p.x, p.y, p.z + distance}; }

BoundingBox ToWorld(BoundingBox box, float distance)
{
    box.min.z += distance;
    box.max.z += distance;
    return box;
}

}   // namespace

void Crawler::Draw(float distance) const
{
    // A sliding head shrinks and changes colour but keeps its centre.
    DrawSphere(ToWorld(leftHead.position, distance), leftHead.isSliding ? leftHead.radius * 0.5f : leftHead.radius,
               leftHead.isSliding ? VIOLET : BLUE);
    DrawSphere(ToWorld(rightHead.position, distance), rightHead.isSliding ? rightHead.radius * 0.5f : rightHead.radius,
               rightHead.isSliding ? ORANGE : RED);

    for (std::int32_t i = 0; i < pointCount - 1; i++) {
        DrawLine3D(ToWorld(points[i], distance), ToWorld(points[i + 1], distance), BLACK);
        DrawSphere(ToWorld(points[i], distance), 0.3f, GRAY);
    }
    DrawSphere(ToWorld(points[pointCount - 1], distance), 0.3f, GRAY);

    // The hit boxes are always shown, exactly as the collision test sees them.
    DrawBoundingBox(ToWorld(leftHead.GetBoundingBox(), distance), MAROON);
    DrawBoundingBox(ToWorld(rightHead.GetBoundingBox(), distance), DARKBLUE);
}
