// The running screen's track as it reaches the window: every sampled pixel is
// checked against where the follow camera's rays meet the ground.
#include "scene/scene.h"

#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

constexpr int width = 1280, height = 720;

Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vector3 Normalize(Vector3 a) { return Scale(a, 1.0f / std::sqrt(Dot(a, a))); }

// A perspective camera's pinhole model, independent of the layer's matrices.
struct View {
    Vector3 eye, right, up, back;
    float tanHalf, aspect;

    explicit View(const Camera3D &c)
        : eye(c.position), back(Normalize(Sub(c.position, c.target))),
          tanHalf(std::tan(c.fovy * 0.5f * 3.14159265f / 180.0f)), aspect(float(width) / height)
    {
        right = Normalize(Cross(c.up, back));
        up = Cross(back, right);
    }

    // Where the ray through a pixel's centre meets the plane y = level; false when it never does.
    bool Cast(float px, float py, float level, float &x, float &z) const
    {
        const float nx = (px + 0.5f) / width * 2 - 1, ny = 1 - (py + 0.5f) / height * 2;
        const Vector3 dir = Sub(Add(Scale(right, nx * aspect * tanHalf), Scale(up, ny * tanHalf)), back);
        if (dir.y >= 0) return false;
        const float s = (level - eye.y) / dir.y;
        x = eye.x + dir.x * s;
        z = eye.z + dir.z * s;
        return true;
    }

    // Pixel position of a world point in front of the camera, and its depth.
    void Project(Vector3 p, int &px, int &py, float &depth) const
    {
        const Vector3 d = Sub(p, eye);
        depth = -Dot(d, back);
        px = int(std::floor((Dot(d, right) / depth / (aspect * tanHalf) + 1) * 0.5f * width));
        py = int(std::floor((1 - Dot(d, up) / depth / tanHalf) * 0.5f * height));
    }
};

enum class Seen { Sky, Grass, Unsure };

bool IsGrass(Color c)
{
    const bool shade = c.g == 128 || c.g == 118 || c.g == 115 || c.g == 106;
    return c.r == 2 && c.b == 18 && shade;
}

bool IsSky(Color c) { return c.r == 102 && c.g == 191 && c.b == 255; }

class TrackScreen : public testing::Test {
protected:
    static constexpr float distance = 100.0f;   // tiles from z 20 to 220
    static constexpr float trackStart = 20.0f, trackEnd = 220.0f;
    test::Picture shot;
    Camera3D camera{};

    void SetUp() override
    {
        InitWindow(width, height, "track screen test");
        ASSERT_TRUE(IsWindowReady());
        pt::SetFixedFrameTime(1.0f / 60.0f);
        {
            Scene scene;
            scene.Follow(distance);
            camera = scene.camera;
            pt::SetFrameHook([this](int) { shot = test::Screenshot(); });
            BeginDrawing();
            ClearBackground(SKYBLUE);
            scene.Begin3D();
            scene.DrawTrack(distance);
            scene.End3D();
            EndDrawing();
        }
        ASSERT_FALSE(shot.pixels.empty());
        ASSERT_EQ(shot.width, width);
        ASSERT_EQ(shot.height, height);
    }
    void TearDown() override
    {
        pt::Reset();
        CloseWindow();
    }

    Color At(int x, int y) const { return shot.At(x, y); }

    // What the ground plane shows at one point; markings and their surroundings are left unsure.
    static Seen Classify(bool hit, float x, float z)
    {
        if (!hit || std::fabs(x) > 20 || z < trackStart || z > trackEnd) return Seen::Sky;
        if (std::fabs(std::fabs(x) - 10.5f) < 0.6f || std::fabs(x) < 0.5f) return Seen::Unsure;
        return Seen::Grass;
    }
};

TEST_F(TrackScreen, GrassBelowTheHorizonSkyAboveAndBesideTheTrack)
{
    const View view(camera);
    int sky = 0, grass = 0;
    for (int py = 2; py < height - 2; py += 4) {
        for (int px = 2; px < width - 2; px += 4) {
            // Only pixels whose whole neighbourhood agrees, so edges of the track are not judged.
            Seen seen = Seen::Unsure;
            bool agreed = true;
            for (int dy = -2; dy <= 2 && agreed; dy += 2) {
                for (int dx = -2; dx <= 2 && agreed; dx += 2) {
                    float x = 0, z = 0;
                    const bool hit = view.Cast(float(px + dx), float(py + dy), 0.0f, x, z);
                    const Seen s = Classify(hit, x, z);
                    if (dx == -2 && dy == -2) seen = s;
                    agreed = s == seen;
                }
            }
            if (!agreed || seen == Seen::Unsure) continue;
            const Color c = At(px, py);
            if (seen == Seen::Sky) {
                ASSERT_TRUE(IsSky(c)) << "sky expected at " << px << ", " << py << ": " << int(c.r) << " " << int(c.g)
                                      << " " << int(c.b);
                sky++;
            } else {
                ASSERT_TRUE(IsGrass(c)) << "grass expected at " << px << ", " << py << ": " << int(c.r) << " "
                                        << int(c.g) << " " << int(c.b);
                grass++;
            }
        }
    }
    // Sky over the top of the screen, grass filling the bottom.
    EXPECT_GT(sky, 5000);
    EXPECT_GT(grass, 20000);
    EXPECT_TRUE(IsSky(At(640, 10)));
    EXPECT_TRUE(IsGrass(At(400, 700)));
}

TEST_F(TrackScreen, EdgeLinesAndDashesShowWhereTheCameraPutsThem)
{
    const View view(camera);
    const float top = 0.035f;   // the markings' upper face
    int dashes = 0, gaps = 0, edges = 0;
    for (int k = 6; k < 40; k++) {
        const float z = 4.0f * k;   // a dash centre, and a gap 2 beyond it
        int px = 0, py = 0;
        float depth = 0;
        view.Project(Vector3{0, top, z}, px, py, depth);
        // Only where the dash is at least 3 pixels wide and inside the window.
        const float dashPixels = 0.15f * width / (2 * view.aspect * view.tanHalf) / depth;
        if (depth <= 0 || dashPixels < 3 || py < 0 || py >= height) continue;
        const Color dash = At(px, py);
        EXPECT_NEAR(dash.r, 141, 3) << "dash at z " << z;
        EXPECT_GE(dash.g, 185) << "dash at z " << z;
        EXPECT_LE(dash.b, 12) << "dash at z " << z;
        dashes++;

        view.Project(Vector3{0, 0, z + 2}, px, py, depth);
        EXPECT_TRUE(IsGrass(At(px, py))) << "gap at z " << z + 2;
        gaps++;

        for (float side : {10.5f, -10.5f}) {
            view.Project(Vector3{side, top, z}, px, py, depth);
            if (px < 0 || px >= width) continue;
            // World +x is the left of the screen.
            EXPECT_EQ(px<width / 2, side> 0);
            const Color edge = At(px, py);
            EXPECT_NEAR(edge.r, 181, 3) << "edge " << side << " at z " << z;
            EXPECT_NEAR(edge.g, 214, 5) << "edge " << side << " at z " << z;
            EXPECT_NEAR(edge.b, 185, 3) << "edge " << side << " at z " << z;
            edges++;
        }
    }
    EXPECT_GE(dashes, 4);
    EXPECT_GE(gaps, 4);
    EXPECT_GE(edges, 8);
}

}   // namespace
