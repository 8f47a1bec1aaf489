// The window's life, clearing and reading pixels back, and the draw trace of core's calls.
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Checks the window layer in three settings: a child process for opening, this process without a
// window, and a fixture that opens a 96 x 64 window for each test. For opening, CoreOpening starts
// this same program again with this variable set, and judges the child by its exit status and
// printed lines. The other tests call the layer directly, reading pixels back from the framebuffer
// or collecting the recorded draw calls between BeginTrace and EndTrace. That recording and the
// window are shared by the process, so each test has to leave both closed.
const char *const childVariable = "VORLINGO_TEST_CORE_OPENING";

// Opens a window, draws, reads back and closes, printing what it saw. Only
// CoreOpening runs it, in a process of its own, so that the window system
// starts from scratch and a crash cannot take the test down.
TEST(CoreOpeningChild, OpensDrawsAndCloses)
{
    // An ordinary run of the whole test program also reaches this test, and skips it here.
    if (!std::getenv(childVariable)) GTEST_SKIP() << "started by CoreOpening.* in a process of its own";
    InitWindow(320, 240, "opening");
    // The child prints its findings and asserts none, because a failed opening is the expected
    // result in some cases. The parent searches for these exact lines.
    std::printf("ready=%d\n", IsWindowReady());
    std::printf("closing=%d\n", WindowShouldClose());
    BeginDrawing();
    ClearBackground(RED);
    BeginMode3D(Camera3D{{0, 1, -2}, {0, 0, 0}, {0, 1, 0}, 45, CAMERA_PERSPECTIVE});
    EndMode3D();
    EndDrawing();
    Image image = pt::ReadFramebuffer();
    std::printf("read=%dx%d\n", image.width, image.height);
    UnloadImage(image);
    CloseWindow();
    // The second call checks that closing a window already closed does no harm; a crash here would
    // show as a non-zero status in the parent.
    CloseWindow();
}

// Returns the matching lines in order, each ended by a newline even if the text's last line had
// none. For "INFO: a\nERROR: b" and the prefix "ERROR: " it gives "ERROR: b\n"; with no match it
// gives an empty string.
std::string LinesStartingWith(const std::string &text, const std::string &prefix)
{
    std::string found;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        // With no newline left, the line runs to the end of the text, and start then moves past
        // the size, which ends the loop.
        if (end == std::string::npos) end = text.size();
        if (text.compare(start, prefix.size(), prefix) == 0) found += text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return found;
}

// One way of starting the child and what it should report. When ready is false, errorMentions and
// errorOmits must both be set, since both are passed to find; likewise setValue whenever
// setVariable is set.
struct OpenCase {
    const char *name;
    const char *unsetVariable;   // nullptr: none
    const char *setVariable;   // nullptr: none
    const char *setValue;
    bool ready;
    const char *errorMentions;   // nullptr: no ERROR line expected
    const char *errorOmits;
};

void PrintTo(const OpenCase &c, std::ostream *out) { *out << c.name; }

class CoreOpening : public ::testing::TestWithParam<OpenCase> {};

TEST_P(CoreOpening, ReportsWhatFailedAndKeepsEveryCallHarmless)
{
    const OpenCase &c = GetParam();
    std::vector<std::string> environment{std::string(childVariable) + "=1"};
    // This entry is a bare name without an equals sign, unlike the NAME=value entries.
    if (c.unsetVariable) environment.push_back(c.unsetVariable);
    if (c.setVariable) environment.push_back(std::string(c.setVariable) + "=" + c.setValue);
    const test::ChildResult child =
        test::Run({test::SelfPath(), "--gtest_filter=CoreOpeningChild.OpensDrawsAndCloses"}, environment);
    // Status 0 is required even where the window cannot open: the drawing, reading and closing
    // calls that follow must all return normally.
    ASSERT_EQ(child.status, 0) << child.output;
    std::string errors = LinesStartingWith(child.output, "ERROR: ");
    if (c.ready) {
        for (const char *line : {"ready=1\n", "closing=0\n", "read=320x240\n"})
            EXPECT_NE(child.output.find(line), std::string::npos) << line << " in\n" << child.output;
        EXPECT_EQ(errors, "");
        std::string info = LinesStartingWith(child.output, "INFO: ");
        EXPECT_NE(info.find("320 x 240"), std::string::npos) << info;
        EXPECT_NE(info.find("GL: Version: "), std::string::npos) << info;
        EXPECT_NE(info.find("GL: Renderer: "), std::string::npos) << info;
    } else {
        for (const char *line : {"ready=0\n", "closing=1\n", "read=0x0\n"})
            EXPECT_NE(child.output.find(line), std::string::npos) << line << " in\n" << child.output;
        // The error has to name the right cause and not the other one: without a display it
        // mentions "display" and never "OpenGL". The search is case-sensitive.
        EXPECT_NE(errors.find(c.errorMentions), std::string::npos) << errors;
        EXPECT_EQ(errors.find(c.errorOmits), std::string::npos) << errors;
    }
}

// MESA_GL_VERSION_OVERRIDE makes Mesa claim OpenGL 3.1, below the 3.3 the window needs, so the
// display is reached but the context fails. Other drivers ignore the variable.
INSTANTIATE_TEST_SUITE_P(Core, CoreOpening,
                         ::testing::Values(OpenCase{"Opens", nullptr, nullptr, nullptr, true, nullptr, nullptr},
                                           OpenCase{"NoDisplay", "DISPLAY", nullptr, nullptr, false, "display",
                                                    "OpenGL"},
                                           OpenCase{"NoGl33Context", nullptr, "MESA_GL_VERSION_OVERRIDE", "3.1", false,
                                                    "OpenGL 3.3", "display"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CoreNoWindow, ShouldCloseAndReportNoSize)
{
    EXPECT_FALSE(IsWindowReady());
    EXPECT_TRUE(WindowShouldClose());
    EXPECT_EQ(GetScreenWidth(), 0);
    EXPECT_EQ(GetTime(), 0);
    EXPECT_EQ(pt::ReadPixel(0, 0), (Color{0, 0, 0, 0}));
}

TEST(CoreNoWindow, DrawingCallsAreStillTraced)
{
    // Position and target share no value, so a trace that mixed up the two would fail the checks
    // below.
    Camera3D camera{{1, 2, 3}, {4, 5, 6}, {0, 1, 0}, 60, CAMERA_PERSPECTIVE};
    pt::BeginTrace();
    ClearBackground(SKYBLUE);
    BeginMode3D(camera);
    EndMode3D();
    EndDrawing();
    std::vector<pt::Event> events = pt::EndTrace();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].call, pt::Call::ClearBackground);
    EXPECT_EQ(events[0].color, (SKYBLUE));
    EXPECT_EQ(events[1].call, pt::Call::BeginMode3D);
    EXPECT_EQ(events[1].camera.position.z, 3);
    EXPECT_EQ(events[1].camera.target.x, 4);
    EXPECT_EQ(events[1].camera.fovy, 60);
    EXPECT_EQ(events[2].call, pt::Call::EndMode3D);
    EXPECT_EQ(events[3].call, pt::Call::EndDrawing);
}

TEST(CoreNoWindow, TraceStopsAndEmptiesAtEndTrace)
{
    pt::BeginTrace();
    ClearBackground(RED);
    EXPECT_EQ(pt::Trace().size(), 1u);
    EXPECT_EQ(pt::EndTrace().size(), 1u);
    EXPECT_TRUE(pt::Trace().empty());
    ClearBackground(RED);
    EXPECT_TRUE(pt::Trace().empty()) << "nothing is recorded after EndTrace";
    // Starting twice in a row must not record a call twice: one clear still gives one event.
    pt::BeginTrace();
    pt::BeginTrace();
    ClearBackground(BLUE);
    ASSERT_EQ(pt::Trace().size(), 1u) << "BeginTrace starts empty";
    EXPECT_EQ(pt::EndTrace()[0].color, (BLUE));
}

// ---- With a window ---------------------------------------------------------------

constexpr int width = 96, height = 64;

// A failed assertion in SetUp skips the test body, but TearDown still runs, so CloseWindow is also
// called when no window opened. Reset then drops key scripts and fixed frame times that would
// otherwise reach the next test.
class CoreWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(width, height, "core");
        ASSERT_TRUE(IsWindowReady());
    }
    void TearDown() override
    {
        CloseWindow();
        pt::Reset();
    }
};

TEST_F(CoreWindow, HasTheRequestedSize)
{
    EXPECT_EQ(GetScreenWidth(), width);
    EXPECT_EQ(GetScreenHeight(), height);
    EXPECT_FALSE(WindowShouldClose());
}

class CoreClearColour : public CoreWindow, public ::testing::WithParamInterface<Color> {};

TEST_P(CoreClearColour, ReadsBackExactlyEverywhere)
{
    Color colour = GetParam();
    BeginDrawing();
    ClearBackground(colour);
    // Read before EndDrawing, while the frame is still in the back buffer; after a buffer swap its
    // contents are not guaranteed.
    Image image = pt::ReadFramebuffer();
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.mipmaps, 1);
    EXPECT_EQ(image.format, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const Color *pixels = static_cast<const Color *>(image.data);
    int wrong = 0;
    // Mismatches are counted so that a wrong clear gives one failure instead of 6144.
    for (int i = 0; i < width * height; i++) wrong += !(pixels[i] == colour);
    EXPECT_EQ(wrong, 0) << "first pixel " << ::testing::PrintToString(pixels[0]);
    UnloadImage(image);
    EXPECT_EQ(pt::ReadPixel(width - 1, height - 1), colour);
    EndDrawing();
}

// Color{1, 2, 3, 255} has four different channels, so a swapped order shows; the values next to
// the middle and the top of the range reveal rounding.
INSTANTIATE_TEST_SUITE_P(Core, CoreClearColour,
                         ::testing::Values(SKYBLUE, RAYWHITE, BLACK, WHITE, RED, Color{1, 2, 3, 255},
                                           Color{254, 128, 127, 255}));

TEST_F(CoreWindow, ReadBackPutsTheTopRowFirst)
{
    BeginDrawing();
    ClearBackground(BLUE);
    // The red band covers rows 0 to 4 only, so an upside-down image would have blue at pixels[3]
    // and red in row 63.
    DrawRectangle(0, 0, width, 5, RED);
    DrawRectangle(10, 30, 4, 2, GREEN);
    Image image = pt::ReadFramebuffer();
    ASSERT_NE(image.data, nullptr);
    const Color *pixels = static_cast<const Color *>(image.data);
    EXPECT_EQ(pixels[3], (RED));
    EXPECT_EQ(pixels[(height - 1) * width + 3], (BLUE));

    // GL itself counts rows from the bottom.
    std::vector<Color> raw(width * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    int wrong = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Row y from the top is GL's row height - 1 - y: y = 0 reads row 63, which starts at
            // index 63 * 96 = 6048.
            Color expected = raw[(height - 1 - y) * width + x];
            wrong += !(pixels[y * width + x] == expected) + !(pt::ReadPixel(x, y) == expected);
        }
    EXPECT_EQ(wrong, 0);
    UnloadImage(image);
    EndDrawing();
}

TEST_F(CoreWindow, ReadPixelOutsideTheWindowIsBlank)
{
    // White differs from the blank colour in every channel, so a read that landed inside the
    // window would be noticed.
    BeginDrawing();
    ClearBackground(WHITE);
    // Each pair lies one step beyond a different edge. Only the first needs its type spelled out,
    // as the list's element type is deduced from it.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {width, 0}, {0, height}})
        EXPECT_EQ(pt::ReadPixel(x, y), (Color{0, 0, 0, 0})) << x << ", " << y;
    EndDrawing();
}

TEST_F(CoreWindow, TracesOneEndDrawingPerFrame)
{
    pt::BeginTrace();
    for (int i = 0; i < 3; i++) {
        BeginDrawing();
        ClearBackground(GREEN);
        EndDrawing();
    }
    std::vector<pt::Event> events = pt::EndTrace();
    // Three frames give six events, not nine, because BeginDrawing is not recorded; clears fall on
    // even indices and EndDrawing on odd ones.
    ASSERT_EQ(events.size(), 6u);
    for (size_t i = 0; i < events.size(); i++)
        EXPECT_EQ(events[i].call, i % 2 ? pt::Call::EndDrawing : pt::Call::ClearBackground) << i;
}

TEST_F(CoreWindow, OpensAgainAfterClosing)
{
    pt::SetFixedFrameTime(1 / 60.0f);
    BeginDrawing();
    EndDrawing();
    EXPECT_EQ(pt::FrameCount(), 1);
    CloseWindow();
    EXPECT_FALSE(IsWindowReady());
    EXPECT_TRUE(WindowShouldClose());

    InitWindow(48, 32, "again");
    ASSERT_TRUE(IsWindowReady());
    EXPECT_EQ(GetScreenWidth(), 48);
    EXPECT_EQ(GetScreenHeight(), 32);
    // The count was 1 before closing, so opening a window must start it again from zero.
    EXPECT_EQ(pt::FrameCount(), 0);
    EXPECT_FALSE(WindowShouldClose());
    BeginDrawing();
    ClearBackground(ORANGE);
    EXPECT_EQ(pt::ReadPixel(47, 31), (ORANGE));
    EndDrawing();
}

TEST_F(CoreWindow, CloseRequestDoesNotOutliveItsWindow)
{
    // The script's single entry presses Escape, which makes WindowShouldClose answer true. No
    // Reset comes before the second window, so closing and reopening alone must clear the request.
    pt::SetKeyScript({{KEY_ESCAPE}});
    EXPECT_TRUE(WindowShouldClose());
    CloseWindow();
    InitWindow(width, height, "again");
    ASSERT_TRUE(IsWindowReady());
    EXPECT_FALSE(WindowShouldClose());
}

}   // namespace
