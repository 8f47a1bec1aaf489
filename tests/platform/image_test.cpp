// Image generation and editing and PNG export: plain CPU work, no window needed.
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Exercises image generation, editing and PNG export on CPU buffers, comparing pixels with values
// computed separately. Random images are checked by seeding the generator and replaying the same
// GetRandomValue sequence; its state is shared, so seeding and draws must keep their order.
// ReplaySeeds, Distance and GreyFor together predict cellular noise, and PixelAt reads back the
// pixels.
const auto Same = test::SameColor;

// Assumes RGBA8 data in tightly packed rows, and does no bounds or null checks.
Color PixelAt(const Image &image, int x, int y) { return static_cast<const Color *>(image.data)[y * image.width + x]; }

struct Seed {
    int x, y;
};

// The seed points GenImageCellular places, replayed from the same generator state:
// one per whole tile, row by row, y drawn before x.
std::vector<Seed> ReplaySeeds(unsigned int rngSeed, int width, int height, int tileSize)
{
    // Resets the shared generator and leaves it advanced, so a caller must seed again before
    // generating the image to compare.
    SetRandomSeed(rngSeed);
    std::vector<Seed> seeds;
    for (int ty = 0; ty < height / tileSize; ty++)
        for (int tx = 0; tx < width / tileSize; tx++) {
            const int y = GetRandomValue(0, tileSize - 1);
            const int x = GetRandomValue(0, tileSize - 1);
            // Tile (tx, ty) ends up at index ty * (width / tileSize) + tx. A tile larger than the
            // image gives an empty list.
            seeds.push_back({tx * tileSize + x, ty * tileSize + y});
        }
    return seeds;
}

// One tile of distance spans the grey range: with 16-pixel tiles, distance 8 gives 128 and
// distance 16 gives 256, capped at 255. Grey does not fall as distance grows, so bounds on
// distance carry over to grey.
int GreyFor(float distance, int tileSize)
{
    const float grey = distance * (256.0f / tileSize);
    return grey >= 255.0f ? 255 : static_cast<int>(grey);
}

// Measured between whole pixel coordinates, so a seed's own pixel is at exactly 0.
float Distance(int x, int y, Seed s) { return std::hypot(float(x - s.x), float(y - s.y)); }

}   // namespace

// ---- Generation ----------------------------------------------------------------------

TEST(GenImageColor, FillsEveryPixelAsRgba8)
{
    const Color c{12, 34, 56, 78};
    // Four different channel values and unequal sides expose swapped channels or dimensions.
    Image image = GenImageColor(7, 5, c);
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 5);
    EXPECT_EQ(image.mipmaps, 1);
    EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 7; x++) EXPECT_TRUE(Same(PixelAt(image, x, y), c)) << x << "," << y;
    UnloadImage(image);
}

TEST(GenImageColor, NonPositiveSizeGivesAnEmptyImage)
{
    const int sizes[][2] = {{0, 5}, {5, 0}, {-1, 4}, {4, -3}};
    for (const auto &s : sizes) {
        Image image = GenImageColor(s[0], s[1], RED);
        EXPECT_EQ(image.data, nullptr) << s[0] << "x" << s[1];
        EXPECT_EQ(image.width * image.height, 0);
        UnloadImage(image);
    }
}

TEST(GenImageWhiteNoise, FollowsTheGeneratorPixelByPixel)
{
    const int w = 37, h = 11;
    SetRandomSeed(2024);
    Image image = GenImageWhiteNoise(w, h, 0.3f);
    ASSERT_NE(image.data, nullptr);
    // Back to the same state, so the draws below repeat the generator's, one per pixel in row
    // order.
    SetRandomSeed(2024);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // A factor of 0.3 makes 30 of the 100 possible draws white.
            const Color expected = GetRandomValue(0, 99) < 30 ? WHITE : BLACK;
            ASSERT_TRUE(Same(PixelAt(image, x, y), expected)) << x << "," << y;
        }
    UnloadImage(image);
}

TEST(GenImageWhiteNoise, IsRepeatableAndWhiteAboutAsOftenAsTheFactor)
{
    const float factors[] = {0.0f, 0.1f, 0.3f, 0.5f, 0.9f, 1.0f};
    for (float factor : factors) {
        SetRandomSeed(7);
        Image first = GenImageWhiteNoise(256, 256, factor);
        SetRandomSeed(7);
        Image second = GenImageWhiteNoise(256, 256, factor);
        ASSERT_NE(first.data, nullptr);
        EXPECT_EQ(0, std::memcmp(first.data, second.data, 256 * 256 * 4)) << factor;
        int white = 0;
        for (int i = 0; i < 256 * 256; i++) {
            const Color p = static_cast<const Color *>(first.data)[i];
            ASSERT_TRUE(Same(p, WHITE) || Same(p, BLACK));
            white += Same(p, WHITE);
        }
        // The tolerance is about five standard deviations at factor 0.5 over 65536 pixels, and the
        // fixed seed makes the outcome repeatable.
        EXPECT_NEAR(white / 65536.0, factor, 0.01) << factor;
        UnloadImage(first);
        UnloadImage(second);
    }
}

TEST(GenImageCellular, ZeroAtEverySeedAndBoundedByOwnAndGlobalNearestSeed)
{
    struct Case {
        int width, height, tile;
    };
    // 256 / 42 leaves a strip of partial tiles on the right and at the bottom.
    const Case cases[] = {{64, 64, 16}, {256, 256, 42}, {50, 30, 8}, {256, 256, 32}};
    for (const Case &c : cases) {
        const std::vector<Seed> seeds = ReplaySeeds(555, c.width, c.height, c.tile);
        SetRandomSeed(555);
        Image image = GenImageCellular(c.width, c.height, c.tile);
        ASSERT_NE(image.data, nullptr);
        const int tilesX = c.width / c.tile, tilesY = c.height / c.tile;
        for (const Seed &s : seeds) EXPECT_EQ(PixelAt(image, s.x, s.y).r, 0) << s.x << "," << s.y;
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const Color p = PixelAt(image, x, y);
                ASSERT_TRUE(p.r == p.g && p.g == p.b && p.a == 255) << x << "," << y;
                float nearest = INFINITY;
                for (const Seed &s : seeds) nearest = std::min(nearest, Distance(x, y, s));
                // Pixels in the leftover strip belong to the last whole tile: 256 / 42 gives 6
                // tiles covering 252 pixels, and x = 255 gives tile 6, clamped to 5.
                const int tx = std::min(x / c.tile, tilesX - 1), ty = std::min(y / c.tile, tilesY - 1);
                const float own = Distance(x, y, seeds[ty * tilesX + tx]);
                // The grey may not be below that of the nearest seed overall, nor above that of
                // the seed in the pixel's own tile. A search limited to nearby tiles may land
                // between the two.
                ASSERT_GE(p.r, GreyFor(nearest, c.tile)) << x << "," << y;
                ASSERT_LE(p.r, GreyFor(own, c.tile)) << x << "," << y;
            }
        UnloadImage(image);
    }
}

TEST(GenImageCellular, OneTileGrowsWithDistanceAndCapsAt255)
{
    // A generator seed whose point lands near the top-left corner, so the far
    // corner lies more than a tile away and must hit the cap.
    const int tile = 24;
    unsigned int rngSeed = 1;
    Seed point = ReplaySeeds(rngSeed, tile, tile, tile)[0];
    while (point.x > 5 || point.y > 5) {
        // Ends the search if no suitable seed turns up.
        ASSERT_LT(rngSeed, 10000u);
        point = ReplaySeeds(++rngSeed, tile, tile, tile)[0];
    }
    SetRandomSeed(rngSeed);
    Image image = GenImageCellular(tile, tile, tile);
    ASSERT_NE(image.data, nullptr);
    for (int y = 0; y < tile; y++)
        for (int x = 0; x < tile; x++)
            ASSERT_EQ(PixelAt(image, x, y).r, GreyFor(Distance(x, y, point), tile)) << x << "," << y;
    EXPECT_EQ(PixelAt(image, point.x, point.y).r, 0);
    EXPECT_LT(PixelAt(image, point.x + 3, point.y).r, PixelAt(image, point.x + 6, point.y).r);
    // The point is at most at (5, 5), so the corner (23, 23) is over 25.4 pixels away, more than
    // the 24 of one tile.
    EXPECT_EQ(PixelAt(image, tile - 1, tile - 1).r, 255);
    UnloadImage(image);
}

TEST(GenImageCellular, TileLargerThanTheImageOrNotPositiveIsSafe)
{
    // None of these gives a whole tile in a 20 by 10 image, so there are no seeds and the result
    // is white throughout.
    const int tiles[] = {0, -4, 300};
    for (int tile : tiles) {
        Image image = GenImageCellular(20, 10, tile);
        ASSERT_NE(image.data, nullptr) << tile;
        for (int i = 0; i < 200; i++) ASSERT_TRUE(Same(static_cast<const Color *>(image.data)[i], WHITE)) << tile;
        UnloadImage(image);
    }
}

// ---- Editing ------------------------------------------------------------------------------

TEST(ImageColorTint, ScalesEachChannelBySingleFloatProduct)
{
    struct Case {
        unsigned char channel, tint, expected;
    };
    // Expected values are channel * tint / 255, truncated: 34 * 80 / 255 = 10.67 gives 10, and 254
    // * 1 / 255 gives 0. For 51 and 5 the result is exactly 1, so a rounding error just below it
    // would show as 0.
    const Case cases[] = {
        {255, 255, 255}, {255, 0, 0},    {0, 80, 0},  {255, 80, 80},   {255, 60, 60}, {128, 128, 64}, {34, 80, 10},
        {200, 120, 94},  {100, 100, 39}, {1, 255, 1}, {255, 139, 139}, {51, 5, 1},    {254, 1, 0},
    };
    for (const Case &c : cases) {
        const Color start{c.channel, c.channel, c.channel, c.channel};
        Image image = GenImageColor(2, 1, start);
        // Each channel is scaled by its own tint channel only.
        ImageColorTint(&image, {c.tint, 255, 0, c.tint});
        const Color p = PixelAt(image, 1, 0);
        EXPECT_EQ(p.r, c.expected) << int(c.channel) << " x " << int(c.tint);
        EXPECT_EQ(p.g, c.channel);
        EXPECT_EQ(p.b, 0);
        EXPECT_EQ(p.a, c.expected);
        UnloadImage(image);
    }
}

TEST(ImageDrawRectangle, ReplacesPixelsInsideTheClippedRectangleOnly)
{
    const int w = 8, h = 6;
    struct Case {
        int x, y, width, height;
        int x0, y0, x1, y1;
    };   // expected half-open area
    // Rectangles with no visible part expect an area of zeros. The extreme cases test the edge
    // sum: INT_MAX + INT_MAX does not fit an int, INT_MIN + INT_MAX is -1 and ends left of the
    // image, and -1 + INT_MAX must clip to the right edge, filling row 3.
    const Case cases[] = {
        {2, 1, 3, 2, 2, 1, 5, 3},   // inside
        {-2, -1, 4, 3, 0, 0, 2, 2},   // past the top-left corner
        {6, 4, 5, 5, 6, 4, 8, 6},   // past the bottom-right corner
        {-5, -5, 20, 20, 0, 0, 8, 6},   // covers everything
        {8, 0, 3, 3, 0, 0, 0, 0},   // right of the image
        {0, 6, 3, 3, 0, 0, 0, 0},   // below it
        {-4, 0, 4, 6, 0, 0, 0, 0},   // ends just left of it
        {0, -3, 8, 3, 0, 0, 0, 0},   // ends just above it
        {2, 2, 0, 3, 0, 0, 0, 0},   // zero width
        {2, 2, 3, -1, 0, 0, 0, 0},   // negative height
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, 0, 0},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 0, 0},
        {-1, 3, INT_MAX, 1, 0, 3, 8, 4},
    };
    const Color background{1, 2, 3, 255};
    const Color ink{200, 100, 50, 0};   // transparent ink still replaces, no blending
    for (const Case &c : cases) {
        Image image = GenImageColor(w, h, background);
        ImageDrawRectangle(&image, c.x, c.y, c.width, c.height, ink);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_TRUE(Same(PixelAt(image, x, y), inside ? ink : background))
                    << "rect " << c.x << "," << c.y << " " << c.width << "x" << c.height << " pixel " << x << "," << y;
            }
        UnloadImage(image);
    }
}

TEST(ImageEditing, NullOrEmptyImagesAreIgnored)
{
    ImageColorTint(nullptr, RED);
    ImageDrawRectangle(nullptr, 0, 0, 4, 4, RED);
    Image empty{};
    ImageColorTint(&empty, RED);
    ImageDrawRectangle(&empty, 0, 0, 4, 4, RED);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(LoadImageColors(empty), nullptr);
    UnloadImage(empty);
    UnloadImageColors(nullptr);
}

TEST(LoadImageColors, GivesAnIndependentCopy)
{
    Image image = GenImageColor(3, 2, ORANGE);
    ImageDrawRectangle(&image, 1, 1, 1, 1, BLUE);
    Color *colors = LoadImageColors(image);
    ASSERT_NE(colors, nullptr);
    ASSERT_NE(static_cast<void *>(colors), image.data);
    EXPECT_EQ(0, std::memcmp(colors, image.data, 3 * 2 * sizeof(Color)));
    // Index 4 is row 1, column 1 of a 3-wide image, where the blue pixel was drawn.
    EXPECT_TRUE(Same(colors[4], BLUE));
    colors[0] = BLACK;
    EXPECT_TRUE(Same(PixelAt(image, 0, 0), ORANGE));
    UnloadImageColors(colors);
    UnloadImage(image);
}

// ---- PNG export -------------------------------------------------------------------------

TEST(ExportImage, WritesAPngThatReadsBackIdentically)
{
    test::ScratchDir dir;
    SetRandomSeed(11);
    Image image = GenImageWhiteNoise(33, 17, 0.5f);
    // Partly and fully transparent pixels check that colour values survive unchanged; at alpha 0,
    // premultiplying would wipe them out.
    ImageDrawRectangle(&image, 3, 2, 10, 5, {10, 20, 30, 40});
    ImageDrawRectangle(&image, 20, 9, 4, 4, {250, 128, 0, 0});
    ASSERT_TRUE(ExportImage(image, "out.png"));

    png_image png;
    // libpng's simplified API needs the structure zeroed and the version set before reading
    // begins.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&png, "out.png"));
    EXPECT_EQ(png.width, 33u);
    EXPECT_EQ(png.height, 17u);
    // Set after the header is read and before PNG_IMAGE_SIZE, which computes the buffer size from
    // it.
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means tightly packed rows, matching the image's layout for the comparison.
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr));
    ASSERT_EQ(pixels.size(), 33u * 17u * 4u);
    EXPECT_EQ(0, std::memcmp(pixels.data(), image.data, pixels.size()));
    UnloadImage(image);
}

TEST(ExportImage, ReportsFailure)
{
    test::ScratchDir dir;
    Image image = GenImageColor(4, 4, RED);
    // Three separate causes: a missing folder, a null name, and an image without pixels, which
    // must also leave no file behind.
    EXPECT_FALSE(ExportImage(image, "no-such-dir/out.png"));
    EXPECT_FALSE(ExportImage(image, nullptr));
    EXPECT_FALSE(ExportImage(Image{}, "empty.png"));
    EXPECT_FALSE(std::filesystem::exists("empty.png"));
    UnloadImage(image);
}
