// The five textures, generated in memory at start-up.
#pragma once

#include "raylib.h"

#include <cstdint>

extern Texture2D groundTexture;
extern Texture2D brickTexture;
extern Texture2D concreteTexture;
extern Texture2D pitTexture;
extern Texture2D stripeTexture;

void GenerateTextures();   // needs the open window
void UnloadTextures();   // before the window closes

Texture2D MakeGroundTexture(std::int32_t size);
Texture2D MakeBrickTexture(std::int32_t size);
Texture2D MakeConcreteTexture(std::int32_t size);
Texture2D MakePitTexture(std::int32_t size);
