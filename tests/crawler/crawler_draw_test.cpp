// The crawler's drawing, read from the layer's draw trace (no window).
#include "crawler/crawler.h"

#include "obstacles/obstacle_field.h"

#include "platform_test.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::ExpectColor;
using test::ExpectVector;

Vector3 Shifted(Vector3 p, float dz) { return {p.x, p.y, p.z + dz}; }

std::vector<pt::Event> DrawTrace(const Crawler &c, float distance)
{
    pt::BeginTrace();
    c.Draw(distance);
    return pt::EndTrace();
}

// A crawler after a few updates with the given keys, so the chain has moved
// off its straight construction line.
void Prepare(Crawler &c, std::vector<int> keys)
{
    pt::Reset();
    ObstacleField field;
    pt::SetKeysDown({});
    for (int i = 0; i < 20; i++) c.Update(1.0f / 60.0f, 0.0f, field);
    pt::SetKeysDown(std::move(keys));
    for (int i = 0; i < 3; i++) c.Update(1.0f / 60.0f, 0.0f, field);
    pt::Reset();
}

struct Look {
    const char *name;
    std::vector<int> keys;
    bool leftSliding, rightSliding;
};

TEST(CrawlerDraw, HeadsChainAndHitBoxesInOrder)
{
    const float d = 123.25f;
    const Look looks[] = {
        {"standing", {}, false, false},
        {"left sliding", {KEY_S}, true, false},
        {"right sliding", {KEY_DOWN}, false, true},
        {"both sliding", {KEY_S, KEY_DOWN}, true, true},
        {"left jumping", {KEY_W}, false, false},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        Crawler c;
        Prepare(c, look.keys);
        ASSERT_EQ(c.leftHead.isSliding, look.leftSliding);
        ASSERT_EQ(c.rightHead.isSliding, look.rightSliding);

        const std::vector<pt::Event> t = DrawTrace(c, d);
        ASSERT_EQ(t.size(), 2u + 9u * 2u + 1u + 2u);

        ASSERT_EQ(t[0].call, pt::Call::DrawSphere);
        ExpectVector(t[0].a, Shifted(c.leftHead.position, d), "left head centre");
        EXPECT_FLOAT_EQ(t[0].radius, look.leftSliding ? 0.5f : 1.0f);
        ExpectColor(t[0].color, look.leftSliding ? VIOLET : BLUE, "left head colour");

        ASSERT_EQ(t[1].call, pt::Call::DrawSphere);
        ExpectVector(t[1].a, Shifted(c.rightHead.position, d), "right head centre");
        EXPECT_FLOAT_EQ(t[1].radius, look.rightSliding ? 0.5f : 1.0f);
        ExpectColor(t[1].color, look.rightSliding ? ORANGE : RED, "right head colour");

        for (int i = 0; i < 9; i++) {
            const pt::Event &line = t[2 + 2 * i];
            const pt::Event &ball = t[3 + 2 * i];
            ASSERT_EQ(line.call, pt::Call::DrawLine3D) << i;
            ExpectVector(line.a, Shifted(c.points[i], d), "link start", i);
            ExpectVector(line.b, Shifted(c.points[i + 1], d), "link end", i);
            ExpectColor(line.color, BLACK, "link", i);
            ASSERT_EQ(ball.call, pt::Call::DrawSphere) << i;
            ExpectVector(ball.a, Shifted(c.points[i], d), "body point", i);
            EXPECT_FLOAT_EQ(ball.radius, 0.3f) << i;
            ExpectColor(ball.color, GRAY, "body point", i);
        }
        ASSERT_EQ(t[20].call, pt::Call::DrawSphere);
        ExpectVector(t[20].a, Shifted(c.points[9], d), "last body point");
        EXPECT_FLOAT_EQ(t[20].radius, 0.3f);
        ExpectColor(t[20].color, GRAY, "last body point");

        const Head *heads[] = {&c.leftHead, &c.rightHead};
        const Color boxColors[] = {MAROON, DARKBLUE};
        for (int h = 0; h < 2; h++) {
            const pt::Event &box = t[21 + h];
            ASSERT_EQ(box.call, pt::Call::DrawBoundingBox) << h;
            const Vector3 p = heads[h]->position;
            const float top = heads[h]->isSliding ? 0.5f : 1.0f;
            ExpectVector(box.a, {p.x - 1, p.y - 1, d - 1}, "box min", h);
            ExpectVector(box.b, {p.x + 1, p.y + top, d + 1}, "box max", h);
            ExpectColor(box.color, boxColors[h], "box", h);
        }
    }
}

TEST(CrawlerDraw, StandingHeadOnTheGroundAtADistance)
{
    // Straight from construction: the first frame of a run.
    Crawler c;
    const std::vector<pt::Event> t = DrawTrace(c, 40.0f);
    ASSERT_EQ(t.size(), 23u);
    ExpectVector(t[0].a, {2, 1, 40}, "left head");
    EXPECT_FLOAT_EQ(t[0].radius, 1.0f);
    ExpectVector(t[21].a, {1, 0, 39}, "left box min");
    ExpectVector(t[21].b, {3, 2, 41}, "left box max");
    ExpectVector(t[22].a, {-3, 0, 39}, "right box min");
    ExpectVector(t[22].b, {-1, 2, 41}, "right box max");
    for (int i = 0; i < 9; i++) ExpectVector(t[3 + 2 * i].a, {2.0f - 4.0f * i / 9.0f, 1, 40}, "body point", i);

    // Sliding shrinks the sphere about the same centre and lowers the box top.
    c.leftHead.isSliding = true;
    const std::vector<pt::Event> s = DrawTrace(c, 40.0f);
    ExpectVector(s[0].a, {2, 1, 40}, "sliding left head");
    EXPECT_FLOAT_EQ(s[0].radius, 0.5f);
    ExpectVector(s[21].a, {1, 0, 39}, "sliding box min");
    ExpectVector(s[21].b, {3, 1.5f, 41}, "sliding box max");
}

}  // namespace
