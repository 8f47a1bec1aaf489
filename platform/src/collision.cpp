// Axis-aligned box overlap.
#include "internal.h"

// Boxes that only touch on a face, an edge or a corner count as colliding.
bool CheckCollisionBoxes(BoundingBox box1, BoundingBox box2)
{
    return box1.max.x >= box2.min.x && box1.min.x <= box2.max.x && box1.max.y >= box2.min.y &&
           box1.min.y <= box2.max.y && box1.max.z >= box2.min.z && box1.min.z <= box2.max.z;
}
