// The follow camera and the endless track; owns the textures' lifetime.
#pragma once

#include "raylib.h"

class Scene {
public:
    Camera3D camera{};

    Scene();   // sets the camera, generates the textures (the window must be open)
    ~Scene();   // releases the textures (the window must still be open)
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    void Begin3D() const;
    void End3D() const;
    void Follow(float distance);
    void DrawTrack(float distance) const;
};
