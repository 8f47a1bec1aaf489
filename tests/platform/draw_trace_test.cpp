// Drawing with no window: every call lands in the trace and nothing else
// happens. This is what lets the game's drawing be tested headless.
#include "platform_test.h"
#include "raylib.h"
#include "rlgl.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks what is recorded when drawing calls run without a window. Traced tests put raylib and
// rlgl calls between pt::BeginTrace and pt::EndTrace, then compare the returned events in call
// order. A shape call becomes one event with its arguments, while a vertex event depends on state
// set earlier, such as the current texture, mode and colour. The last tests cover untraced calls
// with no window and the alpha arithmetic of Fade.
bool Equal(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Equal(Color a, Color b) { return test::SameColor(a, b); }

TEST(DrawTrace, EachShapeIsOneEventWithItsArguments)
{
    struct Case {
        std::string name;
        // A plain function pointer, so the lambdas below cannot capture; the arguments are written
        // out in both the call and the expected event.
        void (*draw)();
        pt::Event want;
    };
    auto event = [](pt::Call call, Vector3 a, Vector3 b, float radius, Color color) {
        // Zeroes the fields not passed in, such as uv and texture, which the loop below does not
        // compare. What b means depends on the call: the size of a cube or rectangle, the second
        // end of a line, the upper corner of a bounding box.
        pt::Event e{};
        e.call = call, e.a = a, e.b = b, e.radius = radius, e.color = color;
        return e;
    };
    const Case cases[] = {
        {"cube",
         [] {
             DrawCube({1, 2, 3}, 4, 5, 6, RED);
         },
         event(pt::Call::DrawCube, {1, 2, 3}, {4, 5, 6}, 0, RED)},
        {"cube wires",
         [] {
             DrawCubeWires({1, 2, 3}, 4, 5, 6, MAGENTA);
         },
         event(pt::Call::DrawCubeWires, {1, 2, 3}, {4, 5, 6}, 0, MAGENTA)},
        {"sphere",
         [] {
             DrawSphere({1, 1, 30}, 0.5f, VIOLET);
         },
         event(pt::Call::DrawSphere, {1, 1, 30}, {}, 0.5f, VIOLET)},
        {"line",
         [] {
             DrawLine3D({0.1f, 1.6f, 140}, {10, 1.6f, 140}, YELLOW);
         },
         event(pt::Call::DrawLine3D, {0.1f, 1.6f, 140}, {10, 1.6f, 140}, 0, YELLOW)},
        {"bounding box",
         [] {
             DrawBoundingBox({{-1, 0, 9}, {1, 2, 11}}, MAROON);
         },
         event(pt::Call::DrawBoundingBox, {-1, 0, 9}, {1, 2, 11}, 0, MAROON)},
        {"rectangle", [] { DrawRectangle(-5, 7, 30, 40, Fade(BLACK, 0.2f)); },
         event(pt::Call::DrawRectangle, {-5, 7, 0}, {30, 40, 0}, 0, {0, 0, 0, 51})},
        {"circle", [] { DrawCircle(30, 700, 10, MAROON); }, event(pt::Call::DrawCircle, {30, 700, 0}, {}, 10, MAROON)},
    };
    for (const Case &k : cases) {
        pt::BeginTrace();
        k.draw();
        std::vector<pt::Event> trace = pt::EndTrace();
        // Fatal on a wrong count, so trace[0] below exists.
        ASSERT_EQ(trace.size(), 1u) << k.name;
        const pt::Event &got = trace[0];
        EXPECT_EQ(got.call, k.want.call) << k.name;
        EXPECT_TRUE(Equal(got.a, k.want.a)) << k.name;
        EXPECT_TRUE(Equal(got.b, k.want.b)) << k.name;
        EXPECT_EQ(got.radius, k.want.radius) << k.name;
        EXPECT_TRUE(Equal(got.color, k.want.color)) << k.name;
    }
}

TEST(DrawTrace, RlglCallsAreRecordedWithTheAttributesCurrentAtEachVertex)
{
    pt::BeginTrace();
    rlSetTexture(7);
    rlBegin(RL_QUADS);
    rlColor4ub(1, 2, 3, 4);
    rlNormal3f(0, 0, -1);
    rlTexCoord2f(1, 0);
    rlVertex3f(-1, 0, 5);
    rlTexCoord2f(0.25f, 0.75f);
    // Set after the first vertex, so it must not alter v0.
    rlColor4ub(9, 8, 7, 6);
    rlVertex2f(3, 4);
    rlEnd();
    rlSetTexture(0);
    std::vector<pt::Event> trace = pt::EndTrace();

    // Colour, normal and texture coordinate calls add no events of their own: two SetTexture, one
    // Begin, two Vertex and one End make 6.
    ASSERT_EQ(trace.size(), 6u);
    EXPECT_EQ(trace[0].call, pt::Call::SetTexture);
    EXPECT_EQ(trace[0].texture, 7u);
    EXPECT_EQ(trace[1].call, pt::Call::Begin);
    EXPECT_EQ(trace[1].mode, RL_QUADS);

    const pt::Event &v0 = trace[2], &v1 = trace[3];
    EXPECT_EQ(v0.call, pt::Call::Vertex);
    EXPECT_TRUE(Equal(v0.a, {-1, 0, 5}));
    // In a vertex event, b holds the normal and a the position.
    EXPECT_TRUE(Equal(v0.b, {0, 0, -1}));
    EXPECT_EQ(v0.uv.x, 1);
    EXPECT_EQ(v0.uv.y, 0);
    EXPECT_TRUE(Equal(v0.color, {1, 2, 3, 4}));
    EXPECT_EQ(v0.texture, 7u);
    EXPECT_EQ(v0.mode, RL_QUADS);
    EXPECT_EQ(v1.call, pt::Call::Vertex);
    // rlVertex2f takes no z, and 0 is recorded for it.
    EXPECT_TRUE(Equal(v1.a, {3, 4, 0}));
    EXPECT_EQ(v1.uv.x, 0.25f);
    EXPECT_EQ(v1.uv.y, 0.75f);
    EXPECT_TRUE(Equal(v1.color, {9, 8, 7, 6}));

    EXPECT_EQ(trace[4].call, pt::Call::End);
    EXPECT_EQ(trace[5].call, pt::Call::SetTexture);
    EXPECT_EQ(trace[5].texture, 0u);
}

TEST(DrawTrace, ShapesHideTheirOwnVerticesButNotTheCallersAfterwards)
{
    pt::BeginTrace();
    DrawBoundingBox({{0, 0, 0}, {1, 1, 1}}, RED);   // drawn as wires, recorded once as itself
    DrawSphere({0, 0, 0}, 1, RED);
    rlBegin(RL_LINES);
    rlVertex3f(0, 0, 0);
    rlEnd();
    std::vector<pt::Event> trace = pt::EndTrace();
    // One event per shape plus Begin, Vertex and End; vertices recorded from inside the two shapes
    // would raise the count.
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[0].call, pt::Call::DrawBoundingBox);
    EXPECT_EQ(trace[1].call, pt::Call::DrawSphere);
    EXPECT_EQ(trace[2].call, pt::Call::Begin);
    EXPECT_EQ(trace[3].call, pt::Call::Vertex);
    EXPECT_EQ(trace[3].mode, RL_LINES);
    EXPECT_EQ(trace[4].call, pt::Call::End);
}

TEST(DrawTrace, WithoutAWindowNothingIsDrawnOrUploaded)
{
    EXPECT_EQ(rlGetTextureIdDefault(), 0u);
    Color pixels[4] = {RED, RED, RED, RED};
    Texture2D texture{};
    const std::string log = test::StdoutOf([&] {
        texture = LoadTextureFromImage({pixels, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
    });
    // With no graphics context the upload has to fail with id 0 and log a warning.
    EXPECT_EQ(texture.id, 0u);
    EXPECT_NE(log.find("WARNING: TEXTURE"), std::string::npos) << log;

    // A whole frame's worth of calls, far beyond one batch, must be harmless.
    BeginDrawing();
    ClearBackground(SKYBLUE);
    BeginMode3D({{0, 10, -15}, {0, 0, 0}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE});
    for (int i = 0; i < 100; i++) DrawSphere({0, 1, float(i)}, 1, BLUE);
    DrawCubeWires({0, 0, 0}, 1, 1, 1, RED);
    rlSetTexture(5);
    rlBegin(RL_QUADS);
    for (int i = 0; i < 4; i++) rlVertex3f(float(i), 0, 0);
    rlEnd();
    rlSetTexture(0);
    rlDrawRenderBatchActive();
    EndMode3D();
    DrawRectangle(0, 0, 10, 10, RED);
    EndDrawing();
    // No upload here produced this id, so unloading has to tolerate it without a window.
    UnloadTexture(Texture2D{3, 2, 2, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8});
    EXPECT_EQ(pt::LastFrameDrawCalls(), 0);
}

TEST(Fade, ReplacesAlphaWithTheClampedFractionOf255Truncated)
{
    struct Case {
        float alpha;
        unsigned char a;
    };
    for (Case k : {Case{0.2f, 51}, Case{0.5f, 127}, Case{1, 255}, Case{0, 0}, Case{-0.5f, 0}, Case{1.5f, 255},
                   Case{0.999f, 254}}) {
        // The input alpha of 200 must be replaced, not scaled. Truncation shows at 0.5 * 255 =
        // 127.5, giving 127, and at 0.999 * 255 = 254.7, giving 254; -0.5 and 1.5 clamp to 0 and
        // 255.
        Color c = Fade({10, 20, 30, 200}, k.alpha);
        EXPECT_EQ(c.a, k.a) << k.alpha;
        EXPECT_EQ(c.r, 10);
        EXPECT_EQ(c.g, 20);
        EXPECT_EQ(c.b, 30);
    }
}

}   // namespace
