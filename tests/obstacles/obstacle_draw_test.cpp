// Obstacle drawing, read from the layer's draw trace (no window): each kind's
// texture, drawn size and outline, and the overhead bar's two yellow lines.
#include "obstacles/obstacle_field.h"

#include "scene/textures.h"

#include "platform_test.h"
#include "test_support.h"
#include "rlgl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using test::ExpectColor;
using test::ExpectVector;

// Compares within 1e-5 because the expected ends come from sums such as 5.05 - 4.95, which single
// precision gives as 0.1 only up to rounding. The tolerance is still far below the 0.05 between
// the bar's two lines.
void ExpectNear(Vector3 actual, Vector3 expected, const char *what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Stand-in texture ids, so the trace tells the five textures apart without a window.
class ObstacleDrawTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The ids must differ from each other and from 0, since TexturedCubeAt takes a switch to
        // texture 0 as the end of a cube. No obstacle case expects 10.
        groundTexture.id = 10;
        brickTexture.id = 11;
        concreteTexture.id = 12;
        pitTexture.id = 13;
        stripeTexture.id = 14;
        // A new field already holds its first rows; they would add their own events to the trace.
        field.obstacles.clear();
    }

    // Records one drawing of the field. Callers fill the obstacle list first, then read the events
    // by position.
    std::vector<pt::Event> Draw()
    {
        pt::BeginTrace();
        field.Draw();
        return pt::EndTrace();
    }

    ObstacleField field;
};

// The box that DrawTexturedCube sent, from its vertices.
struct Drawn {
    unsigned texture = 0;
    // The bounds start inside out, so the first vertex replaces both corners.
    Vector3 min{1e9f, 1e9f, 1e9f}, max{-1e9f, -1e9f, -1e9f};
    int vertices = 0;
    bool allWhite = true;
    size_t next = 0;   // index of the first event after the cube
};

// Reads one cube from the event that sets its texture up to the one that sets texture 0, growing
// the bounds with each vertex between. If that end never comes, next lies past the trace, and the
// caller's bounds assertion fails.
Drawn TexturedCubeAt(const std::vector<pt::Event> &t, size_t start)
{
    Drawn d;
    // A fatal assertion needs a function that returns void, so this one only records the failure.
    // On an empty trace, at() throws.
    EXPECT_EQ(t.at(start).call, pt::Call::SetTexture);
    d.texture = t.at(start).texture;
    size_t i = start + 1;
    for (; i < t.size() && !(t[i].call == pt::Call::SetTexture && t[i].texture == 0); i++) {
        if (t[i].call != pt::Call::Vertex) continue;
        const Vector3 p = t[i].a;
        d.min = {std::min(d.min.x, p.x), std::min(d.min.y, p.y), std::min(d.min.z, p.z)};
        d.max = {std::max(d.max.x, p.x), std::max(d.max.y, p.y), std::max(d.max.z, p.z)};
        d.vertices++;
        const Color c = t[i].color;
        // One vertex of another colour clears the flag for good. White leaves the texture's own
        // colours unchanged, as vertex colour multiplies them.
        d.allWhite = d.allWhite && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
    }
    d.next = i + 1;
    return d;
}

TEST_F(ObstacleDrawTest, EachKindHasItsTextureDrawnHeightAndOutline)
{
    struct Case {
        const char *name;
        Obstacle obstacle;
        unsigned texture;
        float drawnHeight;
        Color wire;
    };
    // Only the pits are drawn at another height than their size: 0.4 instead of 0.1, centred on y
    // 0, so from -0.2 to 0.2. Both pit kinds share texture 13 and the outline colour.
    const Case cases[] = {
        {"wall", {ObstacleKind::Wall, {4.2f, 3.0f, 60}, {3.4f, 6.0f, 2.0f}}, 11, 6.0f, {80, 20, 10, 255}},
        {"low barrier",
         {ObstacleKind::LowBarrier, {-5.05f, 0.75f, 75}, {9.9f, 1.5f, 2.0f}},
         12,
         1.5f,
         {80, 80, 70, 255}},
        {"pit", {ObstacleKind::Pit, {-3.3f, 0.0f, 110}, {4.1f, 0.1f, 4.0f}}, 13, 0.4f, {40, 0, 0, 255}},
        {"centre pit", {ObstacleKind::CenterPit, {0.0f, 0.0f, 200}, {7.0f, 0.1f, 8.0f}}, 13, 0.4f, {40, 0, 0, 255}},
        {"overhead bar", {ObstacleKind::OverheadBar, {5.05f, 3.6f, 140}, {9.9f, 4.0f, 2.0f}}, 14, 4.0f, MAGENTA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        field.obstacles.assign(1, c.obstacle);
        const std::vector<pt::Event> t = Draw();
        const Obstacle &o = c.obstacle;

        // Starting at event 0 also requires that nothing is drawn before the cube.
        const Drawn cube = TexturedCubeAt(t, 0);
        EXPECT_EQ(cube.texture, c.texture);
        // Six faces of four corners each.
        EXPECT_EQ(cube.vertices, 24);
        EXPECT_TRUE(cube.allWhite);
        // Width and depth come from the obstacle's size, the height from the case. The pit at x
        // -3.3, 4.1 wide, must start at x -5.35 and y -0.2.
        ExpectVector(cube.min,
                     {o.position.x - o.size.x / 2, o.position.y - c.drawnHeight / 2, o.position.z - o.size.z / 2},
                     "cube min");
        ExpectVector(cube.max,
                     {o.position.x + o.size.x / 2, o.position.y + c.drawnHeight / 2, o.position.z + o.size.z / 2},
                     "cube max");

        // Guards the index below when the cube was the last thing drawn or had no end.
        ASSERT_LT(cube.next, t.size());
        const pt::Event &wires = t[cube.next];
        ASSERT_EQ(wires.call, pt::Call::DrawCubeWires);
        ExpectVector(wires.a, o.position, "outline centre");
        ExpectVector(wires.b, {o.size.x, c.drawnHeight, o.size.z}, "outline size");
        ExpectColor(wires.color, c.wire, "outline");

        const size_t lines = o.kind == ObstacleKind::OverheadBar ? 2 : 0;
        // The count rules out extra events: after the cube come one outline and, for the bar
        // alone, two lines.
        EXPECT_EQ(t.size(), cube.next + 1 + lines);
    }
}

TEST_F(ObstacleDrawTest, OverheadBarMarksItsUndersideWithTwoYellowLines)
{
    field.obstacles.assign(1, {ObstacleKind::OverheadBar, {5.05f, 3.6f, 140}, {9.9f, 4.0f, 2.0f}});
    const std::vector<pt::Event> t = Draw();
    // The size is unsigned, so subtracting 2 from a shorter trace would wrap to a huge index.
    ASSERT_GE(t.size(), 2u);
    const pt::Event &low = t[t.size() - 2];
    const pt::Event &high = t[t.size() - 1];
    ASSERT_EQ(low.call, pt::Call::DrawLine3D);
    ASSERT_EQ(high.call, pt::Call::DrawLine3D);
    // The line runs the bar's full width, 5.05 - 4.95 = 0.1 to 10, at its underside, 3.6 - 2 =
    // 1.6, and halfway through its depth. The second lies 0.05 higher.
    ExpectNear(low.a, {0.1f, 1.6f, 140}, "first line start");
    ExpectNear(low.b, {10.0f, 1.6f, 140}, "first line end");
    ExpectNear(high.a, {0.1f, 1.65f, 140}, "second line start");
    ExpectNear(high.b, {10.0f, 1.65f, 140}, "second line end");
    ExpectColor(low.color, YELLOW, "first line");
    ExpectColor(high.color, YELLOW, "second line");
}

TEST_F(ObstacleDrawTest, WallIsDrawnAsLargeAsItsHitBox)
{
    const Obstacle wall{ObstacleKind::Wall, {7.0f, 3.0f, 90}, {5.9f, 6.0f, 2.0f}};
    field.obstacles.assign(1, wall);
    const Drawn cube = TexturedCubeAt(Draw(), 0);
    const BoundingBox box = wall.GetBoundingBox();
    ExpectVector(cube.min, box.min, "min");
    ExpectVector(cube.max, box.max, "max");
    // Fixed numbers catch a cube and a hit box that are wrong in the same way, which the
    // comparison above would let through.
    EXPECT_FLOAT_EQ(cube.min.y, 0.0f);
    EXPECT_FLOAT_EQ(cube.max.y, 6.0f);
}

TEST_F(ObstacleDrawTest, ObstaclesAreDrawnInListOrderWhereTheyAre)
{
    // The z values 20, 50, 48 are in neither rising nor falling order, so sorting by distance
    // either way would show.
    field.obstacles = {
        {ObstacleKind::CenterPit, {0, 0, 20}, {7, 0.1f, 8}},
        {ObstacleKind::Wall, {3, 3, 50}, {3, 6, 2}},
        {ObstacleKind::OverheadBar, {-5.05f, 3.6f, 48}, {9.9f, 4, 2}},
    };
    std::vector<float> wireZ;
    for (const pt::Event &e : Draw())
        if (e.call == pt::Call::DrawCubeWires) wireZ.push_back(e.a.z);
    EXPECT_EQ(wireZ, (std::vector<float>{20, 50, 48}));
}

TEST_F(ObstacleDrawTest, EmptyFieldDrawsNothing) { EXPECT_TRUE(Draw().empty()); }

}   // namespace
