// When the vertex batch draws: counted through the frame's draw calls, with the
// picture read back where losing vertices would show. Under Xvfb.
#include "platform_test.h"
#include "raylib.h"
#include "rlgl.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Draws small frames in a 320 x 240 window and checks what the batch did with them, by draw call
// count, by pixels read back or by allocation count. The fixture opens a window and uploads three
// textures for each test, and Frame() wraps a drawing function in a cleared frame, optionally
// capturing the picture through the frame hook. The first-frame test goes round Frame() because it
// must not clear, and the upload test looks at the returned texture and the log instead of a
// frame.
constexpr int width = 320, height = 240;

// Makes a 2 x 2 checker with `a` on one diagonal and `b` on the other. The pixels come from malloc
// because UnloadImage frees them; the texture keeps its own copy.
Texture2D Solid(Color a, Color b)
{
    auto *pixels = static_cast<Color *>(std::malloc(4 * sizeof(Color)));
    pixels[0] = pixels[3] = a;
    pixels[1] = pixels[2] = b;
    Image image{pixels, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

// Corners run top left, bottom left, bottom right, top right. Resetting the texture to 0
// afterwards must not cost a draw by itself: two quads of one texture are expected to take a
// single call.
void Quad(unsigned int texture, float x, float y, float size)
{
    rlSetTexture(texture);
    rlBegin(RL_QUADS);
    rlColor4ub(255, 255, 255, 255);
    rlTexCoord2f(0, 0), rlVertex2f(x, y);
    rlTexCoord2f(0, 1), rlVertex2f(x, y + size);
    rlTexCoord2f(1, 1), rlVertex2f(x + size, y + size);
    rlTexCoord2f(1, 0), rlVertex2f(x + size, y);
    rlEnd();
    rlSetTexture(0);
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps informational lines out of the output; a test that looks for one has to lower the
        // level again.
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(width, height, "batch_test");
        ASSERT_TRUE(IsWindowReady());
        first = Solid(RED, MAROON);
        second = Solid(GREEN, LIME);
        // Half the texels have alpha 100 while the vertex colour in Quad() is opaque, so only the
        // texture can make such a quad translucent.
        seeThrough = Solid({255, 255, 255, 100}, WHITE);
    }
    void TearDown() override
    {
        // Textures go before the window, whose OpenGL context they belong to.
        for (Texture2D t : {first, second, seeThrough}) UnloadTexture(t);
        CloseWindow();
    }

    // Draws one frame; the draw calls it took, and its picture if `picture` is given.
    static int Frame(const std::function<void()> &draw, Image *picture = nullptr)
    {
        // The hook holds the caller's pointer, so it is removed again below before that pointer
        // can go stale. The caller owns the captured image and unloads it.
        if (picture) pt::SetFrameHook([picture](int) { *picture = pt::ReadFramebuffer(); });
        BeginDrawing();
        ClearBackground(BLACK);
        draw();
        EndDrawing();
        pt::SetFrameHook({});
        // Read after EndDrawing, which still has to draw whatever the batch holds.
        return pt::LastFrameDrawCalls();
    }

    // Zeroed, so that TearDown, which also runs when SetUp fails at its assertion, unloads only id
    // 0.
    Texture2D first{}, second{}, seeThrough{};
};

TEST_F(Batch, DrawsWhenTheTextureOrTheDepthStateChanges)
{
    const Camera3D camera{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};
    struct Case {
        std::string name;
        std::function<void()> draw;
        int drawCalls;
    };
    // Quads are drawn in the order given and not sorted by state, so each change counts: first,
    // second, first again makes 3 draws, not 2.
    const Case cases[] = {
        {"nothing", [] {}, 0},
        {"two quads of one texture", [&] { Quad(first.id, 0, 0, 10), Quad(first.id, 20, 0, 10); }, 1},
        {"two textures", [&] { Quad(first.id, 0, 0, 10), Quad(second.id, 20, 0, 10); }, 2},
        {"back to the first texture",
         [&] { Quad(first.id, 0, 0, 10), Quad(second.id, 20, 0, 10), Quad(first.id, 40, 0, 10); }, 3},
        // untextured vertices ignore the bound texture, so they share its batch
        {"shapes between quads of one texture",
         [&] {
             Quad(first.id, 0, 0, 10), DrawRectangle(20, 0, 10, 10, BLUE), DrawCircle(50, 5, 5, BLUE);
             Quad(first.id, 60, 0, 10);
         },
         1},
        {"the default texture's own id", [&] { Quad(rlGetTextureIdDefault(), 0, 0, 10), Quad(first.id, 20, 0, 10); },
         1},
        // lines become quads, so the primitive mode never splits a batch
        {"lines, triangles and quads",
         [&] {
             rlBegin(RL_LINES);
             rlVertex2f(0, 30), rlVertex2f(100, 30);
             rlEnd();
             rlBegin(RL_TRIANGLES);
             rlVertex2f(0, 40), rlVertex2f(0, 60), rlVertex2f(20, 60);
             rlEnd();
             Quad(0, 30, 40, 10);
         },
         1},
        {"opaque then translucent colour",
         [] { DrawRectangle(0, 0, 10, 10, BLUE), DrawRectangle(20, 0, 10, 10, Fade(BLUE, 0.5f)); }, 2},
        {"opaque colour then a texture with translucent texels",
         [&] { DrawRectangle(0, 0, 10, 10, BLUE), Quad(seeThrough.id, 20, 0, 10); }, 2},
        {"opaque colour then an opaque texture", [&] { DrawRectangle(0, 0, 10, 10, BLUE), Quad(first.id, 20, 0, 10); },
         1},
        {"3D mode in between",
         [&] {
             // The same state before and after the 3D block does not join up: rectangle, cube and
             // rectangle make 3 draws.
             DrawRectangle(0, 0, 10, 10, BLUE);
             BeginMode3D(camera);
             DrawCube({0, 0, 10}, 1, 1, 1, RED);
             EndMode3D();
             DrawRectangle(20, 0, 10, 10, BLUE);
         },
         3},
        {"asked to draw",
         [] {
             // Both rectangles would share one batch; the explicit draw between them is what makes
             // it 2.
             DrawRectangle(0, 0, 10, 10, BLUE);
             rlDrawRenderBatchActive();
             DrawRectangle(20, 0, 10, 10, BLUE);
         },
         2},
    };
    for (const Case &k : cases) EXPECT_EQ(Frame(k.draw), k.drawCalls) << k.name;
}

TEST_F(Batch, FullBatchDrawsAndKeepsEveryVertex)
{
    // One 1x1 quad per pixel, in a checker: far more vertices than the batch holds.
    Image picture{};
    // 320 * 240 = 76800 quads of 4 vertices, 307200 in all. Neighbours differ in colour, so a lost
    // or displaced quad shows up as a wrong pixel.
    int drawCalls = Frame(
        [] {
            for (int y = 0; y < height; y++)
                for (int x = 0; x < width; x++) DrawRectangle(x, y, 1, 1, (x + y) % 2 ? GREEN : RED);
        },
        &picture);
    ASSERT_NE(picture.data, nullptr);
    // The exact number would tie the test to the batch's capacity; more than one proves it filled
    // up.
    EXPECT_GT(drawCalls, 1);
    const auto *p = static_cast<const unsigned char *>(picture.data);
    int wrong = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++, p += 4) {
            // Pixel (0, 0) is red and (1, 0) green. A picture read upside down would fail too,
            // since row 239 - y has the opposite parity of row y.
            Color want = (x + y) % 2 ? GREEN : RED;
            wrong += p[0] != want.r || p[1] != want.g || p[2] != want.b;
        }
    EXPECT_EQ(wrong, 0);
    UnloadImage(picture);
}

TEST_F(Batch, TextureUnloadedMidFrameStillShowsWhatWasDrawnWithIt)
{
    // One colour throughout, so it does not matter which texel the pixel checked below falls on.
    Texture2D doomed = Solid(GOLD, GOLD);
    Image picture{};
    Frame(
        [&] {
            // The quad may still be waiting in the batch when its texture is unloaded, so the
            // unload must not take the texture away from it.
            Quad(doomed.id, 10, 10, 20);
            UnloadTexture(doomed);
        },
        &picture);
    ASSERT_NE(picture.data, nullptr);
    // Pixel (20, 20) is the middle of the quad spanning 10 to 30, at byte (20 * 320 + 20) * 4 =
    // 25680.
    const auto *p = static_cast<const unsigned char *>(picture.data) + (20 * width + 20) * 4;
    constexpr Color gold = GOLD;
    EXPECT_EQ(p[0], gold.r);
    EXPECT_EQ(p[1], gold.g);
    EXPECT_EQ(p[2], gold.b);
    UnloadImage(picture);
}

TEST_F(Batch, RunningFrameAllocatesNothing)
{
    const Camera3D camera{{0, 10, -15}, {0, 0, 0}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};
    // Mixes 3D and 2D, textured and plain, opaque and translucent, solids and lines, to reach many
    // drawing paths in one frame.
    auto draw = [&] {
        BeginMode3D(camera);
        Quad(first.id, 0, 0, 10);
        for (int i = 0; i < 60; i++) DrawCube({0, 0.01f, float(i)}, 0.15f, 0.05f, 2, {255, 255, 0, 140});
        DrawCubeWires({3, 1, 5}, 2, 2, 2, MAGENTA);
        DrawLine3D({0, 1.6f, 10}, {10, 1.6f, 10}, YELLOW);
        for (int i = 0; i < 12; i++) DrawSphere({float(i), 1, 0}, 0.3f, GRAY);
        DrawBoundingBox({{-1, 0, -1}, {1, 2, 1}}, MAROON);
        EndMode3D();
        DrawRectangle(10, 10, 30, 30, Fade(BLACK, 0.2f));
        DrawCircle(100, 100, 20, ORANGE);
    };
    // An uncounted first run, so that whatever is set up once on first use does not show in the
    // measured frame.
    Frame(draw);
    std::size_t before = test::AllocationCount();
    // Turning `draw` into a std::function falls inside the count as well, so its captures must
    // stay small enough to be stored without allocating.
    Frame(draw);
    EXPECT_EQ(test::AllocationCount() - before, 0u);
}

// The first frame warms the driver up with draws over the bottom-left pixel;
// none of them may be left for a frame that does not clear first.
TEST_F(Batch, TheFirstFrameShowsNothingOfTheWarmUp)
{
    std::vector<Color> seen;
    pt::SetFrameHook([&seen](int) {
        // Two pixels at the bottom left corner and the centre of the window as a comparison.
        for (const auto &[x, y] : {std::pair{0, height - 1}, {1, height - 2}, {width / 2, height / 2}})
            seen.push_back(pt::ReadPixel(x, y));
    });
    // ClearBackground is left out on purpose: it would wipe the leftovers this test looks for.
    BeginDrawing();
    EndDrawing();
    pt::SetFrameHook({});
    // Three pixels per hook call, so this also shows that the hook ran exactly once.
    ASSERT_EQ(seen.size(), 3u);
    for (const Color &pixel : seen)
        EXPECT_EQ((std::tuple{pixel.r, pixel.g, pixel.b}),
                  (std::tuple<unsigned char, unsigned char, unsigned char>{0, 0, 0}));
}

TEST_F(Batch, TextureUploadRefusesWhatItCannotShow)
{
    // On the stack, so none of the images below may be passed to UnloadImage.
    Color pixels[4] = {RED, RED, RED, RED};
    struct Case {
        std::string name;
        Image image;
    };
    // Each image differs from the valid one uploaded at the end in one respect, so a refusal has
    // one possible cause.
    const Case cases[] = {
        {"another pixel format", {pixels, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8}},
        {"no pixels", {nullptr, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}},
        {"no size", {pixels, 0, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}},
        {"negative size", {pixels, 2, -2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}},
    };
    for (const Case &k : cases) {
        Texture2D texture{};
        const std::string log = test::StdoutOf([&] { texture = LoadTextureFromImage(k.image); });
        EXPECT_EQ(texture.id, 0u) << k.name;
        EXPECT_EQ(texture.width, 0) << k.name;
        EXPECT_NE(log.find("WARNING: TEXTURE"), std::string::npos) << k.name << ": " << log;
    }

    // SetUp left the level at warnings, which would suppress the success line expected below.
    SetTraceLogLevel(LOG_INFO);
    Texture2D texture{};
    const std::string log = test::StdoutOf([&] {
        texture = LoadTextureFromImage({pixels, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
    });
    EXPECT_NE(texture.id, 0u);
    EXPECT_NE(log.find("INFO: TEXTURE: [ID " + std::to_string(texture.id) + "] Texture loaded successfully (2x2"),
              std::string::npos)
        << log;
    UnloadTexture(texture);
    UnloadTexture(Texture2D{});   // id 0: nothing to do
}

}   // namespace
