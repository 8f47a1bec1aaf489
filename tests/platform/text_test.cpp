// The built-in font: what DrawText puts on screen read back from the framebuffer,
// MeasureText against that, the trace record, and TextFormat's buffers.
#include "platform_test.h"
#include "raylib.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int windowWidth = 1280, windowHeight = 720;
constexpr Color background{20, 40, 60, 255};
constexpr Color ink{230, 120, 10, 255};

const auto Same = test::SameColor;
using Frame = test::Picture;

// Ink bounds inside a rectangle, and whether every pixel there is exactly the
// background or exactly the ink colour.
struct Extent {
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    int inkPixels = 0, otherPixels = 0;
    int Width() const { return right - left + 1; }
};

Extent FindInk(const Frame &frame, int x0, int y0, int x1, int y1)
{
    Extent e;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const Color p = frame.At(x, y);
            if (Same(p, background)) continue;
            if (Same(p, ink))
                e.inkPixels++;
            else
                e.otherPixels++;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    return e;
}

// Runs `draw` inside one frame on the background and returns what it left.
template <typename Draw>
Frame DrawFrame(Draw draw)
{
    BeginDrawing();
    ClearBackground(background);
    draw();
    Frame frame = test::Screenshot();
    EndDrawing();
    return frame;
}

Frame DrawOne(const char *text, int x, int y, int size)
{
    return DrawFrame([&] { DrawText(text, x, y, size, ink); });
}

class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitWindow(windowWidth, windowHeight, "text");
        ASSERT_TRUE(IsWindowReady()) << "needs a display (DISPLAY) with OpenGL 3.3";
    }
    void TearDown() override { CloseWindow(); }
};

// The game's own lines, and a few that start or end in the thinnest glyphs.
const char *const samples[] = {"VORLINGO - Duelkin",
                               "Premi INVIO per iniziare",
                               "SCORE: 01234",
                               "GAME OVER!",
                               "FINAL SCORE: 123456",
                               "Premi R per riavviare",
                               "GIF RECORDING",
                               "Wig{jy}|",
                               "1",
                               "i",
                               "m,.;'"};
const int sizes[] = {10, 13, 20, 25, 30, 40, 50};

// Too wide for the window at 50.
const char *const controls = "Testa SX (Blu): W,A,S,D | Testa DX (Rossa): Frecce";

}   // namespace

TEST_F(Text, MeasureTextIsTheDrawnWidth)
{
    std::vector<std::pair<const char *, int>> cases;
    for (int size : sizes)
        for (const char *text : samples) cases.emplace_back(text, size);
    for (int size : {10, 13, 20, 25, 40}) cases.emplace_back(controls, size);
    const int x = 17, y = 50;
    for (const auto &[text, size] : cases) {
        const Frame frame = DrawOne(text, x, y, size);
        ASSERT_EQ(frame.width, windowWidth);
        const Extent e = FindInk(frame, 0, 0, frame.width, frame.height);
        ASSERT_GT(e.inkPixels, 0) << text << " at " << size;
        EXPECT_EQ(e.left, x) << text << " at " << size;
        EXPECT_EQ(e.Width(), MeasureText(text, size)) << text << " at " << size;
        EXPECT_GE(e.top, y) << text << " at " << size;
        EXPECT_LT(e.bottom, y + size) << text << " at " << size;
    }
}

// Each glyph's cell starts at its pen position, the widths and spacings before
// it truncated to a pixel; a space draws nothing and still advances the pen.
// Every glyph here has ink in each of its columns.
TEST_F(Text, GlyphsStandAtTheirPenPositions)
{
    struct Case {
        const char *text;
        int size;
        std::vector<std::pair<int, int>> inkColumns;   // [from, to) after the pen's start
    };
    const Case cases[] = {
        {"HHiH", 10, {{0, 6}, {7, 13}, {14, 15}, {16, 22}}},
        {"HHiH", 13, {{0, 7}, {8, 16}, {17, 18}, {19, 27}}},
        {"HHiH", 25, {{0, 15}, {17, 32}, {34, 36}, {38, 53}}},
        {"HHiH", 40, {{0, 24}, {28, 52}, {56, 60}, {64, 88}}},
        {"I I", 25, {{0, 7}, {19, 26}}},
        {"I I", 30, {{0, 9}, {24, 33}}},
    };
    const int x = 31, y = 40;
    for (const Case &c : cases) {
        const Frame frame = DrawOne(c.text, x, y, c.size);
        std::vector<std::pair<int, int>> runs;
        for (int column = 0; column < 200; column++) {
            const bool inked = FindInk(frame, x + column, y, x + column + 1, y + c.size).inkPixels > 0;
            if (!inked) continue;
            if (!runs.empty() && runs.back().second == column)
                runs.back().second++;
            else
                runs.emplace_back(column, column + 1);
        }
        EXPECT_EQ(runs, c.inkColumns) << c.text << " at " << c.size;
        EXPECT_EQ(MeasureText(c.text, c.size), c.inkColumns.back().second) << c.text << " at " << c.size;
    }
}

// Capitals and digits fill the cell's top seven rows; descenders reach below them.
TEST_F(Text, CapitalsAndDigitsStandOnTheTopSevenRows)
{
    const int x = 10, y = 20, size = 20;
    const std::string tall = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : tall) {
        const char text[2] = {c, 0};
        const Extent e = FindInk(DrawOne(text, x, y, size), 0, 0, windowWidth, windowHeight);
        EXPECT_EQ(e.top, y) << c;
        EXPECT_EQ(e.bottom, y + 13) << c;
    }
    for (char c : std::string("gjpqy,;")) {
        const char text[2] = {c, 0};
        const Extent e = FindInk(DrawOne(text, x, y, size), 0, 0, windowWidth, windowHeight);
        EXPECT_GT(e.bottom, y + 13) << c;
    }
}

// Every glyph's ink must start at the pen and end where MeasureText says, or
// texts ending in that glyph would be centred off by a pixel or more.
TEST_F(Text, EveryGlyphMeasuresToItsInk)
{
    constexpr int cell = 70, perRow = 16;
    for (int size : {10, 13, 20, 25, 50}) {
        const Frame frame = DrawFrame([&] {
            for (int c = 33; c <= 126; c++) {
                const char text[2] = {static_cast<char>(c), 0};
                DrawText(text, (c - 33) % perRow * cell + 5, (c - 33) / perRow * cell + 5, size, ink);
            }
        });
        for (int c = 33; c <= 126; c++) {
            const char text[2] = {static_cast<char>(c), 0};
            const int x = (c - 33) % perRow * cell + 5, y = (c - 33) / perRow * cell + 5;
            const Extent e = FindInk(frame, x - 5, y - 5, x - 5 + cell, y - 5 + cell);
            ASSERT_GT(e.inkPixels, 0) << "'" << text << "' at " << size;
            EXPECT_EQ(e.left, x) << "'" << text << "' at " << size;
            EXPECT_EQ(e.Width(), MeasureText(text, size)) << "'" << text << "' at " << size;
            EXPECT_GE(e.top, y) << "'" << text << "' at " << size;
            EXPECT_LT(e.bottom, y + size) << "'" << text << "' at " << size;
        }
    }
}

// At a whole-number scale each font pixel becomes a solid square of the text
// colour: nothing blended, nothing smeared at the edges.
TEST_F(Text, GlyphPixelsAreExactlyTheTextColour)
{
    const int x = 11, y = 13;
    const char *text = "Vorlingo: 0123456789 @#%&";
    for (int size : sizes) {
        const Frame frame = DrawOne(text, x, y, size);
        const Extent e = FindInk(frame, 0, 0, frame.width, frame.height);
        EXPECT_GT(e.inkPixels, 0) << size;
        EXPECT_EQ(e.otherPixels, 0) << size;
        if (size % 10 != 0) continue;
        const int scale = size / 10;
        for (int py = y; py < y + size; py++)
            for (int px = x; px < x + MeasureText(text, size); px++) {
                const int bx = x + (px - x) / scale * scale, by = y + (py - y) / scale * scale;
                ASSERT_TRUE(Same(frame.At(px, py), frame.At(bx, by))) << px << "," << py << " at " << size;
            }
    }
}

// Where a glyph's advance is whole pixels ('H' is 6 units: 9 + 1 at 15), the
// same glyph comes out the same at every place on the line, fractional scale or not.
TEST_F(Text, RepeatedGlyphsDrawAlikeAtHalfScales)
{
    const int x = 20, y = 30;
    for (int size : {15, 25, 35, 45}) {
        const Frame frame = DrawOne("HHHHHH", x, y, size);
        const int single = MeasureText("H", size);
        const int pitch = MeasureText("HH", size) - single;
        for (int k = 1; k < 6; k++)
            for (int dy = 0; dy < size; dy++)
                for (int dx = 0; dx < pitch; dx++)
                    ASSERT_TRUE(Same(frame.At(x + dx, y + dy), frame.At(x + k * pitch + dx, y + dy)))
                        << "glyph " << k << " at " << dx << "," << dy << ", size " << size;
    }
}

TEST_F(Text, NewlineStartsALineBelowAtTheSameX)
{
    const int x = 40, y = 20, size = 20;
    const char *text = "AB\nLONGER LINE\nx";   // no descenders reaching into the line below
    const Frame frame = DrawOne(text, x, y, size);
    EXPECT_EQ(MeasureText(text, size), MeasureText("LONGER LINE", size));
    const Extent all = FindInk(frame, 0, 0, frame.width, frame.height);
    EXPECT_EQ(all.left, x);
    EXPECT_EQ(all.Width(), MeasureText(text, size));
    // The last line's single glyph starts at x again, below the first two lines.
    const Extent last = FindInk(frame, 0, y + 2 * size, frame.width, frame.height);
    EXPECT_EQ(last.left, x);
    EXPECT_EQ(last.Width(), MeasureText("x", size));
    const Extent first = FindInk(frame, 0, 0, frame.width, y + size);
    EXPECT_EQ(first.Width(), MeasureText("AB", size));
}

// A line feed moves down by the size and one spacing (a tenth of the size, in
// whole pixels); a capital's top row is its line's top.
TEST_F(Text, LinesStandTheSizeAndOneSpacingApart)
{
    struct Case {
        int size;
        std::vector<int> lineTops;   // rows below the text's y
    };
    const Case cases[] = {
        {10, {0, 11, 22}}, {13, {0, 14, 28}}, {20, {0, 22, 44}}, {25, {0, 27, 54}}, {40, {0, 44, 88}},
    };
    const int x = 30, y = 25;
    for (const Case &c : cases) {
        const Frame frame = DrawOne("H\nH\nH", x, y, c.size);
        std::vector<int> tops;
        bool inkAbove = false;
        for (int row = 0; row < 4 * c.size; row++) {
            const bool inked = FindInk(frame, x, y + row, x + c.size, y + row + 1).inkPixels > 0;
            if (inked && !inkAbove) tops.push_back(row);
            inkAbove = inked;
        }
        EXPECT_EQ(tops, c.lineTops) << "at " << c.size;
    }
}

TEST_F(Text, CharactersOutsideTheFontDrawAsQuestionMarks)
{
    const char *strange[][2] = {{"\x01", "?"},
                                {"a\tb", "a?b"},
                                {"\xC3\xA8!", "?"
                                              "?!"},
                                {"\x7F", "?"}};
    for (const auto &pair : strange) {
        EXPECT_EQ(MeasureText(pair[0], 20), MeasureText(pair[1], 20)) << pair[1];
        EXPECT_TRUE(DrawOne(pair[0], 10, 10, 20) == DrawOne(pair[1], 10, 10, 20)) << pair[1];
    }
}

TEST_F(Text, SizesBelowTenDrawAsTen)
{
    const Frame ten = DrawOne("Small 42", 10, 10, 10);
    for (int size : {0, 1, 5, 9}) {
        EXPECT_TRUE(DrawOne("Small 42", 10, 10, size) == ten) << size;
        EXPECT_EQ(MeasureText("Small 42", size), MeasureText("Small 42", 10)) << size;
    }
}

TEST_F(Text, TranslucentColourBlendsOverTheBackground)
{
    const Color half{ink.r, ink.g, ink.b, 128};
    const Frame frame = DrawFrame([&] { DrawText("I", 10, 10, 20, half); });
    const Extent e = FindInk(frame, 0, 0, frame.width, frame.height);
    EXPECT_EQ(e.inkPixels, 0);
    ASSERT_GT(e.otherPixels, 0);
    const Color p = frame.At(e.left, e.top);
    EXPECT_NEAR(p.r, (ink.r + background.r) / 2, 2);
    EXPECT_NEAR(p.b, (ink.b + background.b) / 2, 2);
}

// A DrawText is one record in the trace, not the quads it is made of.
TEST_F(Text, TraceRecordsOneEventPerCall)
{
    BeginDrawing();
    ClearBackground(background);
    pt::BeginTrace();
    DrawText("Hi there", 3, 4, 20, RED);
    DrawText(nullptr, 5, 6, 20, RED);
    DrawText("x", -7, 8, 5, BLUE);
    const std::vector<pt::Event> events = pt::EndTrace();
    EndDrawing();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].call, pt::Call::DrawText);
    EXPECT_EQ(events[0].text, "Hi there");
    EXPECT_EQ(events[0].a.x, 3);
    EXPECT_EQ(events[0].a.y, 4);
    EXPECT_EQ(events[0].a.z, 0);
    EXPECT_EQ(events[0].radius, 20);
    EXPECT_TRUE(Same(events[0].color, RED));
    EXPECT_EQ(events[1].text, "x");
    EXPECT_EQ(events[1].a.x, -7);
    EXPECT_EQ(events[1].radius, 5);
    EXPECT_TRUE(Same(events[1].color, BLUE));
}

TEST_F(Text, NullAndEmptyTextDrawNothing)
{
    const Frame blank = DrawFrame([] {});
    EXPECT_TRUE(DrawOne(nullptr, 10, 10, 20) == blank);
    EXPECT_TRUE(DrawOne("", 10, 10, 20) == blank);
    EXPECT_TRUE(DrawOne("   \n ", 10, 10, 20) == blank);
}

// ---- Without a window ---------------------------------------------------------------

TEST(MeasureText, EmptyTextIsZeroWide)
{
    EXPECT_EQ(MeasureText(nullptr, 20), 0);
    EXPECT_EQ(MeasureText("", 20), 0);
    EXPECT_EQ(MeasureText("\n\n", 20), 0);
}

namespace {

// The default font's widths in units, from the space to the tilde.
const int unitWidths[] = {
    3, 1, 4, 6, 5, 7, 6, 2, 3, 3, 5, 5, 2, 4, 1, 7,   //   ! " # $ % & ' ( ) * + , - . /
    5, 2, 5, 5, 5, 5, 5, 5, 5, 5, 1, 1, 3, 4, 3, 6,   // 0 1 2 3 4 5 6 7 8 9 : ; < = > ?
    7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 5, 6, 5, 7, 6, 6,   // @ A B C D E F G H I J K L M N O
    6, 6, 6, 6, 7, 6, 7, 7, 6, 6, 6, 2, 7, 2, 3, 5,   // P Q R S T U V W X Y Z [ \ ] ^ _
    2, 5, 5, 5, 5, 5, 4, 5, 5, 1, 2, 5, 2, 5, 5, 5,   // ` a b c d e f g h i j k l m n o
    5, 5, 5, 5, 4, 5, 5, 5, 5, 5, 5, 3, 1, 3, 4,   // p q r s t u v w x y z { | } ~
};

// Sizes below 10 count as 10; the widths scale by a float, the spacing between
// glyphs by whole pixels.
int Formula(const std::string &text, int size)
{
    size = std::max(size, 10);
    int units = 0;
    for (char c : text) units += unitWidths[c - ' '];
    const float scale = static_cast<float>(size) / 10.0f;
    const int gaps = static_cast<int>(text.size()) - 1;
    return static_cast<int>(static_cast<float>(units) * scale + static_cast<float>(gaps * (size / 10)));
}

}   // namespace

TEST(MeasureText, EveryCharacterFollowsTheWidthTable)
{
    static_assert(sizeof unitWidths / sizeof unitWidths[0] == 95);
    std::string all;
    for (char c = ' '; c <= '~'; c++) all += c;
    for (int size : {1, 8, 10, 13, 15, 20, 25, 30, 37, 40, 50, 64}) {
        for (char c : all) {
            const std::string one(1, c), three(3, c);
            EXPECT_EQ(MeasureText(one.c_str(), size), Formula(one, size)) << "'" << c << "' at " << size;
            EXPECT_EQ(MeasureText(three.c_str(), size), Formula(three, size)) << "'" << c << "' at " << size;
        }
        EXPECT_EQ(MeasureText(all.c_str(), size), Formula(all, size)) << size;
    }
}

// Worked out by hand from the width table: units × size / 10, truncated, plus
// one spacing of size / 10 between each two glyphs.
TEST(MeasureText, TheGamesLinesMeasureAsWorkedOut)
{
    const int sizes[] = {8, 10, 13, 20, 25, 30, 40, 50};
    struct Case {
        const char *text;
        int width[8];
    };
    const Case cases[] = {
        {"VORLINGO - Duelkin", {101, 101, 126, 202, 244, 303, 404, 505}},
        {"Testa SX (Blu): W,A,S,D | Testa DX (Rossa): Frecce", {265, 265, 329, 530, 638, 795, 1060, 1325}},
        {"Premi INVIO per iniziare", {122, 122, 151, 244, 293, 366, 488, 610}},
        {"SCORE: 00000", {70, 70, 87, 140, 169, 210, 280, 350}},
        {"SCORE: 01234", {67, 67, 83, 134, 162, 201, 268, 335}},
        {"GAME OVER!", {63, 63, 79, 126, 153, 189, 252, 315}},
        {"FINAL SCORE: 0", {81, 81, 101, 162, 196, 243, 324, 405}},
        {"FINAL SCORE: 123456", {108, 108, 135, 216, 261, 324, 432, 540}},
        {"Premi R per riavviare", {109, 109, 135, 218, 262, 327, 436, 545}},
        {"GIF RECORDING", {81, 81, 101, 162, 196, 243, 324, 405}},
    };
    for (const Case &c : cases)
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(MeasureText(c.text, sizes[i]), c.width[i]) << c.text << " at " << sizes[i];
}

TEST(DrawText, WithoutAWindowOnlyRecords)
{
    pt::BeginTrace();
    DrawText("no window", 1, 2, 20, BLACK);
    const std::vector<pt::Event> events = pt::EndTrace();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "no window");
}

TEST(TextFormat, FormatsLikePrintf)
{
    EXPECT_STREQ(TextFormat("%05i", 123), "00123");
    EXPECT_STREQ(TextFormat("SCORE: %05i", 42), "SCORE: 00042");
    EXPECT_STREQ(TextFormat("FINAL SCORE: %i", 123456), "FINAL SCORE: 123456");
    EXPECT_STREQ(TextFormat("%s-%c-%.2f", "a", 'b', 1.5), "a-b-1.50");
    EXPECT_STREQ(TextFormat("plain"), "plain");
    EXPECT_STREQ(TextFormat(nullptr), "");
}

TEST(TextFormat, KeepsFourResultsAliveThenReusesTheFirstBuffer)
{
    const char *a = TextFormat("%i", 1);
    const char *b = TextFormat("%i", 2);
    const char *c = TextFormat("%i", 3);
    const char *d = TextFormat("%i", 4);
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
    EXPECT_STREQ(c, "3");
    EXPECT_STREQ(d, "4");
    const char *e = TextFormat("%i", 5);
    EXPECT_EQ(e, a);
    EXPECT_STREQ(a, "5");
    EXPECT_STREQ(b, "2");
}

TEST(TextFormat, AllocatesNothing)
{
    const std::size_t before = test::AllocationCount();
    for (int i = 0; i < 1000; i++) TextFormat("SCORE: %05i", i);
    EXPECT_EQ(test::AllocationCount(), before);
}

TEST(TextFormat, TruncatesWhatDoesNotFit)
{
    const std::string longText(3000, 'x');
    const char *result = TextFormat("%s", longText.c_str());
    EXPECT_EQ(std::strlen(result), 1023u);
    EXPECT_EQ(std::string(result), longText.substr(0, 1023));
}
