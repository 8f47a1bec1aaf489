/*
 * Draws the live obstacles in world coordinates, each as a textured box under a wire outline.
 * LookOf maps the kind to a look, and Draw applies it without touching the stored size that the
 * hit box uses. The textures are shared globals, so GenerateTextures must run first, and the calls
 * belong between Begin3D and End3D.
 */
#include "obstacles/obstacle_field.h"

#include "scene/textured_cube.h"
#include "scene/textures.h"

namespace {

struct KindLook {
    const Texture2D *texture;
    float extraHeight;   // pits are drawn as a slab taller than their hit box
    Color wire;
};

KindLook LookOf(ObstacleKind kind)
{
    switch (kind) {
    case ObstacleKind::Wall: return {&brickTexture, 0.0f, {80, 20, 10, 255}};
    case ObstacleKind::LowBarrier: return {&concreteTexture, 0.0f, {80, 80, 70, 255}};
    case ObstacleKind::Pit:
    case ObstacleKind::CenterPit: return {&pitTexture, 0.3f, {40, 0, 0, 255}};
    case ObstacleKind::OverheadBar: break;
    }
    return {&stripeTexture, 0.0f, MAGENTA};
}

}   // namespace

void ObstacleField::Draw() const
{
    for (const Obstacle &o : obstacles) {
        const KindLook look = LookOf(o.kind);
        // A pit is 0.1 + 0.3 = 0.4 high here; centred on y = 0, its top shows at 0.2, above the
        // track surface at 0.
        const float height = o.size.y + look.extraHeight;
        DrawTexturedCube(*look.texture, o.position, o.size.x, height, o.size.z, WHITE);
        DrawCubeWires(o.position, o.size.x, height, o.size.z, look.wire);

        if (o.kind == ObstacleKind::OverheadBar) {
            // Two yellow lines mark the underside the sliding head must clear.
            const float bottom = o.position.y - o.size.y * 0.5f;
            const float x0 = o.position.x - o.size.x * 0.5f, x1 = o.position.x + o.size.x * 0.5f;
            DrawLine3D({x0, bottom, o.position.z}, {x1, bottom, o.position.z}, YELLOW);
            DrawLine3D({x0, bottom + 0.05f, o.position.z}, {x1, bottom + 0.05f, o.position.z}, YELLOW);
        }
    }
}
