#include "scene/textured_cube.h"

#include "rlgl.h"

void DrawTexturedCube(Texture2D texture, Vector3 position, float width, float height, float length, Color color)
{
    const float x0 = position.x - width * 0.5f, x1 = position.x + width * 0.5f;
    const float y0 = position.y - height * 0.5f, y1 = position.y + height * 0.5f;
    const float z0 = position.z - length * 0.5f, z1 = position.z + length * 0.5f;

    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(color.r, color.g, color.b, color.a);

    // Every face counter-clockwise seen from outside, the whole texture once on each.
    rlNormal3f(0.0f, 0.0f, 1.0f);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x0, y0, z1);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x1, y0, z1);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x1, y1, z1);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x0, y1, z1);

    rlNormal3f(0.0f, 0.0f, -1.0f);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x0, y0, z0);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x0, y1, z0);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x1, y1, z0);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x1, y0, z0);

    rlNormal3f(0.0f, 1.0f, 0.0f);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x0, y1, z0);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x0, y1, z1);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x1, y1, z1);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x1, y1, z0);

    rlNormal3f(0.0f, -1.0f, 0.0f);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x0, y0, z0);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x1, y0, z0);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x1, y0, z1);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x0, y0, z1);

    rlNormal3f(1.0f, 0.0f, 0.0f);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x1, y0, z0);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x1, y1, z0);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x1, y1, z1);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x1, y0, z1);

    rlNormal3f(-1.0f, 0.0f, 0.0f);
    rlTexCoord2f(0.0f, 0.0f);
    rlVertex3f(x0, y0, z0);
    rlTexCoord2f(1.0f, 0.0f);
    rlVertex3f(x0, y0, z1);
    rlTexCoord2f(1.0f, 1.0f);
    rlVertex3f(x0, y1, z1);
    rlTexCoord2f(0.0f, 1.0f);
    rlVertex3f(x0, y1, z0);

    rlEnd();
    rlSetTexture(0);
}
