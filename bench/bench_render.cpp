// Frames per second of the busiest running screen, drawn with the layer's own
// calls at 1280 x 720 with no frame cap: the track, a full field of obstacles,
// the divider, the crawler and the score. Needs a display (Xvfb will do).
#include "platform_test.h"
#include "raylib.h"
#include "rlgl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// DrawFrame picks these by index, 0 for the ground and 1 to 4 through Kind::texture, so the order
// main fills them in must match the kinds table.
Texture2D textures[5];   // ground, brick, concrete, pit, stripe

// A 256 x 256 two-colour checker, enough to make the sampler work for every pixel.
Texture2D MakeTexture(Color a, Color b, int cell)
{
    constexpr int size = 256;
    // UnloadImage frees this buffer along with the image, so it has to come from malloc rather
    // than new or a local array.
    auto *pixels = static_cast<Color *>(std::malloc(size * size * sizeof(Color)));
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) pixels[y * size + x] = ((x / cell + y / cell) % 2) ? a : b;
    Image image{pixels, size, size, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    Texture2D texture = LoadTextureFromImage(image);
    UnloadImage(image);
    return texture;
}

// A box with the whole texture on each face, the way the game draws its tiles and obstacles.
void TexturedBox(Texture2D texture, Vector3 c, float w, float h, float l)
{
    float x0 = c.x - w / 2, x1 = c.x + w / 2, y0 = c.y - h / 2, y1 = c.y + h / 2, z0 = c.z - l / 2, z1 = c.z + l / 2;
    struct Corner {
        float x, y, z, u, v;
    };
    // Each face lists its corners counter-clockwise as seen from outside the box; reversing the
    // order would make backface culling drop that face.
    const Corner faces[6][4] = {
        {{x0, y0, z1, 0, 0}, {x1, y0, z1, 1, 0}, {x1, y1, z1, 1, 1}, {x0, y1, z1, 0, 1}},
        {{x1, y0, z0, 0, 0}, {x0, y0, z0, 1, 0}, {x0, y1, z0, 1, 1}, {x1, y1, z0, 0, 1}},
        {{x0, y1, z1, 0, 0}, {x1, y1, z1, 1, 0}, {x1, y1, z0, 1, 1}, {x0, y1, z0, 0, 1}},
        {{x0, y0, z0, 0, 0}, {x1, y0, z0, 1, 0}, {x1, y0, z1, 1, 1}, {x0, y0, z1, 0, 1}},
        {{x1, y0, z1, 0, 0}, {x1, y0, z0, 1, 0}, {x1, y1, z0, 1, 1}, {x1, y1, z1, 0, 1}},
        {{x0, y0, z0, 0, 0}, {x0, y0, z1, 1, 0}, {x0, y1, z1, 1, 1}, {x0, y1, z0, 0, 1}},
    };
    rlSetTexture(texture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(255, 255, 255, 255);
    for (const auto &face : faces)
        for (const Corner &k : face) {
            rlTexCoord2f(k.u, k.v);
            rlVertex3f(k.x, k.y, k.z);
        }
    rlEnd();
    // Back to the default texture, so that the untextured shapes drawn next do not sample this
    // one.
    rlSetTexture(0);
}

void DrawFrame(float distance)
{
    Camera3D camera{{0, 10, distance - 15}, {0, 0, distance + 10}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};
    BeginDrawing();
    ClearBackground(SKYBLUE);
    BeginMode3D(camera);

    // Integer division snaps the ground to whole 40-unit tiles: at distance 95 the base is 80, and
    // the five tiles, centred on 40 to 200, cover z from 20 to 220.
    float base = float(int(distance) / 40 * 40);
    for (int i = -1; i <= 3; i++) TexturedBox(textures[0], {0, -0.5f, i * 40 + base}, 40, 1, 40);
    for (int i = -1; i <= 3; i++) {
        float zc = i * 40 + base;
        DrawCube({10.5f, 0.01f, zc}, 0.3f, 0.05f, 40, {255, 255, 255, 180});
        DrawCube({-10.5f, 0.01f, zc}, 0.3f, 0.05f, 40, {255, 255, 255, 180});
        // Ten dashes of 2 with gaps of 2 per tile; 40 is a multiple of the step of 4, so the
        // pattern runs on unbroken from tile to tile.
        for (int c = -20; c < 20; c += 4) DrawCube({0, 0.01f, zc + c}, 0.15f, 0.05f, 2, {255, 255, 0, 140});
    }

    // Four rows of three obstacles ahead, each kind with its texture and outline.
    struct Kind {
        int texture;
        float width, height, length, y;
        Color wire;
    };
    const Kind kinds[] = {
        {1, 2.0f, 6.0f, 2.0f, 3.0f, {80, 20, 10, 255}},
        {2, 3.0f, 1.0f, 1.0f, 0.5f, {80, 80, 70, 255}},
        {3, 3.0f, 0.4f, 3.0f, 0.0f, {40, 0, 0, 255}},
        {4, 9.9f, 0.8f, 1.0f, 2.0f, {255, 0, 255, 255}},
    };
    // Rows sit 20 past a multiple of 30, and the first stays from 20 to just under 50 ahead:
    // distance 90 gives 110, distance 95 gives 140.
    float firstRow = std::ceil(distance / 30) * 30 + 20;
    for (int row = 0; row < 4; row++) {
        for (int lane = 0; lane < 3; lane++) {
            // Shifting the kind by the row puts three different kinds in each row and uses each
            // kind three times among the twelve obstacles.
            const Kind &k = kinds[(row + lane) % 4];
            Vector3 p{-7.0f + lane * 7.0f, k.y, firstRow + row * 30};
            TexturedBox(textures[k.texture], p, k.width, k.height, k.length);
            DrawCubeWires(p, k.width, k.height, k.length, k.wire);
        }
    }
    DrawLine3D({0.1f, 1.6f, firstRow + 30}, {10.0f, 1.6f, firstRow + 30}, YELLOW);
    DrawLine3D({0.1f, 1.65f, firstRow + 30}, {10.0f, 1.65f, firstRow + 30}, YELLOW);

    // Translucent, so it comes after the ground and obstacles it has to blend over.
    DrawCube({0, 2, distance + 30}, 0.1f, 10, 100, Fade(BLACK, 0.2f));

    Vector3 left{5, 1, distance}, right{-5, 1, distance};
    DrawSphere(left, 1, BLUE);
    DrawSphere(right, 1, RED);
    Vector3 points[10];
    // Ten points from x = 5 to x = -5, about 1.11 apart, with the odd ones 0.1 lower: point 1 is
    // at x = 3.89, y = 0.9.
    for (int i = 0; i < 10; i++) points[i] = {left.x + (right.x - left.x) * i / 9, 1.0f - 0.1f * (i % 2), distance};
    for (int i = 0; i < 9; i++) {
        DrawLine3D(points[i], points[i + 1], BLACK);
        DrawSphere(points[i], 0.3f, GRAY);
    }
    // The loop draws nine segments and the sphere at the start of each, which leaves the last
    // point's sphere.
    DrawSphere(points[9], 0.3f, GRAY);
    DrawBoundingBox({{left.x - 1, 0, distance - 1}, {left.x + 1, 2, distance + 1}}, MAROON);
    DrawBoundingBox({{right.x - 1, 0, distance - 1}, {right.x + 1, 2, distance + 1}}, DARKBLUE);
    EndMode3D();

    DrawText(TextFormat("SCORE: %05i", int(distance / 10)), 20, 20, 40, BLACK);
    EndDrawing();
}

// CPU of the whole process, llvmpipe's threads included: a machine busy with
// other work moves frames per second far more than this.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The library may call this several times with different iteration counts; each call starts again
// from distance 0, so the scenes repeat in the same order.
void BM_RunningScreen(benchmark::State &state)
{
    float distance = 0;
    // Ten frames outside the timed loop, so first-use costs stay out of the figures. A step of
    // 0.25 is a speed of 15 units a second at 60 fps.
    for (int i = 0; i < 10; i++) DrawFrame(distance += 0.25f);
    long long drawCalls = 0;
    double cpuStart = ProcessSeconds();
    for (auto _ : state) {
        DrawFrame(distance += 0.25f);
        // The count belongs to the frame just finished, so it is read after each DrawFrame and
        // summed for the average.
        drawCalls += pt::LastFrameDrawCalls();
    }
    double frames = double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = double(drawCalls) / frames;
    // Threads add up here, so this can exceed the wall time of a frame.
    state.counters["cpu_ms_per_frame"] = (ProcessSeconds() - cpuStart) * 1000 / frames;
}
// Wall time, because the main thread's CPU time would miss rendering done on other threads; the
// fps rate is divided by the same clock.
BENCHMARK(BM_RunningScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

}   // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    SetTraceLogLevel(LOG_WARNING);
    InitWindow(1280, 720, "bench_render");
    // Textures need the graphics context that the window brings, so nothing is loaded before this
    // check.
    if (!IsWindowReady()) {
        std::fprintf(stderr, "bench_render: no window (is DISPLAY set?)\n");
        return 1;
    }
    SetTargetFPS(0);
    pt::SetFixedFrameTime(0);
    textures[0] = MakeTexture({40, 140, 40, 255}, {60, 170, 50, 255}, 4);
    textures[1] = MakeTexture({150, 60, 40, 255}, {190, 180, 170, 255}, 32);
    textures[2] = MakeTexture({130, 130, 125, 255}, {160, 160, 150, 255}, 16);
    textures[3] = MakeTexture({20, 0, 0, 255}, {200, 40, 0, 255}, 8);
    textures[4] = MakeTexture({255, 220, 0, 255}, {20, 20, 20, 255}, 32);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The textures go while the window's graphics context still exists, hence before CloseWindow.
    for (Texture2D &t : textures) UnloadTexture(t);
    CloseWindow();
    return 0;
}
