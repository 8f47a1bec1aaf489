// The textured box as rlgl sees it, read from the layer's draw trace (no window).
#include "scene/textured_cube.h"

#include "platform_test.h"
#include "rlgl.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<pt::Event> Vertices(const std::vector<pt::Event> &trace)
{
    std::vector<pt::Event> out;
    for (const pt::Event &e : trace)
        if (e.call == pt::Call::Vertex) out.push_back(e);
    return out;
}

float Axis(Vector3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

TEST(TexturedCube, SendsSixFacesEachCoveringItsSideWithTheWholeTexture)
{
    // Distinct extents on every axis, off the origin, so a swapped axis or sign shows.
    const Texture2D texture{7, 256, 256, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    const Color tint{10, 20, 30, 40};
    pt::BeginTrace();
    DrawTexturedCube(texture, Vector3{1, 2, 3}, 2, 4, 6, tint);
    const std::vector<pt::Event> trace = pt::EndTrace();
    const Vector3 low{0, 0, 0}, high{2, 4, 6};

    // Texture selected before the first vertex, quads opened, 24 vertices, closed, default texture back.
    ASSERT_EQ(trace.size(), 28u);
    EXPECT_EQ(trace[0].call, pt::Call::SetTexture);
    EXPECT_EQ(trace[0].texture, 7u);
    EXPECT_EQ(trace[1].call, pt::Call::Begin);
    EXPECT_EQ(trace[1].mode, RL_QUADS);
    EXPECT_EQ(trace[26].call, pt::Call::End);
    EXPECT_EQ(trace[27].call, pt::Call::SetTexture);
    EXPECT_EQ(trace[27].texture, 0u);

    // Each face: one outward axis normal, its four corners on that side of the
    // box and spanning it, the texture's four corners once each.
    int sides = 0;   // one bit per axis and sign
    for (int face = 0; face < 6; face++) {
        const Vector3 normal = trace[2 + face * 4].b;
        int axis = 0;
        while (axis < 3 && Axis(normal, axis) == 0.0f) axis++;
        ASSERT_LT(axis, 3) << "face " << face;
        const bool outward = Axis(normal, axis) > 0.0f;
        sides |= 1 << (axis * 2 + outward);
        int corners = 0, uvs = 0;
        for (int k = 0; k < 4; k++) {
            const int i = face * 4 + k;
            const pt::Event &v = trace[2 + i];
            ASSERT_EQ(v.call, pt::Call::Vertex) << i;
            test::ExpectVector(v.b, normal, "normal of vertex", i);
            EXPECT_FLOAT_EQ(Axis(v.a, axis), Axis(outward ? high : low, axis)) << "vertex " << i << " off its side";
            int corner = 0;
            for (int other = 0, bit = 0; other < 3; other++) {
                if (other == axis) continue;
                const float value = Axis(v.a, other);
                EXPECT_TRUE(value == Axis(low, other) || value == Axis(high, other)) << "vertex " << i;
                corner |= (value == Axis(high, other)) << bit++;
            }
            corners |= 1 << corner;
            EXPECT_TRUE((v.uv.x == 0 || v.uv.x == 1) && (v.uv.y == 0 || v.uv.y == 1)) << "vertex " << i;
            uvs |= 1 << (static_cast<int>(v.uv.x) + 2 * static_cast<int>(v.uv.y));
            EXPECT_EQ(v.texture, 7u) << i;
            EXPECT_EQ(v.mode, RL_QUADS) << i;
            EXPECT_EQ(v.color.r, tint.r) << i;
            EXPECT_EQ(v.color.g, tint.g) << i;
            EXPECT_EQ(v.color.b, tint.b) << i;
            EXPECT_EQ(v.color.a, tint.a) << i;
        }
        EXPECT_EQ(corners, 0xF) << "face " << face << " does not span its side";
        EXPECT_EQ(uvs, 0xF) << "face " << face << " does not show the whole texture";
    }
    EXPECT_EQ(sides, 0x3F) << "a side of the box has no face";
}

// Outward normal of a quad from its winding: counter-clockwise seen from outside
// means the cross product of two edges points the way of the face's normal.
TEST(TexturedCube, EveryFaceWindsCounterClockwiseFromOutside)
{
    pt::BeginTrace();
    DrawTexturedCube(Texture2D{3, 256, 256, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}, Vector3{-5, 1, 9}, 3, 5, 7, WHITE);
    const std::vector<pt::Event> v = Vertices(pt::EndTrace());
    ASSERT_EQ(v.size(), 24u);
    for (int face = 0; face < 6; face++) {
        const Vector3 a = v[face * 4].a, b = v[face * 4 + 1].a, c = v[face * 4 + 2].a;
        const Vector3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
        const Vector3 cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const Vector3 n = v[face * 4].b;
        EXPECT_GT(cross.x * n.x + cross.y * n.y + cross.z * n.z, 0.0f) << "face " << face;
    }
}

TEST(TexturedCube, GroundTileTopFaceSpansTheTrackWithUAcrossAndVAlong)
{
    const float z = 80;
    pt::BeginTrace();
    DrawTexturedCube(Texture2D{5, 256, 256, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}, Vector3{0, -0.5f, z}, 40, 1, 40,
                     WHITE);
    const std::vector<pt::Event> v = Vertices(pt::EndTrace());
    ASSERT_EQ(v.size(), 24u);
    // The third face is the top one.
    for (int i = 8; i < 12; i++) {
        const pt::Event &corner = v[i];
        EXPECT_FLOAT_EQ(corner.a.y, 0.0f);
        EXPECT_FLOAT_EQ(corner.b.y, 1.0f);
        ASSERT_TRUE(corner.a.x == -20.0f || corner.a.x == 20.0f) << corner.a.x;
        ASSERT_TRUE(corner.a.z == z - 20 || corner.a.z == z + 20) << corner.a.z;
        EXPECT_FLOAT_EQ(corner.uv.x, corner.a.x < 0 ? 0.0f : 1.0f) << "u at x " << corner.a.x;
        EXPECT_FLOAT_EQ(corner.uv.y, corner.a.z > z ? 0.0f : 1.0f) << "v at z " << corner.a.z;
    }
}

TEST(TexturedCube, TwoBoxesInARowEachKeepTheirOwnTexture)
{
    pt::BeginTrace();
    DrawTexturedCube(Texture2D{11, 256, 256, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}, Vector3{0, 0, 0}, 1, 1, 1, WHITE);
    DrawTexturedCube(Texture2D{12, 256, 256, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8}, Vector3{2, 0, 0}, 1, 1, 1, WHITE);
    const std::vector<pt::Event> trace = pt::EndTrace();

    std::vector<unsigned int> selected;
    int first = 0, second = 0;
    for (const pt::Event &e : trace) {
        if (e.call == pt::Call::SetTexture) selected.push_back(e.texture);
        if (e.call != pt::Call::Vertex) continue;
        // Each box's vertices carry its own texture, whichever came before.
        if (e.a.x < 1) {
            EXPECT_EQ(e.texture, 11u);
            first++;
        } else {
            EXPECT_EQ(e.texture, 12u);
            second++;
        }
    }
    EXPECT_EQ(first, 24);
    EXPECT_EQ(second, 24);
    EXPECT_EQ(selected, (std::vector<unsigned int>{11, 0, 12, 0}));
}

}   // namespace
