/*
 * Builds the obstacle and ground textures in code, with no image files. Each recipe paints an
 * Image in main memory, and Upload turns it into a GPU texture and frees the pixels. The results
 * live in global handles that the drawing code reads, filled by GenerateTextures and emptied by
 * UnloadTextures. Both of these need the window's graphics context, while the image recipes do
 * not.
 */
#include "scene/textures.h"

#include "scene/texture_images.h"

#include <initializer_list>

Texture2D groundTexture{};
Texture2D brickTexture{};
Texture2D concreteTexture{};
Texture2D pitTexture{};
Texture2D stripeTexture{};

namespace {

// Takes an int so that sums outside a byte saturate; a plain cast would turn -8 into 248.
unsigned char Clamp(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Shifts each base pixel by how far the pattern pixel sits from mid-grey,
// scaled down per channel; the result is opaque.
void AddPattern(Color *base, const Color *pattern, std::int32_t count, int divR, int divG, int divB)
{
    for (std::int32_t i = 0; i < count; i++) {
        base[i] = Color{Clamp(base[i].r + (pattern[i].r - 128) / divR), Clamp(base[i].g + (pattern[i].g - 128) / divG),
                        Clamp(base[i].b + (pattern[i].b - 128) / divB), 255};
    }
}

// A finished pixel array becomes the image that is uploaded; UnloadImage frees it.
Image WrapPixels(Color *pixels, std::int32_t size)
{
    // The pixels must come from LoadImageColors and belong to the image from here on, so the
    // recipes must not release them as well.
    return Image{pixels, size, size, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
}

Texture2D Upload(Image image)
{
    // The upload copies the pixels to the GPU, so the image is consumed here and the caller must
    // not use it again.
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

}   // namespace

Image MakeGroundImage(std::int32_t size)
{
    Image base = GenImageColor(size, size, Color{34, 139, 34, 255});
    Image noise = GenImageWhiteNoise(size, size, 0.3f);
    ImageColorTint(&noise, Color{0, 60, 0, 80});
    Color *p = LoadImageColors(base);
    Color *n = LoadImageColors(noise);
    // The tint caps the noise at 60 green and no red or blue, all below 128, so this step only
    // darkens: (34, 139, 34) becomes (2, 118, 18) under black noise and about (2, 128, 18) under
    // white.
    AddPattern(p, n, size * size, 4, 6, 8);
    // Darker bands every 32 rows break up the repetition along the track.
    for (std::int32_t y = 0; y < size; y++) {
        // The bit is set for rows 32 to 63, 96 to 127 and so on; those lose a tenth of their
        // green, 118 becoming 106.
        if ((y & 32) == 0) continue;
        for (std::int32_t x = 0; x < size; x++) {
            Color &c = p[y * size + x];
            c.g = static_cast<unsigned char>(c.g * 90 / 100);
        }
    }
    UnloadImage(base);
    UnloadImage(noise);
    UnloadImageColors(n);
    return WrapPixels(p, size);
}

Image MakeBrickImage(std::int32_t size)
{
    const Color mortar{60, 40, 20, 255};
    const Color palette[4] = {{178, 34, 34, 255}, {165, 42, 42, 255}, {160, 50, 30, 255}, {190, 60, 40, 255}};
    Image image = GenImageColor(size, size, Color{139, 69, 19, 255});
    // At size 256 a brick is 32 by 64, giving 4 courses of 8 columns. A size below 8 would make
    // brickWidth 0 and the division for columns invalid.
    const std::int32_t brickWidth = size / 8;
    const std::int32_t courseHeight = size / 4;
    const std::int32_t courses = size / courseHeight;
    const std::int32_t columns = size / brickWidth;
    for (std::int32_t r = 0; r < courses; r++) {
        const std::int32_t offset = (r % 2 == 1) ? brickWidth / 2 : 0;
        const std::int32_t y = r * courseHeight;
        // Column -1 fills the partial brick that the offset leaves at the left edge.
        for (std::int32_t c = -1; c <= columns; c++) {
            // % keeps the sign of a negative operand, so column -1 needs the extra + 4 to stay
            // inside the palette: in course 0, -7 % 4 is -3, which becomes 1.
            const std::int32_t shade = ((7 * c + 3 * r) % 4 + 4) % 4;
            // The inset leaves a one-pixel border, so a 32 by 64 brick paints 30 by 62. Mortar
            // later covers the left and top borders; the right and bottom ones keep the base
            // brown.
            ImageDrawRectangle(&image, offset + c * brickWidth + 1, y + 1, brickWidth - 2, courseHeight - 2,
                               palette[shade]);
        }
        ImageDrawRectangle(&image, 0, y, size, 1, mortar);
    }
    for (std::int32_t r = 0; r < courses; r++) {
        const std::int32_t offset = (r % 2 == 1) ? brickWidth / 2 : 0;
        const std::int32_t y = r * courseHeight;
        for (std::int32_t k = 0; k <= columns + 1; k++) {
            ImageDrawRectangle(&image, offset + k * brickWidth, y, 1, courseHeight, mortar);
        }
    }
    return image;
}

Image MakeConcreteImage(std::int32_t size)
{
    Image base = GenImageColor(size, size, Color{140, 140, 130, 255});
    Image cells = GenImageCellular(size, size, size / 8);
    ImageColorTint(&cells, Color{80, 80, 70, 120});
    Color *p = LoadImageColors(base);
    Color *c = LoadImageColors(cells);
    // Cell greys are tinted to 80 at most, so this too only darkens. The tint's alpha has no
    // effect, as AddPattern ignores it.
    AddPattern(p, c, size * size, 3, 3, 3);
    UnloadImage(base);
    UnloadImage(cells);
    UnloadImageColors(c);
    Image image = WrapPixels(p, size);
    const Color joint{90, 85, 80, 255};
    // Joints fall at 0, 64, 128 and 192 for size 256. The step must not reach 0, or the loop would
    // never end.
    for (std::int32_t at = 0; at < size; at += size / 4) {
        ImageDrawRectangle(&image, 0, at, size, 2, joint);
        ImageDrawRectangle(&image, at, 0, 2, size, joint);
    }
    return image;
}

Color PitColor(unsigned char grey)
{
    const float v = grey / 255.0f;
    float r, g = 0.0f, b = 0.0f;
    // The three segments meet at their ends: red reaches 60 at 0.3, then 255 with green 40 at 0.7,
    // and the last ends at (255, 200, 30). Grey 128 gives v = 0.502 and t = 0.505, hence (158, 20,
    // 0).
    if (v < 0.3f) {
        r = v * 200.0f;
    } else if (v < 0.7f) {
        const float t = (v - 0.3f) / 0.4f;
        r = t * 195.0f + 60.0f;
        g = t * 40.0f;
    } else {
        const float t = (v - 0.7f) / 0.3f;
        r = 255.0f;
        g = t * 160.0f + 40.0f;
        b = t * 30.0f;
    }
    // Casting to a byte truncates toward zero.
    return Color{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b), 255};
}

Image MakePitImage(std::int32_t size)
{
    Image cells = GenImageCellular(size, size, size / 6);
    Color *p = LoadImageColors(cells);
    // Red stands for the grey level, since the cell image has equal channels.
    for (std::int32_t i = 0; i < size * size; i++) p[i] = PitColor(p[i].r);
    UnloadImage(cells);
    return WrapPixels(p, size);
}

Image MakeStripeImage()
{
    const std::int32_t size = 256;
    Image base = GenImageColor(size, size, Color{100, 20, 140, 255});
    Color *p = LoadImageColors(base);
    for (std::int32_t y = 0; y < size; y++) {
        for (std::int32_t x = 0; x < size; x++) {
            // x + y is constant along a diagonal, so sums 0 to 31 turn yellow, 32 to 63 stay
            // purple, and the pattern repeats every 64.
            if ((x + y) % 64 < 32) p[y * size + x] = Color{255, 200, 0, 255};
        }
    }
    UnloadImage(base);
    return WrapPixels(p, size);
}

Texture2D MakeGroundTexture(std::int32_t size) { return Upload(MakeGroundImage(size)); }
Texture2D MakeBrickTexture(std::int32_t size) { return Upload(MakeBrickImage(size)); }
Texture2D MakeConcreteTexture(std::int32_t size) { return Upload(MakeConcreteImage(size)); }
Texture2D MakePitTexture(std::int32_t size) { return Upload(MakePitImage(size)); }

void GenerateTextures()
{
    // The old handles are overwritten without being released, so a repeat call must come after
    // UnloadTextures.
    groundTexture = MakeGroundTexture(256);
    brickTexture = MakeBrickTexture(256);
    concreteTexture = MakeConcreteTexture(256);
    pitTexture = MakePitTexture(256);
    stripeTexture = Upload(MakeStripeImage());
}

void UnloadTextures()
{
    // Emptied as well as released, so a late draw falls back to the default
    // texture instead of an id the GL may already have handed out again.
    for (Texture2D *texture : {&groundTexture, &brickTexture, &concreteTexture, &pitTexture, &stripeTexture}) {
        UnloadTexture(*texture);
        *texture = Texture2D{};
    }
}
