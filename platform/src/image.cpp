// Images in CPU memory (RGBA8 only).
#include "internal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Non-positive sizes give an empty image rather than a wrapped-around allocation.
Image AllocImage(int width, int height)
{
    // Starts out empty and takes its size only once malloc has succeeded, so an image with a
    // non-zero size from here has pixels behind it.
    Image image{nullptr, 0, 0, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    if (width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "IMAGE: Invalid size %ix%i", width, height);
        return image;
    }
    // The memory is uninitialised, so each generator has to write every pixel before returning.
    image.data = std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!image.data) {
        TraceLog(LOG_WARNING, "IMAGE: Out of memory for %ix%i pixels", width, height);
        return image;
    }
    image.width = width;
    image.height = height;
    return image;
}

// Guards the functions that go on to treat the data as an array of Color, four bytes a pixel.
bool IsUsable(const Image &image)
{
    return image.data && image.width > 0 && image.height > 0 && image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
}

// Widened before multiplying: 70000x70000 is 4.9 billion pixels, more than an int holds.
size_t PixelCount(const Image &image) { return static_cast<size_t>(image.width) * static_cast<size_t>(image.height); }

}   // namespace

// ---- Generation ----------------------------------------------------------------------

Image GenImageColor(int width, int height, Color color)
{
    // A failed allocation leaves the data null; the fill is skipped and the empty image goes back
    // to the caller.
    Image image = AllocImage(width, height);
    auto *pixels = static_cast<Color *>(image.data);
    if (pixels)
        for (size_t i = 0, n = PixelCount(image); i < n; i++) pixels[i] = color;
    return image;
}

// Decides each pixel by its own draw, `factor` being the share of white. 0.5 gives a threshold of
// 50, so draws 0 to 49 turn white and 50 to 99 black; 0 or less is all black, 1 or more all white.
Image GenImageWhiteNoise(int width, int height, float factor)
{
    Image image = AllocImage(width, height);
    auto *pixels = static_cast<Color *>(image.data);
    if (!pixels) return image;
    const int threshold = static_cast<int>(factor * 100);
    for (size_t i = 0, n = PixelCount(image); i < n; i++) pixels[i] = GetRandomValue(0, 99) < threshold ? WHITE : BLACK;
    return image;
}

// Scatters one random seed point in each whole tile, then shades every pixel by its distance to
// the nearest seed: black on the seed, white from about a tile away.
Image GenImageCellular(int width, int height, int tileSize)
{
    Image image = AllocImage(width, height);
    auto *pixels = static_cast<Color *>(image.data);
    if (!pixels) return image;

    // Without a whole tile there is no seed and every pixel is as far as can be.
    const int tilesX = tileSize > 0 ? width / tileSize : 0;
    const int tilesY = tileSize > 0 ? height / tileSize : 0;
    if (tilesX == 0 || tilesY == 0) {
        for (size_t i = 0, n = PixelCount(image); i < n; i++) pixels[i] = WHITE;
        return image;
    }

    struct Point {
        int x, y;
    };
    // sizeof comes first, so the whole product is computed in size_t.
    auto *seeds = static_cast<Point *>(std::malloc(sizeof(Point) * tilesX * tilesY));
    if (!seeds) {
        TraceLog(LOG_WARNING, "IMAGE: Out of memory for %ix%i cells", tilesX, tilesY);
        // The pixels are still unwritten here, so they are freed and an empty image is returned
        // instead.
        std::free(image.data);
        return Image{nullptr, 0, 0, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    }
    for (int ty = 0; ty < tilesY; ty++)
        for (int tx = 0; tx < tilesX; tx++) {
            // The order of the draws, y before x and row by row, decides which picture a given
            // random seed produces.
            const int y = GetRandomValue(0, tileSize - 1);
            const int x = GetRandomValue(0, tileSize - 1);
            seeds[ty * tilesX + tx] = {tx * tileSize + x, ty * tileSize + y};
        }

    // With 32-pixel tiles the scale is 8: a pixel 10 away from its seed gets level 80, one 32 away
    // reaches 256 and is capped.
    const float scale = 256.0f / static_cast<float>(tileSize);
    for (int py = 0; py < height; py++) {
        // Pixels past the last whole tile count as part of it: at width 100 and tile size 32 there
        // are 3 tiles, and columns 96 to 99 use tile 2.
        const int tileY = py / tileSize < tilesY ? py / tileSize : tilesY - 1;
        for (int px = 0; px < width; px++) {
            const int tileX = px / tileSize < tilesX ? px / tileSize : tilesX - 1;
            float nearest = INFINITY;
            // Nine tiles are enough: a seed beyond them is more than a tile size away, which is
            // white anyway.
            for (int ny = tileY - 1; ny <= tileY + 1; ny++) {
                if (ny < 0 || ny >= tilesY) continue;
                for (int nx = tileX - 1; nx <= tileX + 1; nx++) {
                    if (nx < 0 || nx >= tilesX) continue;
                    const Point s = seeds[ny * tilesX + nx];
                    const float dx = static_cast<float>(px - s.x);
                    const float dy = static_cast<float>(py - s.y);
                    const float d = std::sqrt(dx * dx + dy * dy);
                    if (d < nearest) nearest = d;
                }
            }
            const float grey = nearest * scale;
            // Capped before the cast, since converting a float too large for the type is
            // undefined.
            const unsigned char level = grey >= 255.0f ? 255 : static_cast<unsigned char>(grey);
            pixels[static_cast<size_t>(py) * width + px] = {level, level, level, 255};
        }
    }
    std::free(seeds);
    return image;
}

// ---- Editing ------------------------------------------------------------------------------

void ImageColorTint(Image *image, Color color)
{
    if (!image || !IsUsable(*image)) return;
    const float r = color.r / 255.0f, g = color.g / 255.0f, b = color.b / 255.0f, a = color.a / 255.0f;
    auto *pixels = static_cast<Color *>(image->data);
    // Each channel, alpha included, is multiplied as a fraction and truncated: 200 tinted by 128
    // becomes 100.
    for (size_t i = 0, n = PixelCount(*image); i < n; i++) {
        Color &p = pixels[i];
        p.r = static_cast<unsigned char>((p.r / 255.0f * r) * 255.0f);
        p.g = static_cast<unsigned char>((p.g / 255.0f * g) * 255.0f);
        p.b = static_cast<unsigned char>((p.b / 255.0f * b) * 255.0f);
        p.a = static_cast<unsigned char>((p.a / 255.0f * a) * 255.0f);
    }
}

void ImageDrawRectangle(Image *dst, int posX, int posY, int width, int height, Color color)
{
    if (!dst || !IsUsable(*dst) || width <= 0 || height <= 0) return;
    // 64-bit edges: a rectangle far off the image must not overflow into it.
    const int64_t x0 = posX < 0 ? 0 : posX;
    const int64_t y0 = posY < 0 ? 0 : posY;
    // The end edges are exclusive. posX -5 with width 20 covers columns 0 to 14; a rectangle
    // wholly outside leaves its start at or past its end, so the loops do nothing.
    int64_t x1 = static_cast<int64_t>(posX) + width;
    int64_t y1 = static_cast<int64_t>(posY) + height;
    if (x1 > dst->width) x1 = dst->width;
    if (y1 > dst->height) y1 = dst->height;
    auto *pixels = static_cast<Color *>(dst->data);
    // Pixels are replaced, alpha and all, not blended.
    for (int64_t y = y0; y < y1; y++)
        for (int64_t x = x0; x < x1; x++) pixels[y * dst->width + x] = color;
}

// Returns a separate copy that the caller releases with UnloadImageColors; nullptr for an unusable
// image or when memory runs out.
Color *LoadImageColors(Image image)
{
    if (!IsUsable(image)) return nullptr;
    const size_t bytes = PixelCount(image) * sizeof(Color);
    auto *colors = static_cast<Color *>(std::malloc(bytes));
    if (colors) std::memcpy(colors, image.data, bytes);
    return colors;
}

void UnloadImageColors(Color *colors) { std::free(colors); }

// The image arrives by value, so the caller's copy keeps its old pointer and must not be used or
// unloaded again.
void UnloadImage(Image image) { std::free(image.data); }
