// The follow camera and the track, read from the layer's draw trace.
#include "scene/scene.h"

#include "scene/textures.h"

#include "platform_test.h"
#include "test_support.h"
#include "rlgl.h"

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
    struct Case { float distance; Vector3 position, target; };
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

struct Box {
    Vector3 min, max;
};

// What one DrawTrack call sent, taken apart.
struct Track {
    std::vector<Box> tiles;
    std::vector<pt::Event> edges;
    std::vector<pt::Event> dashes;
    int others = 0;
};

Track ReadTrack(const std::vector<pt::Event> &trace, unsigned int texture)
{
    Track track;
    size_t i = 0;
    while (i < trace.size() && trace[i].call == pt::Call::SetTexture && trace[i].texture == texture) {
        EXPECT_LE(i + 28, trace.size());
        if (i + 28 > trace.size()) break;
        EXPECT_EQ(trace[i + 1].call, pt::Call::Begin);
        EXPECT_EQ(trace[i + 1].mode, RL_QUADS);
        Box box{trace[i + 2].a, trace[i + 2].a};
        for (size_t k = i + 2; k < i + 26; k++) {
            EXPECT_EQ(trace[k].call, pt::Call::Vertex);
            EXPECT_EQ(trace[k].texture, texture);
            box.min = Vector3{std::min(box.min.x, trace[k].a.x), std::min(box.min.y, trace[k].a.y),
                              std::min(box.min.z, trace[k].a.z)};
            box.max = Vector3{std::max(box.max.x, trace[k].a.x), std::max(box.max.y, trace[k].a.y),
                              std::max(box.max.z, trace[k].a.z)};
        }
        EXPECT_EQ(trace[i + 26].call, pt::Call::End);
        EXPECT_EQ(trace[i + 27].call, pt::Call::SetTexture);
        EXPECT_EQ(trace[i + 27].texture, 0u);
        track.tiles.push_back(box);
        i += 28;
    }
    // Markings come only after every tile.
    for (; i < trace.size(); i++) {
        const pt::Event &e = trace[i];
        if (e.call == pt::Call::DrawCube && e.b.x == 0.3f) track.edges.push_back(e);
        else if (e.call == pt::Call::DrawCube && e.b.x == 0.15f) track.dashes.push_back(e);
        else track.others++;
    }
    return track;
}

TEST_F(SceneTest, TrackTilesSnapToMultiplesOf40)
{
    struct Case { float distance; float firstTile; };
    const Case cases[] = {{0.0f, -40}, {39.9f, -40}, {40.0f, 0}, {79.99f, 0}, {1000.0f, 960}};
    Scene scene;
    ASSERT_NE(groundTexture.id, 0u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        pt::BeginTrace();
        scene.DrawTrack(c.distance);
        const Track track = ReadTrack(pt::EndTrace(), groundTexture.id);
        ASSERT_EQ(track.tiles.size(), 5u);
        for (int k = 0; k < 5; k++) {
            const float zc = c.firstTile + 40.0f * k;
            ExpectVector(track.tiles[k].min, Vector3{-20, -1, zc - 20}, "tile min");
            ExpectVector(track.tiles[k].max, Vector3{20, 0, zc + 20}, "tile max");
        }
        // Well behind and well ahead of the crawler, whatever the distance.
        EXPECT_LE(track.tiles.front().min.z, c.distance - 60.0f);
        EXPECT_GE(track.tiles.back().max.z, c.distance + 100.0f);
    }
}

TEST_F(SceneTest, TrackMarksEdgesAndCentreAfterTheTiles)
{
    Scene scene;
    for (float distance : {0.0f, 39.9f, 40.0f, 79.99f, 250.5f}) {
        SCOPED_TRACE(distance);
        const float base = distance < 40 ? 0.0f : distance < 80 ? 40.0f : 240.0f;
        pt::BeginTrace();
        scene.DrawTrack(distance);
        const Track track = ReadTrack(pt::EndTrace(), groundTexture.id);
        EXPECT_EQ(track.tiles.size(), 5u);
        EXPECT_EQ(track.edges.size(), 10u);
        EXPECT_EQ(track.dashes.size(), 50u);
        EXPECT_EQ(track.others, 0);

        std::vector<float> left, right;
        for (const pt::Event &e : track.edges) {
            EXPECT_FLOAT_EQ(e.a.y, 0.01f);
            ExpectVector(e.b, Vector3{0.3f, 0.05f, 40}, "edge extents");
            EXPECT_EQ(e.color.r, 255);
            EXPECT_EQ(e.color.g, 255);
            EXPECT_EQ(e.color.b, 255);
            EXPECT_EQ(e.color.a, 180);
            ASSERT_TRUE(e.a.x == 10.5f || e.a.x == -10.5f) << e.a.x;
            (e.a.x > 0 ? left : right).push_back(e.a.z);
        }
        std::vector<float> tileCentres;
        for (int k = -1; k <= 3; k++) tileCentres.push_back(base + 40.0f * k);
        std::sort(left.begin(), left.end());
        std::sort(right.begin(), right.end());
        EXPECT_EQ(left, tileCentres);
        EXPECT_EQ(right, tileCentres);

        // One dash every 4 units along the whole track, across tile seams too.
        std::vector<float> dashes;
        for (const pt::Event &e : track.dashes) {
            EXPECT_FLOAT_EQ(e.a.x, 0.0f);
            EXPECT_FLOAT_EQ(e.a.y, 0.01f);
            ExpectVector(e.b, Vector3{0.15f, 0.05f, 2}, "dash extents");
            EXPECT_EQ(e.color.r, 255);
            EXPECT_EQ(e.color.g, 255);
            EXPECT_EQ(e.color.b, 0);
            EXPECT_EQ(e.color.a, 140);
            dashes.push_back(e.a.z);
        }
        std::sort(dashes.begin(), dashes.end());
        ASSERT_EQ(dashes.size(), 50u);
        for (int k = 0; k < 50; k++) EXPECT_FLOAT_EQ(dashes[k], base - 60.0f + 4.0f * k) << k;
    }
}

}  // namespace
