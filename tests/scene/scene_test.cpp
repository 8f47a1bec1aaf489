// The follow camera and the track, read from the layer's draw trace.
#include "scene/scene.h"

#include "scene/textures.h"

#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using test::ExpectVector;

// The textures need the window's graphics context for the Scene's whole life.
class SceneTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(1280, 720, "scene test");
        ASSERT_TRUE(IsWindowReady());
    }
    void TearDown() override { CloseWindow(); }
};

TEST_F(SceneTest, ConstructorSetsTheFollowCameraAtTheStart)
{
    Scene scene;
    ExpectVector(scene.camera.position, Vector3{0, 10, -15}, "position");
    ExpectVector(scene.camera.target, Vector3{0, 0, 0}, "target");
    ExpectVector(scene.camera.up, Vector3{0, 1, 0}, "up");
    EXPECT_FLOAT_EQ(scene.camera.fovy, 60.0f);
    EXPECT_EQ(scene.camera.projection, CAMERA_PERSPECTIVE);
}

TEST_F(SceneTest, FollowKeepsTheCamera15BehindAnd10AboveAimingAtTheGround10Ahead)
{
    struct Case {
        float distance;
        Vector3 position, target;
    };
    const Case cases[] = {
        {0.0f, {0, 10, -15}, {0, 0, 10}},
        {100.0f, {0, 10, 85}, {0, 0, 110}},
        {39.9f, {0, 10, 39.9f - 15}, {0, 0, 39.9f + 10}},
        {12345.5f, {0, 10, 12330.5f}, {0, 0, 12355.5f}},
        {7.0f, {0, 10, -8}, {0, 0, 17}},
    };
    Scene scene;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        scene.Follow(c.distance);
        ExpectVector(scene.camera.position, c.position, "position");
        ExpectVector(scene.camera.target, c.target, "target");
        ExpectVector(scene.camera.up, Vector3{0, 1, 0}, "up");
        EXPECT_FLOAT_EQ(scene.camera.fovy, 60.0f);
        EXPECT_EQ(scene.camera.projection, CAMERA_PERSPECTIVE);
    }
}

TEST_F(SceneTest, FollowAtZeroPutsTheCameraWhereTheConstructorDoesAndOnlyTurnsItsAimAlongTheTrack)
{
    Scene scene;
    const Camera3D fresh = scene.camera;
    scene.Follow(500.0f);
    scene.Follow(0.0f);
    const Camera3D followed = scene.camera;
    ExpectVector(followed.position, fresh.position, "position");
    ExpectVector(followed.up, fresh.up, "up");
    EXPECT_FLOAT_EQ(followed.fovy, fresh.fovy);
    EXPECT_EQ(followed.projection, fresh.projection);
    // The aim point stays on the centre line at ground level, only further along z.
    EXPECT_FLOAT_EQ(followed.target.x, fresh.target.x);
    EXPECT_FLOAT_EQ(followed.target.y, fresh.target.y);
    EXPECT_FLOAT_EQ(followed.target.z, 10.0f);
}

TEST_F(SceneTest, Begin3DOpensTheModeWithTheFollowCamera)
{
    Scene scene;
    scene.Follow(42.0f);
    pt::BeginTrace();
    scene.Begin3D();
    scene.End3D();
    const std::vector<pt::Event> trace = pt::EndTrace();
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].call, pt::Call::BeginMode3D);
    ExpectVector(trace[0].camera.position, Vector3{0, 10, 27}, "position");
    ExpectVector(trace[0].camera.target, Vector3{0, 0, 52}, "target");
    EXPECT_FLOAT_EQ(trace[0].camera.fovy, 60.0f);
    EXPECT_EQ(trace[1].call, pt::Call::EndMode3D);
}

// What one DrawTrack call sent: the corners of the ground-textured geometry,
// the cubes drawn untextured, and where the first of those came in the trace.
struct Track {
    std::vector<Vector3> ground;
    std::vector<pt::Event> cubes;
    size_t lastGround = 0, firstCube = 0;
    int others = 0;
};

Track ReadTrack(const std::vector<pt::Event> &trace, unsigned int texture)
{
    Track track;
    track.firstCube = trace.size();
    for (size_t i = 0; i < trace.size(); i++) {
        const pt::Event &e = trace[i];
        if (e.call == pt::Call::Vertex && e.texture == texture) {
            track.ground.push_back(e.a);
            track.lastGround = i;
        } else if (e.call == pt::Call::DrawCube) {
            track.cubes.push_back(e);
            track.firstCube = std::min(track.firstCube, i);
        } else if (e.call != pt::Call::Vertex && e.call != pt::Call::SetTexture && e.call != pt::Call::Begin &&
                   e.call != pt::Call::End) {
            track.others++;
        }
    }
    return track;
}

std::vector<float> Distinct(std::vector<float> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The ground is five tiles 40 square, 1 deep, their seams on odd multiples of 20
// so that one is always centred on a multiple of 40 at or below the distance.
TEST_F(SceneTest, TrackTilesSnapToMultiplesOf40)
{
    struct Case {
        float distance;
        float firstTile;
    };
    const Case cases[] = {{0.0f, -40}, {39.9f, -40}, {40.0f, 0}, {79.99f, 0}, {1000.0f, 960}};
    Scene scene;
    ASSERT_NE(groundTexture.id, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        pt::BeginTrace();
        scene.DrawTrack(c.distance);
        const Track track = ReadTrack(pt::EndTrace(), groundTexture.id);
        ASSERT_FALSE(track.ground.empty());
        std::vector<float> xs, ys, zs;
        for (const Vector3 &p : track.ground) {
            xs.push_back(p.x);
            ys.push_back(p.y);
            zs.push_back(p.z);
        }
        EXPECT_EQ(Distinct(xs), (std::vector<float>{-20, 20}));
        EXPECT_EQ(Distinct(ys), (std::vector<float>{-1, 0}));
        std::vector<float> seams;
        for (int k = 0; k <= 5; k++) seams.push_back(c.firstTile - 20 + 40.0f * k);
        EXPECT_EQ(Distinct(zs), seams);
        // Well behind and well ahead of the crawler, whatever the distance.
        EXPECT_LE(seams.front(), c.distance - 60.0f);
        EXPECT_GE(seams.back(), c.distance + 100.0f);
    }
}

// Markings: an edge line along each side of every tile and a dash every 4 units
// along the centre line, all drawn after the ground so they blend over it.
TEST_F(SceneTest, TrackMarksEdgesAndCentreOverTheTiles)
{
    const Color edge{255, 255, 255, 180}, dash{255, 255, 0, 140};
    Scene scene;
    for (float distance : {0.0f, 39.9f, 40.0f, 79.99f, 250.5f}) {
        SCOPED_TRACE(distance);
        const float base = distance < 40 ? 0.0f : distance < 80 ? 40.0f : 240.0f;
        pt::BeginTrace();
        scene.DrawTrack(distance);
        const Track track = ReadTrack(pt::EndTrace(), groundTexture.id);
        EXPECT_EQ(track.others, 0);
        EXPECT_LT(track.lastGround, track.firstCube) << "a marking drawn before the ground it lies on";

        std::vector<float> left, right, centre;
        for (const pt::Event &e : track.cubes) {
            EXPECT_FLOAT_EQ(e.a.y, 0.01f);
            if (e.a.x == 0) {
                ExpectVector(e.b, Vector3{0.15f, 0.05f, 2}, "dash extents");
                EXPECT_EQ(e.color, dash);
                centre.push_back(e.a.z);
            } else {
                ASSERT_TRUE(e.a.x == 10.5f || e.a.x == -10.5f) << e.a.x;
                ExpectVector(e.b, Vector3{0.3f, 0.05f, 40}, "edge extents");
                EXPECT_EQ(e.color, edge);
                (e.a.x > 0 ? left : right).push_back(e.a.z);
            }
        }
        std::vector<float> tileCentres;
        for (int k = -1; k <= 3; k++) tileCentres.push_back(base + 40.0f * k);
        std::sort(left.begin(), left.end());
        std::sort(right.begin(), right.end());
        EXPECT_EQ(left, tileCentres);
        EXPECT_EQ(right, tileCentres);

        // One dash every 4 units along the whole track, across tile seams too.
        std::vector<float> dashes;
        for (int k = 0; k < 50; k++) dashes.push_back(base - 60.0f + 4.0f * k);
        std::sort(centre.begin(), centre.end());
        EXPECT_EQ(centre, dashes);
    }
}

}   // namespace
