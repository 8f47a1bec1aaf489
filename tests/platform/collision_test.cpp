// Box overlap: touching counts, on every axis.
#include "raylib.h"

#include <gtest/gtest.h>

namespace {

// Tests CheckCollisionBoxes against one unit cube: a table pairs other boxes with the expected
// answer, and a loop asks in both argument orders. Box takes the minimum corner and then the
// maximum corner and does not sort them; equal values on an axis make a flat box.
BoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) { return {{x0, y0, z0}, {x1, y1, z1}}; }

}   // namespace

TEST(CheckCollisionBoxes, OverlapTouchAndSeparation)
{
    const BoundingBox unit = Box(0, 0, 0, 1, 1, 1);
    struct Case {
        const char *name;
        BoundingBox other;
        bool hit;
    };
    // Touching cases use 0 and 1, which floats hold exactly, so equality is really tested. Every
    // miss has a gap on one axis only, so a check that skipped that axis would report a hit.
    const Case cases[] = {
        {"same box", unit, true},
        {"overlapping corner", Box(0.5f, 0.5f, 0.5f, 2, 2, 2), true},
        {"inside", Box(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f), true},
        {"enclosing", Box(-1, -1, -1, 2, 2, 2), true},
        {"crossing slab", Box(-5, 0.4f, -5, 5, 0.6f, 5), true},
        {"face at +x", Box(1, 0, 0, 2, 1, 1), true},
        {"face at -y", Box(0, -1, 0, 1, 0, 1), true},
        {"face at +z", Box(0, 0, 1, 1, 1, 2), true},
        {"edge along z", Box(1, 1, 0, 2, 2, 1), true},
        {"edge along x", Box(0, -1, -1, 1, 0, 0), true},
        {"corner", Box(1, 1, 1, 2, 2, 2), true},
        {"opposite corner", Box(-1, -1, -1, 0, 0, 0), true},
        {"flat box on a face", Box(0.2f, 1, 0.2f, 0.8f, 1, 0.8f), true},
        {"apart on +x", Box(1.01f, 0, 0, 2, 1, 1), false},
        {"apart on -x", Box(-2, 0, 0, -0.01f, 1, 1), false},
        {"apart on +y", Box(0, 1.01f, 0, 1, 2, 1), false},
        {"apart on -y", Box(0, -2, 0, 1, -0.01f, 1), false},
        {"apart on +z", Box(0, 0, 1.01f, 1, 1, 2), false},
        {"apart on -z", Box(0, 0, -2, 1, 1, -0.01f), false},
        {"overlap on x and y, apart on z", Box(0.5f, 0.5f, 3, 2, 2, 4), false},
        {"touching edge, apart on z", Box(1, 1, 1.5f, 2, 2, 2), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CheckCollisionBoxes(unit, c.other), c.hit) << c.name;
        // Catches a comparison that is strict on one side and not on the other.
        EXPECT_EQ(CheckCollisionBoxes(c.other, unit), c.hit) << c.name << " (swapped)";
    }
}
