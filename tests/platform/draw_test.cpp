// Pixels drawn by the shapes, textures and the 3D camera, read back from the
// framebuffer under Xvfb.
#include "platform_test.h"
#include "raylib.h"
#include "rlgl.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>

namespace {

// Draws small scenes in a 320 by 240 window and checks pixels, colour counts and centroids against
// positions and blends worked out separately. The Draw fixture opens a window for a test; Render
// clears to blue, runs the test's lambda and returns the framebuffer as a Frame, and Render3D puts
// the same path inside a 3D camera mode. Frame answers queries on the captured picture, and
// Pinhole gives expected screen positions without using the renderer. Textures must be created and
// unloaded while the window is open.
constexpr int width = 320, height = 240;
constexpr Color background{0, 0, 255, 255};

// A camera at the origin looking down +z: a point (x, y, z) in front of it lands
// where a pinhole puts it, x mirrored because +x is on the camera's left.
const Camera3D straight{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};

// Works out the projection for `straight` by hand, so it needs z > 0. For (3, 0, 10), f is 1.732,
// ndcX is -0.3 * 1.732 * 0.75 = -0.39, and the result is x = 97.6, y = 120. Rows count downwards,
// hence 1 - ndcY.
Vector2 Pinhole(Vector3 p)
{
    float f = 1 / std::tan(30 * DEG2RAD);
    float ndcX = -p.x / p.z * f * height / width, ndcY = p.y / p.z * f;
    return {(ndcX + 1) / 2 * width, (1 - ndcY) / 2 * height};
}

const auto Same = test::SameColor;

class Frame {
public:
    explicit Frame(const Image &image) : image(test::TakePicture(image)) {}

    Color At(int x, int y) const { return image.At(x, y); }
    // Whether `color` is within `radius` pixels of (x, y): one-pixel lines may fall either side of a centre.
    bool Near(int x, int y, Color color, int radius = 1) const
    {
        // The bounds are tested before At is called, so a centre close to the border just has
        // fewer pixels to try.
        for (int dy = -radius; dy <= radius; dy++)
            for (int dx = -radius; dx <= radius; dx++)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < image.width && y + dy < image.height &&
                    Same(At(x + dx, y + dy), color))
                    return true;
        return false;
    }
    int Count(Color color) const
    {
        int n = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++) n += Same(At(x, y), color);
        return n;
    }
    // Uses pixel centres, so a single match at (10, 20) gives (10.5, 20.5). With no match it
    // returns (-1, -1), a point off the screen, instead of dividing by zero.
    Vector2 Centroid(Color color) const
    {
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                if (Same(At(x, y), color)) sx += x + 0.5, sy += y + 0.5, n++;
        return n ? Vector2{float(sx / n), float(sy / n)} : Vector2{-1, -1};
    }

private:
    test::Picture image;
};

class Draw : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so nothing is drawn without a
    // window.
    void SetUp() override
    {
        SetTraceLogLevel(LOG_WARNING);
        InitWindow(width, height, "draw_test");
        ASSERT_TRUE(IsWindowReady());
    }
    void TearDown() override { CloseWindow(); }

    // Draws one frame over `background` and returns it as read back before presenting.
    static Frame Render(const std::function<void()> &draw)
    {
        BeginDrawing();
        ClearBackground(background);
        draw();
        // Read ahead of EndDrawing because swapping buffers leaves the back buffer's contents
        // undefined.
        Image image = pt::ReadFramebuffer();
        EndDrawing();
        return Frame(image);
    }
    static Frame Render3D(const Camera3D &camera, const std::function<void()> &draw)
    {
        // Capturing by reference works because Render runs the lambda before it returns.
        return Render([&] {
            BeginMode3D(camera);
            draw();
            EndMode3D();
        });
    }
};

TEST_F(Draw, BoxLandsWhereThePinholePutsIt)
{
    const Vector3 cases[] = {{0, 0, 10}, {3, 0, 10}, {-3, 0, 10}, {0, 3, 10}, {0, -3, 10}, {2, -1.5f, 6}};
    for (Vector3 p : cases) {
        // The box is almost flat, so side faces do not pull the centroid away from the projected
        // centre. The case (2, -1.5, 6) should land near (90.7, 172.0).
        Frame frame = Render3D(straight, [&] { DrawCube(p, 0.4f, 0.4f, 0.01f, RED); });
        Vector2 expected = Pinhole(p), got = frame.Centroid(RED);
        EXPECT_NEAR(got.x, expected.x, 1.0f) << p.x << ", " << p.y << ", " << p.z;
        EXPECT_NEAR(got.y, expected.y, 1.0f) << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST_F(Draw, FollowCameraShowsPlusXOnTheLeft)
{
    const Camera3D follow{{0, 10, -15}, {0, 0, 0}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};
    Frame frame = Render3D(follow, [] {
        DrawCube({5, 1, 5}, 2, 2, 2, RED);
        DrawCube({-5, 1, 5}, 2, 2, 2, GREEN);
        DrawCube({0, 0, 0}, 1, 0.01f, 1, YELLOW);
    });
    EXPECT_LT(frame.Centroid(RED).x, width / 2.0f);
    EXPECT_GT(frame.Centroid(GREEN).x, width / 2.0f);
    Vector2 target = frame.Centroid(YELLOW);
    EXPECT_NEAR(target.x, width / 2.0f, 1.0f);
    EXPECT_NEAR(target.y, height / 2.0f, 1.0f);
}

TEST_F(Draw, BackFacesAreCulled)
{
    // From inside a box or a sphere every face is a back face; the box behind shows through.
    const std::function<void()> enclosures[] = {
        [] {
            DrawCube({0, 0, 0}, 4, 4, 4, GREEN);
        },
        [] {
            DrawSphere({0, 0, 0}, 2, GREEN);
        },
    };
    for (const auto &enclosure : enclosures) {
        Frame frame = Render3D(straight, [&] {
            enclosure();
            DrawCube({0, 0, 10}, 2, 2, 2, RED);
        });
        // No green means no face of the enclosure was drawn; the red centre also shows that it
        // left no depth values hiding the box.
        EXPECT_EQ(frame.Count(GREEN), 0);
        EXPECT_TRUE(Same(frame.At(width / 2, height / 2), RED));
    }
}

TEST_F(Draw, NearerBoxHidesFartherInEitherOrder)
{
    auto nearBox = [] { DrawCube({0, 0, 5}, 1, 1, 1, GREEN); };
    auto farBox = [] { DrawCube({0, 0, 10}, 4, 4, 4, RED); };
    // Near first needs the depth test to reject the far box; far first needs it to accept the near
    // one.
    for (bool nearFirst : {true, false}) {
        Frame frame = Render3D(straight, [&] {
            if (nearFirst)
                nearBox(), farBox();
            else
                farBox(), nearBox();
        });
        EXPECT_TRUE(Same(frame.At(width / 2, height / 2), GREEN)) << nearFirst;
        // The near front face, at z = 4.5, reaches 23 pixels from the centre and the far one, at z
        // = 8, reaches 52, so 30 pixels out shows the far box.
        EXPECT_TRUE(Same(frame.At(width / 2 + 30, height / 2), RED)) << nearFirst;
    }
}

TEST_F(Draw, SphereIsRound)
{
    Frame frame = Render3D(straight, [] { DrawSphere({0, 0, 10}, 1, RED); });
    // radius on screen: the sphere's silhouette subtends asin(r / d)
    float f = 1 / std::tan(30 * DEG2RAD);
    // With r / d = 1 / 10 this is about 20.9 pixels.
    float r = std::tan(std::asin(0.1f)) * f * height / 2;
    Vector2 c = frame.Centroid(RED);
    EXPECT_NEAR(c.x, width / 2.0f, 0.5f);
    EXPECT_NEAR(c.y, height / 2.0f, 0.5f);
    // a 16-sided outline covers a little less than the circle
    float area = float(frame.Count(RED));
    // A regular 16-sided polygon covers about 97.4% of its circle; the bounds leave room for
    // pixels cut by the edge.
    EXPECT_GT(area, 0.93f * PI * r * r);
    EXPECT_LT(area, 1.01f * PI * r * r);
}

TEST_F(Draw, TranslucentColoursBlendOverWhatIsBehind)
{
    constexpr Color halfRed{255, 0, 0, 128};
    // 128/255 of the source over 127/255 of what was there: GREEN is 0, 228, 48
    Frame frame = Render3D(straight, [] {
        // The opaque box goes first because blending mixes with what is already in the
        // framebuffer.
        DrawCube({2, 0, 12}, 2, 2, 0.1f, GREEN);
        DrawCube({0, 0, 8}, 6, 1, 0.1f, halfRed);
    });
    // Both samples lie inside the red box, which spans 78 pixels either side of the centre. Over
    // green, 228 * 127 / 255 = 113.6 rounds to 114; over the background, blue is 255 * 127 / 255 =
    // 127.
    Color overGreen = frame.At(int(Pinhole({2, 0, 12}).x), height / 2);
    Color overBlue = frame.At(int(Pinhole({-2, 0, 12}).x), height / 2);
    EXPECT_LE(test::ColorDistance(overGreen, {128, 114, 24, 255}), 1) << ::testing::PrintToString(overGreen);
    EXPECT_LE(test::ColorDistance(overBlue, {128, 0, 127, 255}), 1) << ::testing::PrintToString(overBlue);

    // The alpha is 51, so red and green become 51 while blue stays at 51 + 204 = 255.
    Frame flat = Render([] { DrawRectangle(10, 10, 20, 20, Fade(WHITE, 0.2f)); });
    Color c = flat.At(15, 15);
    EXPECT_LE(test::ColorDistance(c, {51, 51, 255, 255}), 1) << ::testing::PrintToString(c);
}

// Texel (x, y) of the test image: its own colour for every one of the 16.
Color Texel(int x, int y)
{
    // Column sets red and row sets green, in steps 40, 100, 160, 220, so swapped axes show up in
    // texels off the diagonal.
    return {static_cast<unsigned char>(40 + x * 60), static_cast<unsigned char>(40 + y * 60), 90, 255};
}

Texture2D FourByFour()
{
    // On the heap because UnloadImage frees the pixels. The upload has its own copy by then, and
    // the caller must unload the returned texture.
    auto *pixels = static_cast<Color *>(std::malloc(16 * sizeof(Color)));
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) pixels[y * 4 + x] = Texel(x, y);
    Image image{pixels, 4, 4, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

// A square on the screen from (x, y), `size` pixels, showing texture coordinates 0..`repeat`.
void TexturedSquare(Texture2D texture, float x, float y, float size, float repeat, Color tint = WHITE)
{
    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(tint.r, tint.g, tint.b, tint.a);
    // The corners run counter-clockwise on screen; the opposite winding would be culled as a back
    // face. Texture coordinates and colour must be set before the vertex that takes them.
    rlTexCoord2f(0, 0), rlVertex2f(x, y);
    rlTexCoord2f(0, repeat), rlVertex2f(x, y + size);
    rlTexCoord2f(repeat, repeat), rlVertex2f(x + size, y + size);
    rlTexCoord2f(repeat, 0), rlVertex2f(x + size, y);
    rlEnd();
    // Back to the default texture, so shapes drawn next do not sample this one.
    rlSetTexture(0);
}

TEST_F(Draw, TexturedQuadShowsEachTexelWhereItBelongs)
{
    Texture2D texture = FourByFour();
    ASSERT_NE(texture.id, 0u);
    EXPECT_EQ(texture.width, 4);
    EXPECT_EQ(texture.height, 4);
    EXPECT_EQ(texture.mipmaps, 1);
    EXPECT_EQ(texture.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);

    struct Case {
        float repeat;
        int texelPixels;
    };
    // Repeat 1 stretches 4 texels over 80 pixels, 20 each; repeat 2 fits 8 texels, 10 each.
    for (Case k : {Case{1, 20}, Case{2, 10}}) {
        Frame frame = Render([&] { TexturedSquare(texture, 40, 40, 80, k.repeat); });
        for (int py = 40; py < 120; py++)
            for (int px = 40; px < 120; px++) {
                // The remainder models wrapping: with 10-pixel texels, px = 95 gives 55 / 10 = 5,
                // which wraps to column 1. The exact comparison also demands nearest-texel
                // sampling, as smoothing would mix colours near texel borders.
                int tx = (px - 40) / k.texelPixels % 4, ty = (py - 40) / k.texelPixels % 4;
                ASSERT_TRUE(Same(frame.At(px, py), Texel(tx, ty)))
                    << "repeat " << k.repeat << " at " << px << ", " << py;
            }
        EXPECT_TRUE(Same(frame.At(39, 40), background));
        EXPECT_TRUE(Same(frame.At(120, 119), background));
    }
    UnloadTexture(texture);
}

TEST_F(Draw, TextureMultipliesTheVertexColour)
{
    Texture2D texture = FourByFour();
    Frame frame = Render([&] { TexturedSquare(texture, 0, 0, 40, 1, MAGENTA); });
    Color t = Texel(3, 3);
    // At 10 pixels per texel, pixel 35 lies in texel 3. MAGENTA is 255, 0, 255, so (220, 220, 90)
    // turns into (220, 0, 90).
    EXPECT_TRUE(Same(frame.At(35, 35), Color{t.r, 0, t.b, 255}));
    UnloadTexture(texture);
}

// The vertex colour's alpha fades an opaque texture too, white or tinted: each
// texel lands on the background in the share the alpha gives it.
TEST_F(Draw, TextureTakesTheVertexColoursAlpha)
{
    Texture2D texture = FourByFour();
    for (Color tint : {Fade(WHITE, 0.5f), Fade(WHITE, 0.25f), Fade(MAGENTA, 0.5f)}) {
        Frame frame = Render([&] { TexturedSquare(texture, 0, 0, 40, 1, tint); });
        const float alpha = tint.a / 255.0f;
        // Multiplies texel by tint, then mixes with the background. For texel (0, 0) and WHITE at
        // alpha 127, red is 40 * 127 / 255 = 20 and blue is 90 * 127 / 255 + 128 = 173.
        auto over = [alpha](int texel, int tintChannel, int behind) {
            return static_cast<int>(std::lround(texel * tintChannel / 255.0f * alpha + behind * (1 - alpha)));
        };
        for (auto [x, y] : {std::pair{0, 0}, std::pair{3, 3}}) {
            const Color t = Texel(x, y), c = frame.At(x * 10 + 5, y * 10 + 5);
            const Color expected = {static_cast<unsigned char>(over(t.r, tint.r, background.r)),
                                    static_cast<unsigned char>(over(t.g, tint.g, background.g)),
                                    static_cast<unsigned char>(over(t.b, tint.b, background.b)), 255};
            EXPECT_LE(test::ColorDistance(c, expected), 1)
                << "alpha " << int(tint.a) << ", texel " << x << ", " << y << ": " << ::testing::PrintToString(c);
        }
    }
    UnloadTexture(texture);
}

TEST_F(Draw, TexturedAndPlainShapesDrawnTogetherKeepTheirOwnColours)
{
    Texture2D texture = FourByFour();
    Frame frame = Render([&] {
        // Alternating textured and plain shapes in one frame makes the current texture change
        // between them; a missed change would give a shape the wrong colours.
        TexturedSquare(texture, 0, 0, 40, 1);
        DrawRectangle(50, 0, 10, 10, RED);
        TexturedSquare(texture, 70, 0, 40, 1);
        DrawCircle(150, 20, 10, Fade(WHITE, 0.5f));
    });
    EXPECT_TRUE(Same(frame.At(5, 5), Texel(0, 0)));
    EXPECT_TRUE(Same(frame.At(55, 5), RED));
    EXPECT_TRUE(Same(frame.At(105, 35), Texel(3, 3)));
    EXPECT_LE(test::ColorDistance(frame.At(150, 20), {128, 128, 255, 255}), 1);
    UnloadTexture(texture);
}

TEST_F(Draw, WiresAndLinesShowWhereTheirEdgesAre)
{
    // A 4-unit box at z = 10: its front face (z = 8) has its top edge 2 above the axis.
    Frame wires = Render3D(straight, [] { DrawCubeWires({0, 0, 10}, 4, 4, 4, RED); });
    // These project to row 68, row 85 and column 108. The bounding box below has the same corners,
    // so they serve for it too.
    Vector2 frontTop = Pinhole({0, 2, 8}), backTop = Pinhole({0, 2, 12}), frontLeft = Pinhole({2, 0, 8});
    EXPECT_TRUE(wires.Near(int(frontTop.x), int(frontTop.y), RED));
    EXPECT_TRUE(wires.Near(int(backTop.x), int(backTop.y), RED));
    EXPECT_TRUE(wires.Near(int(frontLeft.x), int(frontLeft.y), RED));
    EXPECT_TRUE(Same(wires.At(width / 2, height / 2), background));   // edges only
    // Row 76 lies between the front and back top edges, and stays blue as long as no face is
    // filled.
    EXPECT_TRUE(Same(wires.At(width / 2, int(frontTop.y + backTop.y) / 2), background));

    Frame box = Render3D(straight, [] { DrawBoundingBox({{-2, -2, 8}, {2, 2, 12}}, RED); });
    EXPECT_TRUE(box.Near(int(frontTop.x), int(frontTop.y), RED));
    EXPECT_TRUE(box.Near(int(backTop.x), int(backTop.y), RED));
    EXPECT_TRUE(Same(box.At(width / 2, height / 2), background));

    Frame line = Render3D(straight, [] { DrawLine3D({-5, 0, 10}, {5, 0, 10}, YELLOW); });
    EXPECT_TRUE(line.Near(int(Pinhole({3, 0, 10}).x), height / 2, YELLOW));
    EXPECT_TRUE(line.Near(int(Pinhole({-3, 0, 10}).x), height / 2, YELLOW));
    EXPECT_FALSE(line.Near(width / 2, height / 2 - 3, YELLOW, 1));
}

TEST_F(Draw, LinesReachingBehindTheCameraAreCutAtTheNearPlane)
{
    // Starting behind the camera, or in its plane, the line runs up from the bottom
    // edge to its far end; nothing of it may flip onto the upper half.
    for (float startZ : {-5.0f, 0.0f}) {
        Frame frame = Render3D(straight, [&] { DrawLine3D({0, -1, startZ}, {0, -1, 10}, GREEN); });
        // The far end projects to row 140. The line enters the view at z = 1.73, where y = -1
        // meets the bottom edge.
        Vector2 farEnd = Pinhole({0, -1, 10});
        EXPECT_TRUE(frame.Near(int(farEnd.x), int(farEnd.y) + 2, GREEN)) << startZ;
        EXPECT_TRUE(frame.Near(width / 2, height - 1, GREEN)) << startZ;
        EXPECT_FALSE(frame.Near(int(farEnd.x), int(farEnd.y) - 3, GREEN, 1)) << startZ;
        // Dividing by a negative z would mirror the part behind the camera: (0, -1, -5) would come
        // out at row 78.
        for (int y = 0; y < height / 2; y++) EXPECT_FALSE(frame.Near(width / 2, y, GREEN, 0)) << startZ << " " << y;
    }
}

TEST_F(Draw, RectanglesCoverExactlyTheirPixels)
{
    struct Case {
        int x, y, w, h;
    };
    for (Case k : {Case{10, 20, 30, 40}, Case{0, 0, 1, 1}, Case{300, 200, 50, 50}, Case{-5, -5, 10, 10}}) {
        Frame frame = Render([&] { DrawRectangle(k.x, k.y, k.w, k.h, RED); });
        int x0 = std::max(k.x, 0), y0 = std::max(k.y, 0);
        int x1 = std::min(k.x + k.w, width), y1 = std::min(k.y + k.h, height);
        // Clipping gives the expected area: (300, 200, 50, 50) leaves 20 * 40 = 800 pixels and
        // (-5, -5, 10, 10) leaves 25. An exact count also rules out stray pixels elsewhere.
        EXPECT_EQ(frame.Count(RED), (x1 - x0) * (y1 - y0)) << k.x << ", " << k.y;
        EXPECT_TRUE(Same(frame.At(x0, y0), RED));
        EXPECT_TRUE(Same(frame.At(x1 - 1, y1 - 1), RED));
    }
}

TEST_F(Draw, CirclesCoverTheirDisc)
{
    struct Case {
        int x, y;
        float r;
    };
    for (Case k : {Case{100, 100, 20}, Case{50, 60, 5.5f}, Case{200, 120, 60}}) {
        Frame frame = Render([&] { DrawCircle(k.x, k.y, k.r, ORANGE); });
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                // Measured from the pixel's centre. The band between the two limits is left
                // unchecked; for a radius of 20 it runs from 19.17 to 20.75.
                float d = std::hypot(x + 0.5f - k.x, y + 0.5f - k.y);
                // 36 sides stray from the circle by under 0.4% of the radius, plus pixel edges
                if (d < k.r * 0.996f - 0.75f) {
                    ASSERT_TRUE(Same(frame.At(x, y), ORANGE)) << x << ", " << y;
                } else if (d > k.r + 0.75f) {
                    ASSERT_TRUE(Same(frame.At(x, y), background)) << x << ", " << y;
                }
            }
    }
}

}   // namespace
