// An axis-aligned box with one texture stretched over each face, through rlgl.
#pragma once

#include "raylib.h"

void DrawTexturedCube(Texture2D texture, Vector3 position, float width, float height, float length, Color color);
