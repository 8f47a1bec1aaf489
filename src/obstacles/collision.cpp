#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

namespace {

BoundingBox InWorld(BoundingBox box, float distance)
{
    box.min.z += distance;
    box.max.z += distance;
    return box;
}

// A Pit counts only while the head rests at its standing height; a CenterPit,
// like every other kind, counts whenever the boxes touch.
bool Hits(const Head &head, const BoundingBox &headBox, const Obstacle &o, const BoundingBox &box)
{
    return CheckCollisionBoxes(headBox, box) && (o.kind != ObstacleKind::Pit || head.position.y <= 1.0f);
}

}   // namespace

bool Crawler::CheckCollision(const ObstacleField &field, float distance) const
{
    const BoundingBox left = InWorld(leftHead.GetBoundingBox(), distance);
    const BoundingBox right = InWorld(rightHead.GetBoundingBox(), distance);
    for (const Obstacle &o : field.obstacles) {
        const BoundingBox box = o.GetBoundingBox();
        if (Hits(leftHead, left, o, box)) return true;
        if (Hits(rightHead, right, o, box)) return true;
    }
    return false;
}
