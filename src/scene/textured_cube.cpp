#include "scene/textured_cube.h"

#include "rlgl.h"

namespace {

// A corner picks the low (0) or high (1) side on each axis and says where on the texture it sits.
struct Corner {
    int x, y, z;
    float u, v;
};

struct Face {
    float nx, ny, nz;
    Corner corners[4];
};

// Every face counter-clockwise seen from outside, the whole texture once on each.
constexpr Face faces[6] = {
    {0, 0, 1, {{0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 0, 1}}},
    {0, 0, -1, {{0, 0, 0, 1, 0}, {0, 1, 0, 1, 1}, {1, 1, 0, 0, 1}, {1, 0, 0, 0, 0}}},
    {0, 1, 0, {{0, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 0, 1, 1}}},
    {0, -1, 0, {{0, 0, 0, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 1, 0, 0}, {0, 0, 1, 1, 0}}},
    {1, 0, 0, {{1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {1, 1, 1, 0, 1}, {1, 0, 1, 0, 0}}},
    {-1, 0, 0, {{0, 0, 0, 0, 0}, {0, 0, 1, 1, 0}, {0, 1, 1, 1, 1}, {0, 1, 0, 0, 1}}},
};

}   // namespace

void DrawTexturedCube(Texture2D texture, Vector3 position, float width, float height, float length, Color color)
{
    const float x[2] = {position.x - width * 0.5f, position.x + width * 0.5f};
    const float y[2] = {position.y - height * 0.5f, position.y + height * 0.5f};
    const float z[2] = {position.z - length * 0.5f, position.z + length * 0.5f};

    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(color.r, color.g, color.b, color.a);
    for (const Face &face : faces) {
        rlNormal3f(face.nx, face.ny, face.nz);
        for (const Corner &c : face.corners) {
            rlTexCoord2f(c.u, c.v);
            rlVertex3f(x[c.x], y[c.y], z[c.z]);
        }
    }
    rlEnd();
    rlSetTexture(0);
}
