// Images in CPU memory (RGBA8 only) and the layer's random generator.
#include "internal.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// xoshiro128**: small, fast and ours, so the C library's random sequence stays
// the game's alone.
struct Generator {
    uint32_t state[4] = {0x9e3779b9u, 0x243f6a88u, 0xb7e15162u, 0x85a308d3u};
};

Generator generator;

uint32_t Rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

uint32_t NextRandom()
{
    uint32_t *s = generator.state;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

// A splitmix-style mixer spreads one seed over the state. Its finaliser is a
// bijection fed four distinct inputs, so at most one word is zero and the state
// is never the all-zero one that xoshiro cannot leave.
void Seed(uint64_t seed)
{
    uint32_t x = static_cast<uint32_t>(seed ^ (seed >> 32));
    for (uint32_t &word : generator.state) {
        x += 0x9e3779b9u;
        uint32_t z = x;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        word = z ^ (z >> 16);
    }
}

// Non-positive sizes give an empty image rather than a wrapped-around allocation.
Image AllocImage(int width, int height)
{
    Image image{nullptr, 0, 0, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    if (width <= 0 || height <= 0) {
        TraceLog(LOG_WARNING, "IMAGE: Invalid size %ix%i", width, height);
        return image;
    }
    image.data = std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!image.data) {
        TraceLog(LOG_WARNING, "IMAGE: Out of memory for %ix%i pixels", width, height);
        return image;
    }
    image.width = width;
    image.height = height;
    return image;
}

bool IsUsable(const Image &image)
{
    return image.data && image.width > 0 && image.height > 0 && image.format == PIXELFORMAT_UNCOMPRESSED_R8G8B8A8;
}

size_t PixelCount(const Image &image) { return static_cast<size_t>(image.width) * static_cast<size_t>(image.height); }

}   // namespace

// ---- Random values ----------------------------------------------------------------

void SetRandomSeed(unsigned int seed) { Seed(seed); }

int GetRandomValue(int min, int max)
{
    if (min > max) {
        const int t = min;
        min = max;
        max = t;
    }
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    // Scaling by multiplication avoids the low-bit bias of a plain modulo.
    const uint64_t offset = (static_cast<uint64_t>(NextRandom()) * range) >> 32;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

namespace rlp {

void SeedRandomFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    Seed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}   // namespace rlp

// ---- Generation ----------------------------------------------------------------------

Image GenImageColor(int width, int height, Color color)
{
    Image image = AllocImage(width, height);
    auto *pixels = static_cast<Color *>(image.data);
    if (pixels)
        for (size_t i = 0, n = PixelCount(image); i < n; i++) pixels[i] = color;
    return image;
}

Image GenImageWhiteNoise(int width, int height, float factor)
{
    Image image = AllocImage(width, height);
    auto *pixels = static_cast<Color *>(image.data);
    if (!pixels) return image;
    const int threshold = static_cast<int>(factor * 100);
    for (size_t i = 0, n = PixelCount(image); i < n; i++) pixels[i] = GetRandomValue(0, 99) < threshold ? WHITE : BLACK;
    return image;
}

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
    auto *seeds = static_cast<Point *>(std::malloc(sizeof(Point) * tilesX * tilesY));
    if (!seeds) {
        TraceLog(LOG_WARNING, "IMAGE: Out of memory for %ix%i cells", tilesX, tilesY);
        std::free(image.data);
        return Image{nullptr, 0, 0, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    }
    for (int ty = 0; ty < tilesY; ty++)
        for (int tx = 0; tx < tilesX; tx++) {
            const int y = GetRandomValue(0, tileSize - 1);
            const int x = GetRandomValue(0, tileSize - 1);
            seeds[ty * tilesX + tx] = {tx * tileSize + x, ty * tileSize + y};
        }

    const float scale = 256.0f / static_cast<float>(tileSize);
    for (int py = 0; py < height; py++) {
        const int tileY = py / tileSize < tilesY ? py / tileSize : tilesY - 1;
        for (int px = 0; px < width; px++) {
            const int tileX = px / tileSize < tilesX ? px / tileSize : tilesX - 1;
            float nearest = INFINITY;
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
    int64_t x1 = static_cast<int64_t>(posX) + width;
    int64_t y1 = static_cast<int64_t>(posY) + height;
    if (x1 > dst->width) x1 = dst->width;
    if (y1 > dst->height) y1 = dst->height;
    auto *pixels = static_cast<Color *>(dst->data);
    for (int64_t y = y0; y < y1; y++)
        for (int64_t x = x0; x < x1; x++) pixels[y * dst->width + x] = color;
}

Color *LoadImageColors(Image image)
{
    if (!IsUsable(image)) return nullptr;
    const size_t bytes = PixelCount(image) * sizeof(Color);
    auto *colors = static_cast<Color *>(std::malloc(bytes));
    if (colors) std::memcpy(colors, image.data, bytes);
    return colors;
}

void UnloadImageColors(Color *colors) { std::free(colors); }

void UnloadImage(Image image) { std::free(image.data); }
