// Head control through the keyboard: sideways moves, lane bounds, jump, slide,
// their sounds, and the hit box. Keys come from the layer's test facility.
#include "crawler/crawler.h"

#include "game/sounds.h"
#include "obstacles/obstacle_field.h"

#include "platform_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string jumpWav = "assets/sounds/jump.wav";
const std::string slideWav = "assets/sounds/slide.wav";

// The two heads' key groups, so every rule is checked for both.
struct HeadKeys {
    const char *name;
    Head Crawler::*head;
    int toPlusX, toMinusX, jump, slide;
    float minX, maxX;
};
const HeadKeys heads[] = {
    {"left", &Crawler::leftHead, KEY_A, KEY_D, KEY_W, KEY_S, 0.1f, 10.0f},
    {"right", &Crawler::rightHead, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, -10.0f, -0.1f},
};

class HeadTest : public testing::Test {
protected:
    void SetUp() override
    {
        pt::Reset();
        LoadSounds();
    }
    void TearDown() override
    {
        UnloadSounds();
        pt::Reset();
    }

    // One Crawler::Update with exactly these keys held; returns the sounds it played.
    std::vector<std::string> Step(Crawler &crawler, std::vector<int> keys, float dt)
    {
        pt::SetKeysDown(std::move(keys));
        pt::BeginTrace();
        crawler.Update(dt, 0.0f, field);
        std::vector<std::string> sounds;
        for (const pt::Event &e : pt::EndTrace())
            if (e.call == pt::Call::PlaySound) sounds.push_back(e.text);
        return sounds;
    }

    ObstacleField field;
};

TEST_F(HeadTest, JumpRisesAndFallsInTenthSecondStepsThenLands)
{
    for (const HeadKeys &k : heads) {
        SCOPED_TRACE(k.name);
        Crawler crawler;
        Head &head = crawler.*k.head;

        EXPECT_EQ(Step(crawler, {k.jump}, 0.1f), std::vector<std::string>{jumpWav});
        EXPECT_NEAR(head.verticalSpeed, 11.0f, 1e-5f);
        EXPECT_NEAR(head.position.y, 2.1f, 1e-5f);
        EXPECT_TRUE(head.isJumping);

        const float heights[] = {2.8f, 3.1f, 3.0f, 2.5f, 1.6f};
        const float speeds[] = {7.0f, 3.0f, -1.0f, -5.0f, -9.0f};
        for (int i = 0; i < 5; i++) {
            EXPECT_TRUE(Step(crawler, {}, 0.1f).empty());
            EXPECT_NEAR(head.position.y, heights[i], 1e-5f) << "update " << i + 2;
            EXPECT_NEAR(head.verticalSpeed, speeds[i], 1e-5f) << "update " << i + 2;
            EXPECT_TRUE(head.isJumping) << "update " << i + 2;
        }

        // The seventh update reaches 0.3 and lands at exactly the ground height.
        Step(crawler, {}, 0.1f);
        EXPECT_EQ(head.position.y, 1.0f);
        EXPECT_EQ(head.verticalSpeed, 0.0f);
        EXPECT_FALSE(head.isJumping);

        // The other head never left the ground.
        const Head &other = &head == &crawler.leftHead ? crawler.rightHead : crawler.leftHead;
        EXPECT_EQ(other.position.y, 1.0f);
        EXPECT_FALSE(other.isJumping);
    }
}

TEST_F(HeadTest, StandingHeadIsPutBackOnTheGroundEveryUpdate)
{
    Crawler crawler;
    for (float dt : {1.0f / 60.0f, 0.5f, 1000.0f}) {
        Step(crawler, {}, dt);
        for (const Head *h : {&crawler.leftHead, &crawler.rightHead}) {
            EXPECT_EQ(h->position.y, 1.0f) << dt;
            EXPECT_EQ(h->verticalSpeed, 0.0f) << dt;
            EXPECT_FALSE(h->isJumping) << dt;
        }
    }
}

TEST_F(HeadTest, SidewaysKeysMoveTheirOwnHeadAndCancelWhenBothHeld)
{
    struct Case {
        const char *name;
        std::vector<int> keys;
        float leftX, rightX;
    };
    const Case cases[] = {
        {"none", {}, 2.0f, -2.0f},
        {"A", {KEY_A}, 3.0f, -2.0f},
        {"D", {KEY_D}, 1.0f, -2.0f},
        {"A and D", {KEY_A, KEY_D}, 2.0f, -2.0f},
        {"Left", {KEY_LEFT}, 2.0f, -1.0f},
        {"Right", {KEY_RIGHT}, 2.0f, -3.0f},
        {"Left and Right", {KEY_LEFT, KEY_RIGHT}, 2.0f, -2.0f},
        {"A and Right", {KEY_A, KEY_RIGHT}, 3.0f, -3.0f},
    };
    for (const Case &c : cases) {
        Crawler crawler;
        Step(crawler, c.keys, 0.1f);
        EXPECT_FLOAT_EQ(crawler.leftHead.position.x, c.leftX) << c.name;
        EXPECT_FLOAT_EQ(crawler.rightHead.position.x, c.rightX) << c.name;
    }
}

TEST_F(HeadTest, LaneBoundsHoldExactlyEvenForAHugeStep)
{
    for (const HeadKeys &k : heads) {
        for (float dt : {1.0f / 60.0f, 1000.0f}) {
            SCOPED_TRACE(std::string(k.name) + " dt " + std::to_string(dt));
            Crawler crawler;
            const Head &head = crawler.*k.head;
            // Enough updates to reach the bound and keep pushing against it.
            for (int i = 0; i < 80 && head.position.x != k.maxX; i++) Step(crawler, {k.toPlusX}, dt);
            Step(crawler, {k.toPlusX}, dt);
            EXPECT_EQ(head.position.x, k.maxX);
            for (int i = 0; i < 200 && head.position.x != k.minX; i++) Step(crawler, {k.toMinusX}, dt);
            Step(crawler, {k.toMinusX}, dt);
            EXPECT_EQ(head.position.x, k.minX);
            EXPECT_EQ(head.position.y, 1.0f);
        }
    }
}

TEST_F(HeadTest, JumpActsOnThePressOnly)
{
    for (const HeadKeys &k : heads) {
        SCOPED_TRACE(k.name);
        Crawler crawler;
        const Head &head = crawler.*k.head;

        // Held through a whole jump and well after landing: one jump, one sound.
        int jumps = 0;
        for (int i = 0; i < 120; i++)
            for (const std::string &s : Step(crawler, {k.jump}, 1.0f / 60.0f)) jumps += s == jumpWav;
        EXPECT_EQ(jumps, 1);
        EXPECT_FALSE(head.isJumping);
        EXPECT_EQ(head.position.y, 1.0f);

        // A fresh press in mid-air changes nothing: the head flies exactly like
        // an undisturbed twin launched in the same update, and plays nothing.
        Crawler twin;
        pt::SetKeysDown({});
        pt::SetKeysDown({k.jump});
        crawler.Update(0.05f, 0.0f, field);
        twin.Update(0.05f, 0.0f, field);
        for (int i = 0; i < 5; i++) {
            pt::SetKeysDown({});
            crawler.Update(0.05f, 0.0f, field);
            twin.Update(0.05f, 0.0f, field);
        }
        ASSERT_TRUE(head.isJumping);
        EXPECT_TRUE(Step(crawler, {k.jump}, 0.05f).empty());
        Step(twin, {}, 0.05f);
        const Head &twinHead = twin.*k.head;
        EXPECT_EQ(head.position.y, twinHead.position.y);
        EXPECT_EQ(head.verticalSpeed, twinHead.verticalSpeed);
        EXPECT_TRUE(head.isJumping);
    }
}

TEST_F(HeadTest, SlideAndJumpInTheSameUpdate)
{
    for (const HeadKeys &k : heads) {
        SCOPED_TRACE(k.name);
        Crawler crawler;
        const Head &head = crawler.*k.head;

        // The slide is decided first, so this update both slides and starts the jump.
        EXPECT_EQ(Step(crawler, {k.slide, k.jump}, 0.1f), (std::vector<std::string>{slideWav, jumpWav}));
        EXPECT_TRUE(head.isSliding);
        EXPECT_TRUE(head.isJumping);

        EXPECT_TRUE(Step(crawler, {k.slide, k.jump}, 0.1f).empty());
        EXPECT_FALSE(head.isSliding);
        EXPECT_TRUE(head.isJumping);
    }
}

TEST_F(HeadTest, SlideKeyHeldThroughAJumpSlidesOnlyAfterTheLandingUpdate)
{
    for (const HeadKeys &k : heads) {
        SCOPED_TRACE(k.name);
        Crawler crawler;
        const Head &head = crawler.*k.head;

        EXPECT_EQ(Step(crawler, {k.jump}, 0.1f), std::vector<std::string>{jumpWav});
        // Updates 2 to 7 of the jump; the seventh lands, and still does not slide.
        for (int i = 2; i <= 7; i++) {
            EXPECT_TRUE(Step(crawler, {k.slide}, 0.1f).empty()) << "update " << i;
            EXPECT_FALSE(head.isSliding) << "update " << i;
        }
        ASSERT_FALSE(head.isJumping);
        EXPECT_EQ(Step(crawler, {k.slide}, 0.1f), std::vector<std::string>{slideWav});
        EXPECT_TRUE(head.isSliding);
    }
}

TEST_F(HeadTest, SlideSoundPlaysOncePerSlide)
{
    for (const HeadKeys &k : heads) {
        SCOPED_TRACE(k.name);
        Crawler crawler;
        const Head &head = crawler.*k.head;

        int slides = 0;
        for (int i = 0; i < 60; i++) {
            slides += static_cast<int>(Step(crawler, {k.slide}, 1.0f / 60.0f).size());
            EXPECT_TRUE(head.isSliding);
        }
        EXPECT_EQ(slides, 1);

        EXPECT_TRUE(Step(crawler, {}, 1.0f / 60.0f).empty());
        EXPECT_FALSE(head.isSliding);
        EXPECT_EQ(Step(crawler, {k.slide}, 1.0f / 60.0f), std::vector<std::string>{slideWav});
    }
}

TEST_F(HeadTest, BothHeadsJumpingInOneUpdatePlayTheJumpSoundTwice)
{
    Crawler crawler;
    EXPECT_EQ(Step(crawler, {KEY_W, KEY_UP}, 1.0f / 60.0f), (std::vector<std::string>{jumpWav, jumpWav}));
    EXPECT_TRUE(crawler.leftHead.isJumping);
    EXPECT_TRUE(crawler.rightHead.isJumping);
}

void ExpectBox(const BoundingBox &got, const BoundingBox &want, const std::string &what)
{
    EXPECT_FLOAT_EQ(got.min.x, want.min.x) << what;
    EXPECT_FLOAT_EQ(got.min.y, want.min.y) << what;
    EXPECT_FLOAT_EQ(got.min.z, want.min.z) << what;
    EXPECT_FLOAT_EQ(got.max.x, want.max.x) << what;
    EXPECT_FLOAT_EQ(got.max.y, want.max.y) << what;
    EXPECT_FLOAT_EQ(got.max.z, want.max.z) << what;
}

// The hit box by the game's sizes: the heads start at x 2 and -2 with their
// centres at the ground height, 1; a head's radius, 1, is half the box's width,
// depth and standing height, so a head on the ground reaches from y 0 to 2;
// sliding lowers only the top, to 1.5 on the ground. Each row brings the heads
// where they are with the crawler's own keys and steps: the lanes end at 0.1
// and 10 for the left head, -10 and -0.1 for the right one, and a jump at steps
// of a tenth of a second passes y 2.1, 2.8 and 3.1.
TEST(HeadBox, WhereverTheKeysLeaveTheHeads)
{
    struct Case {
        const char *name;
        std::vector<int> keys;   // held for every update
        int updates;
        float dt;
        BoundingBox left, right;
    };
    const BoundingBox leftStanding{{1, 0, -1}, {3, 2, 1}}, rightStanding{{-3, 0, -1}, {-1, 2, 1}};
    const Case cases[] = {
        {"where they start", {}, 1, 1 / 60.0f, leftStanding, rightStanding},
        {"left head sliding", {KEY_S}, 1, 1 / 60.0f, {{1, 0, -1}, {3, 1.5f, 1}}, rightStanding},
        {"right head sliding at its outer bound",
         {KEY_RIGHT, KEY_DOWN},
         1,
         1000,
         leftStanding,
         {{-11, 0, -1}, {-9, 1.5f, 1}}},
        {"left head at its outer bound, right at its inner one",
         {KEY_A, KEY_LEFT},
         1,
         1000,
         {{9, 0, -1}, {11, 2, 1}},
         {{-1.1f, 0, -1}, {0.9f, 2, 1}}},
        {"left head at its inner bound", {KEY_D}, 1, 1000, {{-0.9f, 0, -1}, {1.1f, 2, 1}}, rightStanding},
        {"left head a tenth of a second into a jump", {KEY_W}, 1, 0.1f, {{1, 1.1f, -1}, {3, 3.1f, 1}}, rightStanding},
        {"right head at the top of a jump", {KEY_UP}, 3, 0.1f, leftStanding, {{-3, 2.1f, -1}, {-1, 4.1f, 1}}},
        // The slide is settled before the jump: this update still slides, in the air.
        {"left head sliding into a jump", {KEY_S, KEY_W}, 1, 0.1f, {{1, 1.1f, -1}, {3, 2.6f, 1}}, rightStanding},
    };
    for (const Case &c : cases) {
        pt::Reset();
        ObstacleField field;
        Crawler crawler;
        for (int i = 0; i < c.updates; i++) {
            pt::SetKeysDown(c.keys);
            crawler.Update(c.dt, 0.0f, field);
        }
        ExpectBox(crawler.leftHead.GetBoundingBox(), c.left, std::string(c.name) + ", left head");
        ExpectBox(crawler.rightHead.GetBoundingBox(), c.right, std::string(c.name) + ", right head");
    }
    pt::Reset();
}

// A head of any radius: half the box's width, depth and standing height, and a
// slide lowers the top by half of it.
TEST(HeadBox, ScalesWithTheRadius)
{
    struct Case {
        const char *name;
        Vector3 position;
        float radius;
        bool sliding;
        BoundingBox box;
    };
    const Case cases[] = {
        {"half radius, standing", {2, 1, 0}, 0.5f, false, {{1.5f, 0.5f, -0.5f}, {2.5f, 1.5f, 0.5f}}},
        {"double radius, sliding", {-3, 2, 0}, 2, true, {{-5, 0, -2}, {-1, 3, 2}}},
    };
    for (const Case &c : cases) {
        Head head;
        head.position = c.position;
        head.radius = c.radius;
        head.isSliding = c.sliding;
        ExpectBox(head.GetBoundingBox(), c.box, c.name);
    }
}

}   // namespace
