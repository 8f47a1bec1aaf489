// The three screens: their texts, sizes, colours and places, what the running
// screen draws in which order, and what actually lands in the framebuffer.
#include "game_harness.h"
#include "test_support.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace gametest;

namespace {

using test::SameColor;

// Checks the screens at two levels: the traced draw calls, with their text, size, colour, place
// and order, and the pixels that end up in the framebuffer. Traces come either from Play, which
// runs scripted passes, or from a BeginTrace and EndTrace pair around a single Draw; pictures are
// screenshots taken in a frame hook. Shared helpers then compare a trace or a picture with a short
// table of expected lines or bands. The last test runs the real loop and compares two successive
// pictures.
struct Line {
    std::string text;
    int y;
    int size;
    Color color;
};

// The two divisions truncate separately, and the comparison with the drawn x is exact: a width of
// 301 gives 640 - 150 = 490, where (1280 - 301) / 2 would give 489.
int Centred(const Line &line) { return 1280 / 2 - MeasureText(line.text.c_str(), line.size) / 2; }

// A traced text carries its position in `a` and its font size in `radius`; lines that are not
// centred must start at x = 20. The count check is fatal so that the loop never reads past the end
// of `texts`, but it leaves only this helper, and the calling test goes on.
void ExpectLines(const std::vector<pt::Event> &texts, const std::vector<Line> &lines, bool centred)
{
    ASSERT_EQ(texts.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        SCOPED_TRACE(lines[i].text);
        EXPECT_EQ(texts[i].text, lines[i].text);
        EXPECT_EQ(texts[i].a.x, centred ? Centred(lines[i]) : 20);
        EXPECT_EQ(texts[i].a.y, lines[i].y);
        EXPECT_EQ(texts[i].radius, lines[i].size);
        EXPECT_TRUE(SameColor(texts[i].color, lines[i].color));
    }
}

// Only the background and the texts: no world on the idle screens.
void ExpectNoWorld(const Frame &frame)
{
    // front() needs an element, so an empty frame has to stop the helper here.
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.front().call, pt::Call::ClearBackground);
    EXPECT_TRUE(SameColor(frame.front().color, SKYBLUE));
    for (const pt::Event &event : frame)
        EXPECT_TRUE(event.call == pt::Call::ClearBackground || event.call == pt::Call::DrawText ||
                    event.call == pt::Call::EndDrawing)
            << "call " << static_cast<int>(event.call);
}

TEST_F(GameTest, TheTitleScreenShowsThreeCentredLines)
{
    const std::vector<Frame> frames = Play({{}});

    ASSERT_EQ(frames.size(), 1u);
    ExpectNoWorld(frames[0]);
    ExpectLines(Calls(frames[0], pt::Call::DrawText),
                {{"VORLINGO - Duelkin", 300, 40, DARKBLUE},
                 {"Testa SX (Blu): W,A,S,D | Testa DX (Rossa): Frecce", 360, 20, DARKGRAY},
                 {"Premi INVIO per iniziare", 420, 25, RED}},
                true);
}

struct FinalScoreCase {
    const char *name;
    float score;
    const char *text;
};

void PrintTo(const FinalScoreCase &c, std::ostream *os) { *os << c.name; }

class FinalScoreTest : public GameTest, public ::testing::WithParamInterface<FinalScoreCase> {};

TEST_P(FinalScoreTest, TheGameOverScreenShowsTheUnpaddedScore)
{
    StartPlaying();
    // Setting the state by hand saves steering into an obstacle. The world is frozen after a hit,
    // so the pass below draws the score exactly as written here.
    game.state = GameState::GameOver;
    game.score = GetParam().score;

    const std::vector<Frame> frames = Play({{}});

    ASSERT_EQ(frames.size(), 1u);
    ExpectNoWorld(frames[0]);
    ExpectLines(
        Calls(frames[0], pt::Call::DrawText),
        {{"GAME OVER!", 180, 50, RED}, {GetParam().text, 360, 40, BLACK}, {"Premi R per riavviare", 440, 30, DARKGRAY}},
        true);
}

// The fractions tell truncation from rounding, which would show 1 for 0.9 and 124 for 123.9.
const FinalScoreCase finalScoreCases[] = {
    {"BelowOne", 0.9f, "FINAL SCORE: 0"},
    {"Truncated", 123.9f, "FINAL SCORE: 123"},
    {"SixDigits", 123456.7f, "FINAL SCORE: 123456"},
};

INSTANTIATE_TEST_SUITE_P(Scores, FinalScoreTest, ::testing::ValuesIn(finalScoreCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct RunningScoreCase {
    const char *name;
    float score;
    const char *text;
};

void PrintTo(const RunningScoreCase &c, std::ostream *os) { *os << c.name; }

class RunningScoreTest : public GameTest, public ::testing::WithParamInterface<RunningScoreCase> {};

TEST_P(RunningScoreTest, TheRunningScoreIsPaddedToFiveDigits)
{
    StartPlaying();
    game.score = GetParam().score;

    // Draw is called on its own, so no update adds to the score before it is shown.
    pt::BeginTrace();
    game.Draw();
    const std::vector<pt::Event> events = pt::EndTrace();

    ExpectLines(Calls(events, pt::Call::DrawText), {{GetParam().text, 20, 40, BLACK}}, false);
}

// Five digits are a minimum and not a limit: 123 gains two zeros, 99999 fits exactly and 123456
// keeps all six digits.
const RunningScoreCase runningScoreCases[] = {
    {"Zero", 0.0f, "SCORE: 00000"},
    {"Truncated", 123.9f, "SCORE: 00123"},
    {"FiveDigits", 99999.5f, "SCORE: 99999"},
    {"SixDigits", 123456.7f, "SCORE: 123456"},
};

INSTANTIATE_TEST_SUITE_P(Scores, RunningScoreTest, ::testing::ValuesIn(runningScoreCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A missing call yields events.size(), which is past every real index. A trace without BeginMode3D
// or EndMode3D therefore fails the strict order checks below, while a missing text is caught by
// the count of DrawText calls.
size_t IndexOf(const std::vector<pt::Event> &events, pt::Call call)
{
    for (size_t i = 0; i < events.size(); i++)
        if (events[i].call == call) return i;
    return events.size();
}

TEST_F(GameTest, TheRunningScreenDrawsTheWorldThenTheScore)
{
    game.StartRun();
    // Twenty updates bring the distance to about 5, so the checks below can tell a camera and a
    // divider that follow the run from ones left at the start.
    for (int pass = 0; pass < 20; pass++) game.UpdateRun(frameTime);
    ASSERT_EQ(game.state, GameState::Playing);

    pt::BeginTrace();
    game.Draw();
    const std::vector<pt::Event> events = pt::EndTrace();

    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().call, pt::Call::ClearBackground);
    EXPECT_TRUE(SameColor(events.front().color, SKYBLUE));
    const size_t begin = IndexOf(events, pt::Call::BeginMode3D);
    const size_t end = IndexOf(events, pt::Call::EndMode3D);
    const size_t text = IndexOf(events, pt::Call::DrawText);
    ASSERT_LT(begin, end);
    ASSERT_LT(end, text);
    EXPECT_EQ(events[begin].camera.position.z, game.distance - 15.0f);
    EXPECT_EQ(events[begin].camera.target.z, game.distance + 10.0f);
    EXPECT_EQ(Calls(events, pt::Call::DrawText).size(), 1u);

    // The divider: one thin translucent slab, after the textured track and
    // obstacle bodies and before the crawler's spheres.
    size_t divider = events.size();
    // The slab is recognised by its exact size. `divider` stays at events.size() until a match,
    // which lets the loop notice a second one and makes the assertion after it fail when there is
    // none.
    for (size_t i = 0; i < events.size(); i++) {
        const pt::Event &e = events[i];
        if (e.call == pt::Call::DrawCube && e.b.x == 0.1f && e.b.y == 10.0f && e.b.z == 100.0f) {
            EXPECT_EQ(divider, events.size()) << "a second divider";
            divider = i;
        }
    }
    ASSERT_LT(divider, end);
    ASSERT_GT(divider, begin);
    const pt::Event &slab = events[divider];
    EXPECT_EQ(slab.a.x, 0.0f);
    EXPECT_EQ(slab.a.y, 2.0f);
    // DrawCube takes the centre, so a slab 100 long placed 30 ahead reaches from 20 behind the
    // distance to 80 ahead of it.
    EXPECT_EQ(slab.a.z, game.distance + 30.0f);
    EXPECT_TRUE(SameColor(slab.color, Color{0, 0, 0, 51}));
    // Faces only: no outline around the slab.
    for (const pt::Event &wire : Calls(events, pt::Call::DrawCubeWires))
        EXPECT_FALSE(wire.a.x == slab.a.x && wire.a.y == slab.a.y && wire.a.z == slab.a.z) << "an outlined divider";
    size_t textured = 0, spheres = 0;
    for (size_t i = 0; i < events.size(); i++) {
        if (events[i].call == pt::Call::Vertex && events[i].texture != 0) {
            textured++;
            EXPECT_LT(i, divider);
        }
        if (events[i].call == pt::Call::DrawSphere) {
            spheres++;
            EXPECT_GT(i, divider);
            EXPECT_LT(i, end);
        }
    }
    // Without these counts the order checks in the loop would also pass on a trace that holds no
    // textured vertices or no spheres.
    EXPECT_GT(textured, 0u);
    EXPECT_GT(spheres, 0u);
}

// ---- What reaches the framebuffer -------------------------------------------

using test::Picture;

Picture Capture(Game &game)
{
    Picture picture;
    // The hook holds a reference to the local picture, so it must be cleared before this function
    // returns; a later frame would otherwise write to a dead variable.
    pt::SetFrameHook([&picture](int) { picture = test::Screenshot(); });
    game.Draw();
    pt::SetFrameHook({});
    return picture;
}

using test::SameRgb;

using test::ColorDistance;

struct Band {
    int top, bottom;   // rows [top, bottom)
    Color color;
};

// Rows outside the bands are bare sky; inside each band there is ink of the
// band's colour, centred on the window.
void ExpectTextBands(const Picture &picture, const std::vector<Band> &bands)
{
    // The sizes are fatal because the bands and the centre of 640 used below only make sense for a
    // 1280 by 720 picture.
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 720);
    for (int y = 0; y < picture.height; y++) {
        const Band *band = nullptr;
        for (const Band &b : bands)
            if (y >= b.top && y < b.bottom) band = &b;
        if (band) continue;
        int ink = 0;
        for (int x = 0; x < picture.width; x++) ink += !SameRgb(picture.At(x, y), SKYBLUE);
        EXPECT_EQ(ink, 0) << "row " << y;
    }
    for (const Band &band : bands) {
        SCOPED_TRACE(band.top);
        // The edges start beyond the opposite sides, so the first inked pixel sets both. In a band
        // without ink `right` stays -1, which the check after the loop catches.
        int left = picture.width, right = -1, nearest = 1 << 30;
        for (int y = band.top; y < band.bottom; y++)
            for (int x = 0; x < picture.width; x++) {
                const Color c = picture.At(x, y);
                if (SameRgb(c, SKYBLUE)) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                nearest = std::min(nearest, ColorDistance(c, band.color));
            }
        ASSERT_GE(right, 0) << "no ink";
        // Glyph edges may blend with the sky, so one pixel close to the band's colour is enough.
        EXPECT_LE(nearest, 2);
        const int height = band.bottom - band.top;
        // `right` is the last inked column, hence the added 1: ink in columns 600 to 679 has its
        // middle at 1280 / 2 = 640. The tolerance grows with the text, since blank space at the
        // sides of the glyphs shifts the ink; a band of 40 rows allows 6 pixels.
        EXPECT_NEAR((left + right + 1) / 2.0, 640.0, height / 10.0 + 2.0);
    }
}

TEST_F(GameTest, TheTitleScreenReachesTheFramebuffer)
{
    // Each band runs from a line's y to that y plus its font size, so the 25 high line at 420 ends
    // at 445.
    ExpectTextBands(Capture(game), {{300, 340, DARKBLUE}, {360, 380, DARKGRAY}, {420, 445, RED}});
}

TEST_F(GameTest, TheGameOverScreenReachesTheFramebuffer)
{
    StartPlaying();
    game.state = GameState::GameOver;
    game.score = 4321.0f;
    ExpectTextBands(Capture(game), {{180, 230, RED}, {360, 400, BLACK}, {440, 470, DARKGRAY}});
}

TEST_F(GameTest, TheRunningScreenShowsSkyWorldAndScore)
{
    StartPlaying();
    const Picture picture = Capture(game);

    ASSERT_EQ(picture.width, 1280);
    // Sky beside the far end of the track, grass below the camera.
    EXPECT_TRUE(SameRgb(picture.At(1279, 0), SKYBLUE));
    EXPECT_FALSE(SameRgb(picture.At(640, 700), SKYBLUE));
    // The score's black ink sits in its box at the top left.
    const int width = MeasureText("SCORE: 00000", 40);
    // The world may show behind the score, so ink is told by being nearly black and not merely by
    // differing from the sky.
    int black = 0;
    for (int y = 20; y < 60; y++)
        for (int x = 20; x < 20 + width; x++) black += ColorDistance(picture.At(x, y), BLACK) <= 2;
    EXPECT_GT(black, 100);
}

// The first row from the top in column `x` that is not sky, or the height
// when the whole column is sky.
int Horizon(const Picture &picture, int x)
{
    int y = 0;
    while (y < picture.height && SameRgb(picture.At(x, y), SKYBLUE)) y++;
    return y;
}

struct FirstFrameCase {
    const char *name;
    float lastRunDistance;   // where the run before ended; negative: none, the title is up
};

void PrintTo(const FirstFrameCase &c, std::ostream *os) { *os << c.name; }

class FirstFrameTest : public GameTest, public ::testing::WithParamInterface<FirstFrameCase> {};

// The pass that starts a run draws its first frame before any update: it must
// show the new run's world as the run's own camera sees it, just like the
// frame after it, whatever the camera was doing before.
TEST_P(FirstFrameTest, TheFirstFrameOfARunShowsItsWorld)
{
    const FirstFrameCase &c = GetParam();
    int key = KEY_ENTER;
    if (c.lastRunDistance >= 0.0f) {
        // The loop below watches only the distance, so a hit on the way does not end it. The state
        // is then set by hand, which lets R start the next run.
        StartPlaying();
        while (game.distance < c.lastRunDistance) game.UpdateRun(frameTime);
        game.state = GameState::GameOver;
        key = KEY_R;
    }

    std::vector<Picture> pictures;
    pt::Reset();
    pt::SetFixedFrameTime(frameTime);
    // The first pass presses the key and the second presses nothing. The loop ends with the
    // script, which leaves one picture from before the first update and one from after it.
    pt::SetKeyScript({{key}, {}});
    pt::SetFrameHook([&pictures](int) { pictures.push_back(test::Screenshot()); });
    game.Run();
    pt::Reset();

    ASSERT_EQ(pictures.size(), 2u);
    ASSERT_EQ(game.state, GameState::Playing);
    const Picture &first = pictures[0], &second = pictures[1];
    EXPECT_FALSE(SameRgb(first.At(640, 700), SKYBLUE)) << "no track below the camera";
    int sky = 0;
    for (const Color &pixel : first.pixels) sky += SameRgb(pixel, SKYBLUE);
    // A camera still pointing away from the new world would fill most of the picture with sky; at
    // 1280 by 720 the limit is 460800 pixels.
    EXPECT_LT(sky, static_cast<int>(first.pixels.size()) / 2) << "sky pixels";
    // The grass beside the track meets the sky on the same row in both frames.
    EXPECT_EQ(Horizon(first, 0), Horizon(second, 0));
    EXPECT_EQ(Horizon(first, 1279), Horizon(second, 1279));
    // Two columns of nothing but sky would agree as well, both giving the picture's height, so the
    // horizon must also lie inside the picture.
    EXPECT_LT(Horizon(first, 0), first.height);
}

// The negative distance skips the earlier run and presses Enter on the title. The other case
// leaves the camera at z = 485 or beyond, 15 behind the old distance and far from the new start.
const FirstFrameCase firstFrameCases[] = {
    {"EnterOnTheTitle", -1.0f},
    {"RAfterARunThatReached500", 500.0f},
};

INSTANTIATE_TEST_SUITE_P(Starts, FirstFrameTest, ::testing::ValuesIn(firstFrameCases),
                         [](const auto &info) { return std::string(info.param.name); });

}   // namespace
