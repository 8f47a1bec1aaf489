// The five program-wide textures: made and released inside the window's life,
// uploaded with their recipes' pixels, never drawn once released.
#include "scene/textures.h"

#include "scene/scene.h"
#include "scene/texture_images.h"
#include "scene/textured_cube.h"

#include "platform_test.h"
#include "rlgl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Follows five global textures from creation to release and checks them from three sides: the ids
// named in the log, the graphics context's own view of those ids, and the pixels or vertices that
// drawing produces. Ids are copied while the textures exist, because releasing sets the globals'
// ids to 0 and the old values are still needed to ask what became of them.
constexpr unsigned int seed = 777;

// Copies the globals as they are at the moment of the call, so an array taken earlier keeps its
// ids after UnloadTextures while a new call sees zeros. The order is the creation order that the
// log is compared with.
std::array<Texture2D, 5> TheFive() { return {groundTexture, brickTexture, concreteTexture, pitTexture, stripeTexture}; }

class TexturesTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(1280, 720, "textures test");
        ASSERT_TRUE(IsWindowReady());
        pt::SetFixedFrameTime(1.0f / 60.0f);
    }
    void TearDown() override
    {
        pt::Reset();
        CloseWindow();
    }
};

// The texture ids that the layer's log names on lines containing `what` while `run` runs.
std::vector<unsigned int> LoggedTextureIds(const char *what, void (*run)())
{
    // Text still buffered from before must reach the real output, not the capture.
    std::fflush(stdout);
    FILE *capture = std::tmpfile();
    const int saved = dup(fileno(stdout));
    dup2(fileno(capture), fileno(stdout));
    run();
    // Flushed while stdout still points at the capture; otherwise buffered log lines would go to
    // the restored output and their ids would be missed.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);

    // The duplicated descriptor shares its file position with the capture, which now stands after
    // the last line written.
    std::rewind(capture);
    std::vector<unsigned int> ids;
    char line[512];
    while (std::fgets(line, sizeof line, capture)) {
        const char *at = std::strstr(line, "[ID ");
        unsigned int id = 0;
        // A line counts when it holds both the wanted text and a readable number: "[ID 3] ...
        // loaded successfully" adds 3 for that text and nothing for "Unloaded".
        if (at && std::strstr(line, what) && std::sscanf(at, "[ID %u]", &id) == 1) ids.push_back(id);
    }
    std::fclose(capture);
    return ids;
}

TEST_F(TexturesTest, GenerateMakesExactlyTheFiveInOrderAndUnloadReleasesExactlyThemInOrder)
{
    for (const Texture2D &t : TheFive()) EXPECT_EQ(t.id, 0u);

    const std::vector<unsigned int> loaded = LoggedTextureIds("loaded successfully", GenerateTextures);
    const std::array<Texture2D, 5> made = TheFive();
    std::vector<unsigned int> ids;
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        const Texture2D &t = made[k];
        EXPECT_EQ(t.width, 256);
        EXPECT_EQ(t.height, 256);
        EXPECT_EQ(t.mipmaps, 1);
        EXPECT_EQ(t.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
        EXPECT_TRUE(glIsTexture(t.id));
        ids.push_back(t.id);
    }
    EXPECT_EQ(loaded, ids);

    // Comparing whole lists also catches a texture released twice, left out or released out of
    // order.
    EXPECT_EQ(LoggedTextureIds("Unloaded", UnloadTextures), ids);
    for (int k = 0; k < 5; k++) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(glIsTexture(made[k].id));
        EXPECT_EQ(TheFive()[k].id, 0u);
    }
}

// Each texture drawn 1:1 side by side on the screen shows exactly the pixels of its
// recipe, remade from the same seed in the same order.
TEST_F(TexturesTest, EachTextureHoldsItsRecipesPixels)
{
    SetRandomSeed(seed);
    GenerateTextures();

    Image shot{};
    // The hook writes to a local by reference, so it must not run after this test's body has
    // returned.
    pt::SetFrameHook([&](int) { shot = pt::ReadFramebuffer(); });
    BeginDrawing();
    ClearBackground(BLACK);
    const std::array<Texture2D, 5> set = TheFive();
    // Five widths of 256 fill the 1280 pixel window exactly, so each texel lands on one screen
    // pixel, and the white vertex colour leaves it unchanged.
    for (int k = 0; k < 5; k++) {
        const float x0 = 256.0f * k, x1 = x0 + 256.0f;
        rlSetTexture(set[k].id);
        rlBegin(RL_QUADS);
        rlColor4ub(255, 255, 255, 255);
        rlTexCoord2f(0, 0);
        rlVertex2f(x0, 0);
        rlTexCoord2f(0, 1);
        rlVertex2f(x0, 256);
        rlTexCoord2f(1, 1);
        rlVertex2f(x1, 256);
        rlTexCoord2f(1, 0);
        rlVertex2f(x1, 0);
        rlEnd();
        rlSetTexture(0);
    }
    EndDrawing();
    // The quads are batched and may not be sent until EndDrawing, so the textures have to live
    // until then.
    UnloadTextures();
    ASSERT_NE(shot.data, nullptr);
    ASSERT_GE(shot.width, 1280);

    SetRandomSeed(seed);
    // A braced list is evaluated from left to right, which matters here: the random recipes share
    // one generator and must run in the order GenerateTextures uses.
    const Image expected[5] = {MakeGroundImage(256), MakeBrickImage(256), MakeConcreteImage(256), MakePitImage(256),
                               MakeStripeImage()};
    const char *names[5] = {"ground", "brick", "concrete", "pit", "stripe"};
    const Color *screen = static_cast<const Color *>(shot.data);
    for (int k = 0; k < 5; k++) {
        const Color *want = static_cast<const Color *>(expected[k].data);
        int wrong = 0;
        for (int y = 0; y < 256; y++) {
            for (int x = 0; x < 256; x++) {
                const Color got = screen[y * shot.width + 256 * k + x];
                const Color w = want[y * 256 + x];
                if (got.r != w.r || got.g != w.g || got.b != w.b) {
                    // Describes the first wrong pixel of a texture; the rest are just counted.
                    if (wrong++ == 0) {
                        ADD_FAILURE() << names[k] << " at " << x << ", " << y << ": got " << int(got.r) << " "
                                      << int(got.g) << " " << int(got.b) << ", want " << int(w.r) << " " << int(w.g)
                                      << " " << int(w.b);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0) << names[k];
        UnloadImage(expected[k]);
    }
    UnloadImage(shot);
}

// Vertices drawn with one of the given textures.
int TexturedVertices(const std::vector<pt::Event> &trace, const std::vector<unsigned int> &ids)
{
    int count = 0;
    for (const pt::Event &e : trace) {
        if (e.call != pt::Call::Vertex) continue;
        for (unsigned int id : ids) count += e.texture == id;
    }
    return count;
}

TEST_F(TexturesTest, NothingDrawsWithATextureOnceTheSceneHasReleasedIt)
{
    std::vector<unsigned int> ids;
    {
        Scene scene;
        for (const Texture2D &t : TheFive()) ids.push_back(t.id);
        pt::BeginTrace();
        scene.DrawTrack(123.0f);
        for (const Texture2D &t : TheFive()) DrawTexturedCube(t, Vector3{0, 1, 130}, 2, 2, 2, WHITE);
        // Five ground tiles and five boxes, each with six faces of four vertices, make 240. Track
        // markings are not drawn with these textures and add nothing.
        EXPECT_EQ(TexturedVertices(pt::EndTrace(), ids), (5 + 5) * 24);
    }
    for (unsigned int id : ids) {
        // An id of 0 is never a texture to OpenGL, so without this check a texture that was never
        // made would pass as released.
        EXPECT_NE(id, 0u);
        EXPECT_FALSE(glIsTexture(id)) << id;
    }

    // A late draw with the program-wide values falls back to the default texture.
    pt::BeginTrace();
    for (const Texture2D &t : TheFive()) DrawTexturedCube(t, Vector3{0, 1, 130}, 2, 2, 2, WHITE);
    const std::vector<pt::Event> late = pt::EndTrace();
    EXPECT_EQ(TexturedVertices(late, ids), 0);
    for (const pt::Event &e : late) {
        if (e.call == pt::Call::SetTexture || e.call == pt::Call::Vertex) {
            EXPECT_EQ(e.texture, 0u);
        }
    }
}

}   // namespace
