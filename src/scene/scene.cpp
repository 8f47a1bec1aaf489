#include "scene/scene.h"

#include "scene/textured_cube.h"
#include "scene/textures.h"

#include <cstdint>

Scene::Scene()
{
    camera.position = Vector3{0.0f, 10.0f, -15.0f};
    camera.target = Vector3{0.0f, 0.0f, 0.0f};
    camera.up = Vector3{0.0f, 1.0f, 0.0f};
    camera.fovy = 60.0f;
    camera.projection = CAMERA_PERSPECTIVE;
    GenerateTextures();
}

Scene::~Scene() { UnloadTextures(); }

void Scene::Begin3D() const { BeginMode3D(camera); }

void Scene::End3D() const { EndMode3D(); }

void Scene::Follow(float distance)
{
    camera.position.z = distance - 15.0f;
    camera.target.z = distance + 10.0f;
}

void Scene::DrawTrack(float distance) const
{
    // Tiles snap to multiples of their length, so the set jumps one whole tile
    // at a time and, the tiles being identical, the track looks continuous.
    const float base = static_cast<float>(static_cast<std::int32_t>(distance) / 40 * 40);
    for (std::int32_t i = -1; i <= 3; i++) {
        DrawTexturedCube(groundTexture, Vector3{0.0f, -0.5f, i * 40.0f + base}, 40.0f, 1.0f, 40.0f, WHITE);
    }
    // Markings after all tiles, so they blend over the grass.
    const Color edge{255, 255, 255, 180};
    const Color dash{255, 255, 0, 140};
    for (std::int32_t i = -1; i <= 3; i++) {
        const float zc = i * 40.0f + base;
        DrawCube(Vector3{10.5f, 0.01f, zc}, 0.3f, 0.05f, 40.0f, edge);
        DrawCube(Vector3{-10.5f, 0.01f, zc}, 0.3f, 0.05f, 40.0f, edge);
        for (std::int32_t c = -20; c < 20; c += 4) {
            DrawCube(Vector3{0.0f, 0.01f, zc + static_cast<float>(c)}, 0.15f, 0.05f, 2.0f, dash);
        }
    }
}
