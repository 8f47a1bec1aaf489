// 2D and 3D shapes, all drawn through rlgl into the one batch.
#include "internal.h"
#include "rlgl.h"

#include <cmath>

namespace {

// What `a` and `b` hold depends on the call: a position and a size for rectangles and cubes, two
// end points for a line, the two corners for a bounding box.
void RecordShape(pt::Call call, Vector3 a, Vector3 b, float radius, Color color)
{
    pt::Event e{};
    e.call = call;
    e.a = a;
    e.b = b;
    e.radius = radius;
    e.color = color;
    rlp::Record(e);
}

void SetColor(Color c) { rlColor4ub(c.r, c.g, c.b, c.a); }

void Vertex(Vector3 p) { rlVertex3f(p.x, p.y, p.z); }

// Draws the twelve edges of a box centred on `position` as separate lines. The callers select the
// texture and deal with tracing beforehand.
void Edges(Vector3 position, float width, float height, float length, Color color)
{
    float x0 = position.x - width / 2, x1 = position.x + width / 2;
    float y0 = position.y - height / 2, y1 = position.y + height / 2;
    float z0 = position.z - length / 2, z1 = position.z + length / 2;
    rlBegin(RL_LINES);
    SetColor(color);
    // Four edges around the face at each z, then below the four that join the two faces.
    for (float z : {z0, z1}) {
        rlVertex3f(x0, y0, z), rlVertex3f(x1, y0, z);
        rlVertex3f(x1, y0, z), rlVertex3f(x1, y1, z);
        rlVertex3f(x1, y1, z), rlVertex3f(x0, y1, z);
        rlVertex3f(x0, y1, z), rlVertex3f(x0, y0, z);
    }
    for (float x : {x0, x1})
        for (float y : {y0, y1}) rlVertex3f(x, y, z0), rlVertex3f(x, y, z1);
    rlEnd();
}

constexpr int sphereRings = 16, sphereSlices = 16;

// Unit-sphere points, top pole first, computed once.
struct SpherePoints {
    // One more row and column than there are rings and slices: the last column repeats longitude 0
    // at a full turn, so a slice can use j + 1 without wrapping.
    Vector3 p[sphereRings + 1][sphereSlices + 1];
    SpherePoints()
    {
        for (int i = 0; i <= sphereRings; i++) {
            // Runs from the top pole at i = 0 through the equator at i = 8 to the bottom pole at i
            // = 16.
            float lat = PI / 2 - PI * i / sphereRings;
            for (int j = 0; j <= sphereSlices; j++) {
                float lon = 2 * PI * j / sphereSlices;
                p[i][j] = {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            }
        }
    }
};

}   // namespace

// Replaces the colour's alpha rather than scaling it; 0.5 gives 127, as the fraction is cut off.
Color Fade(Color color, float alpha)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(alpha > 0)) alpha = 0;
    if (alpha > 1) alpha = 1;
    color.a = static_cast<unsigned char>(alpha * 255.0f);
    return color;
}

void DrawRectangle(int posX, int posY, int width, int height, Color color)
{
    // Asked before the mute is taken, because Tracing() is false while a shape call is in progress
    // and the event would be lost. The other shapes keep the same order.
    if (rlp::Tracing())
        RecordShape(pt::Call::DrawRectangle, {float(posX), float(posY), 0}, {float(width), float(height), 0}, 0, color);
    rlp::TraceMute mute;
    float x0 = float(posX), y0 = float(posY), x1 = x0 + width, y1 = y0 + height;
    // Drops any texture set by earlier drawing, so the shape shows its plain colour.
    rlSetTexture(0);
    rlBegin(RL_QUADS);
    SetColor(color);
    // counter-clockwise as seen on the screen, whose y runs down
    rlVertex2f(x0, y0);
    rlVertex2f(x0, y1);
    rlVertex2f(x1, y1);
    rlVertex2f(x1, y0);
    rlEnd();
}

// Approximates the disc with 36 triangles of 10 degrees each, all meeting at the centre.
void DrawCircle(int centerX, int centerY, float radius, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawCircle, {float(centerX), float(centerY), 0}, {}, radius, color);
    rlp::TraceMute mute;
    constexpr int segments = 36;
    float cx = float(centerX), cy = float(centerY);
    rlSetTexture(0);
    rlBegin(RL_TRIANGLES);
    SetColor(color);
    for (int i = 0; i < segments; i++) {
        // A slice's end angle is computed just as the next one's start angle, so neighbours share
        // exactly the same rim point and leave no gap.
        float a0 = 2 * PI * i / segments, a1 = 2 * PI * (i + 1) / segments;
        rlVertex2f(cx, cy);
        // Sine is subtracted because y runs down the screen, which keeps the triangles
        // counter-clockwise to the viewer.
        rlVertex2f(cx + std::cos(a0) * radius, cy - std::sin(a0) * radius);
        rlVertex2f(cx + std::cos(a1) * radius, cy - std::sin(a1) * radius);
    }
    rlEnd();
}

void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawLine3D, startPos, endPos, 0, color);
    rlp::TraceMute mute;
    rlSetTexture(0);
    rlBegin(RL_LINES);
    SetColor(color);
    Vertex(startPos);
    Vertex(endPos);
    rlEnd();
}

void DrawCube(Vector3 position, float width, float height, float length, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawCube, position, {width, height, length}, 0, color);
    rlp::TraceMute mute;
    // `position` is the centre: y 1 with height 2 spans 0 to 2. A single negative dimension would
    // swap two sides and reverse the winding of the faces.
    float x0 = position.x - width / 2, x1 = position.x + width / 2;
    float y0 = position.y - height / 2, y1 = position.y + height / 2;
    float z0 = position.z - length / 2, z1 = position.z + length / 2;
    rlSetTexture(0);
    rlBegin(RL_QUADS);
    SetColor(color);
    // each face counter-clockwise as seen from outside the box
    rlNormal3f(0, 0, 1);
    rlVertex3f(x0, y0, z1), rlVertex3f(x1, y0, z1), rlVertex3f(x1, y1, z1), rlVertex3f(x0, y1, z1);
    rlNormal3f(0, 0, -1);
    rlVertex3f(x1, y0, z0), rlVertex3f(x0, y0, z0), rlVertex3f(x0, y1, z0), rlVertex3f(x1, y1, z0);
    rlNormal3f(0, 1, 0);
    rlVertex3f(x0, y1, z1), rlVertex3f(x1, y1, z1), rlVertex3f(x1, y1, z0), rlVertex3f(x0, y1, z0);
    rlNormal3f(0, -1, 0);
    rlVertex3f(x0, y0, z0), rlVertex3f(x1, y0, z0), rlVertex3f(x1, y0, z1), rlVertex3f(x0, y0, z1);
    rlNormal3f(1, 0, 0);
    rlVertex3f(x1, y0, z1), rlVertex3f(x1, y0, z0), rlVertex3f(x1, y1, z0), rlVertex3f(x1, y1, z1);
    rlNormal3f(-1, 0, 0);
    rlVertex3f(x0, y0, z0), rlVertex3f(x0, y0, z1), rlVertex3f(x0, y1, z1), rlVertex3f(x0, y1, z0);
    rlEnd();
}

void DrawCubeWires(Vector3 position, float width, float height, float length, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawCubeWires, position, {width, height, length}, 0, color);
    rlp::TraceMute mute;
    rlSetTexture(0);
    Edges(position, width, height, length, color);
}

void DrawBoundingBox(BoundingBox box, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawBoundingBox, box.min, box.max, 0, color);
    rlp::TraceMute mute;
    // Edges takes a centre and a size, so the corners are converted: min 1 and max 3 become centre
    // 2 and size 2. The trace event above keeps the corners as given.
    Vector3 centre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2, (box.min.z + box.max.z) / 2};
    rlSetTexture(0);
    Edges(centre, box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z, color);
}

void DrawSphere(Vector3 centerPos, float radius, Color color)
{
    if (rlp::Tracing()) RecordShape(pt::Call::DrawSphere, centerPos, {}, radius, color);
    rlp::TraceMute mute;
    // Built on the first call and reused after that; each sphere only scales and moves these
    // points.
    static const SpherePoints unit;
    auto at = [&](int i, int j) {
        Vector3 n = unit.p[i][j];
        return Vector3{centerPos.x + n.x * radius, centerPos.y + n.y * radius, centerPos.z + n.z * radius};
    };
    rlSetTexture(0);
    rlBegin(RL_TRIANGLES);
    SetColor(color);
    // Going down a ring and along increasing longitude is counter-clockwise from outside.
    for (int i = 0; i < sphereRings; i++) {
        for (int j = 0; j < sphereSlices; j++) {
            // The corners of one patch: a and d on the upper ring, b and c on the lower.
            Vector3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // At the top ring a and d are both the pole, and at the bottom ring b and c are, so
            // the triangle that would have no area is left out. That makes 480 triangles in place
            // of 512.
            if (i > 0) Vertex(a), Vertex(b), Vertex(d);
            if (i < sphereRings - 1) Vertex(b), Vertex(c), Vertex(d);
        }
    }
    rlEnd();
}
