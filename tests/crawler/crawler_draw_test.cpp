// The crawler's drawing, read from the layer's draw trace (no window): what is
// drawn where and in which colour, whatever the order of the calls.
#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::ExpectVector;

std::vector<pt::Event> DrawTrace(const Crawler &c, float distance)
{
    pt::BeginTrace();
    c.Draw(distance);
    return pt::EndTrace();
}

// The calls of one kind drawn in one colour.
std::vector<pt::Event> Drawn(const std::vector<pt::Event> &trace, pt::Call call, Color color)
{
    std::vector<pt::Event> found;
    for (const pt::Event &e : trace)
        if (e.call == call && test::SameColor(e.color, color)) found.push_back(e);
    return found;
}

bool SamePoint(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One sphere of `color`, centred at `centre`, of `radius`.
void ExpectSphere(const std::vector<pt::Event> &trace, Color color, Vector3 centre, float radius, const char *what)
{
    const std::vector<pt::Event> spheres = Drawn(trace, pt::Call::DrawSphere, color);
    ASSERT_EQ(spheres.size(), 1u) << what;
    ExpectVector(spheres[0].a, centre, what);
    EXPECT_FLOAT_EQ(spheres[0].radius, radius) << what;
}

// One box of `color` spanning `min` to `max`.
void ExpectBox(const std::vector<pt::Event> &trace, Color color, Vector3 min, Vector3 max, const char *what)
{
    const std::vector<pt::Event> boxes = Drawn(trace, pt::Call::DrawBoundingBox, color);
    ASSERT_EQ(boxes.size(), 1u) << what;
    ExpectVector(boxes[0].a, min, what);
    ExpectVector(boxes[0].b, max, what);
}

// The body: a grey ball on every point and a black link between each two
// neighbours, in world space; nothing else grey or black.
void ExpectBody(const std::vector<pt::Event> &trace, const std::vector<Vector3> &points)
{
    const std::vector<pt::Event> balls = Drawn(trace, pt::Call::DrawSphere, GRAY);
    ASSERT_EQ(balls.size(), points.size());
    for (size_t i = 0; i < points.size(); i++) {
        int found = 0;
        for (const pt::Event &ball : balls) found += SamePoint(ball.a, points[i]) && ball.radius == 0.3f;
        EXPECT_EQ(found, 1) << "ball on point " << i;
    }
    const std::vector<pt::Event> links = Drawn(trace, pt::Call::DrawLine3D, BLACK);
    ASSERT_EQ(links.size(), points.size() - 1);
    for (size_t i = 0; i + 1 < points.size(); i++) {
        int found = 0;
        for (const pt::Event &link : links)
            found += (SamePoint(link.a, points[i]) && SamePoint(link.b, points[i + 1])) ||
                     (SamePoint(link.a, points[i + 1]) && SamePoint(link.b, points[i]));
        EXPECT_EQ(found, 1) << "link from point " << i;
    }
}

struct Look {
    const char *name;
    bool leftSliding, rightSliding;
    Color left, right;
    float leftRadius, rightRadius, leftTop, rightTop;   // box tops above the ground
};

// A fresh crawler, as on a run's first frame, drawn 40 along the track: every
// figure below is worked out from its construction, heads 1 up at x = 2 and -2,
// the body in a straight line between them.
TEST(CrawlerDraw, HeadsBodyAndHitBoxesOfAFreshCrawler)
{
    const Look looks[] = {
        {"standing", false, false, BLUE, RED, 1.0f, 1.0f, 2.0f, 2.0f},
        {"left sliding", true, false, VIOLET, RED, 0.5f, 1.0f, 1.5f, 2.0f},
        {"right sliding", false, true, BLUE, ORANGE, 1.0f, 0.5f, 2.0f, 1.5f},
        {"both sliding", true, true, VIOLET, ORANGE, 0.5f, 0.5f, 1.5f, 1.5f},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        Crawler c;
        c.leftHead.isSliding = look.leftSliding;
        c.rightHead.isSliding = look.rightSliding;
        const std::vector<pt::Event> t = DrawTrace(c, 40.0f);
        EXPECT_EQ(t.size(), 23u) << "two heads, ten balls, nine links, two boxes";

        // A sliding head shrinks about the same centre and lowers its box's top.
        ExpectSphere(t, look.left, {2, 1, 40}, look.leftRadius, "left head");
        ExpectSphere(t, look.right, {-2, 1, 40}, look.rightRadius, "right head");
        ExpectBox(t, MAROON, {1, 0, 39}, {3, look.leftTop, 41}, "left hit box");
        ExpectBox(t, DARKBLUE, {-3, 0, 39}, {-1, look.rightTop, 41}, "right hit box");

        std::vector<Vector3> body;
        for (int i = 0; i < 10; i++) body.push_back({2.0f - 4.0f * i / 9.0f, 1, 40});
        ExpectBody(t, body);
    }
}

// After some steering and a jump, the drawing follows the crawler's own state:
// the heads and body where they are, the boxes exactly as the collision test sees them.
TEST(CrawlerDraw, FollowsTheMovedCrawlerAlongTheTrack)
{
    Crawler c;
    ObstacleField field;
    pt::SetKeysDown({KEY_A, KEY_W, KEY_DOWN});
    for (int i = 0; i < 12; i++) c.Update(1.0f / 60.0f, 0.0f, field);
    pt::Reset();
    ASSERT_GT(c.leftHead.position.y, 1.0f) << "the left head is in the air";
    ASSERT_TRUE(c.rightHead.isSliding);

    const float d = 123.25f;
    auto world = [d](Vector3 p) { return Vector3{p.x, p.y, p.z + d}; };
    const std::vector<pt::Event> t = DrawTrace(c, d);
    ExpectSphere(t, BLUE, world(c.leftHead.position), 1.0f, "left head");
    ExpectSphere(t, ORANGE, world(c.rightHead.position), 0.5f, "right head");
    const BoundingBox left = c.leftHead.GetBoundingBox(), right = c.rightHead.GetBoundingBox();
    ExpectBox(t, MAROON, world(left.min), world(left.max), "left hit box");
    ExpectBox(t, DARKBLUE, world(right.min), world(right.max), "right hit box");
    std::vector<Vector3> body;
    for (int i = 0; i < c.pointCount; i++) body.push_back(world(c.points[i]));
    ExpectBody(t, body);
}

}   // namespace
