// The texture recipes at image level: the textures upload these, and tests
// check their pixels without reading GPU memory back.
#pragma once

#include "raylib.h"

#include <cstdint>

Image MakeGroundImage(std::int32_t size);
Image MakeBrickImage(std::int32_t size);
Image MakeConcreteImage(std::int32_t size);
Image MakePitImage(std::int32_t size);
Image MakeStripeImage();

// The pit's black-red-yellow ramp for one cell grey level.
Color PitColor(unsigned char grey);
