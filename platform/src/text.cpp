// The built-in font, text drawing and measuring, and TextFormat.
#include "internal.h"

#include "rlgl.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The font is drawn on a grid of 10 rows: caps stand on rows 1 to 7, lowercase
// starts at row 3, descenders reach rows 8 and 9. Each glyph lists its rows top
// down, '/' between rows, '#' for ink; an empty row is blank and the longest row
// sets the glyph's width. Glyphs are trimmed to their ink, so a text's measured
// width ends exactly where its last glyph's ink does.
constexpr int glyphRows = 10;
constexpr int firstChar = 32, lastChar = 126;
constexpr int glyphCount = lastChar - firstChar + 1;

struct GlyphArt {
    char c;
    const char *rows;
};

constexpr GlyphArt glyphArt[glyphCount] = {
    {' ', ".../////////"},
    {'!', "/#/#/#/#/#//#//"},
    {'"', "/#.#/#.#///////"},
    {'#', "/.#.#./.#.#./#####/.#.#./#####/.#.#./.#.#.//"},
    {'$', "..#../.####/#.#../#.#../.###./..#.#/..#.#/####./..#../"},
    {'%', "/##..#/##..#/...#./..#../.#.../#..##/#..##//"},
    {'&', "/.##../#..#./#.#../.#.../#.#.#/#..#./.##.#//"},
    {'\'', "/#/#///////"},
    {'(', "..#/.#./#../#../#../#../#../.#./..#/"},
    {')', "#../.#./..#/..#/..#/..#/..#/.#./#../"},
    {'*', "//..#../#.#.#/.###./#.#.#/..#..///"},
    {'+', "//..#../..#../#####/..#../..#..///"},
    {',', "//////.#/.#/#./"},
    {'-', "////####/////"},
    {'.', "///////#//"},
    {'/', "/....#/...#./...#./..#../.#.../.#.../#....//"},
    {'0', "/.###./#...#/#..##/#.#.#/##..#/#...#/.###.//"},
    {'1', "/..#../.##../#.#../..#../..#../..#../#####//"},
    {'2', "/.###./#...#/....#/...#./..#../.#.../#####//"},
    {'3', "/####./....#/....#/.###./....#/....#/####.//"},
    {'4', "/...#./..##./.#.#./#..#./#####/...#./...#.//"},
    {'5', "/#####/#..../####./....#/....#/#...#/.###.//"},
    {'6', "/.###./#..../#..../####./#...#/#...#/.###.//"},
    {'7', "/#####/....#/...#./..#../..#../..#../..#..//"},
    {'8', "/.###./#...#/#...#/.###./#...#/#...#/.###.//"},
    {'9', "/.###./#...#/#...#/.####/....#/....#/.###.//"},
    {':', "///#////#//"},
    {';', "///.#////.#/#./"},
    {'<', "/...#/..#./.#../#.../.#../..#./...#//"},
    {'=', "///####//####////"},
    {'>', "/#.../.#../..#./...#/..#./.#../#...//"},
    {'?', "/.###./#...#/....#/...#./..#..//..#..//"},
    {'@', "/.###./#...#/#.###/#.#.#/#.###/#..../.###.//"},
    {'A', "/.###./#...#/#...#/#####/#...#/#...#/#...#//"},
    {'B', "/####./#...#/#...#/####./#...#/#...#/####.//"},
    {'C', "/.###./#...#/#..../#..../#..../#...#/.###.//"},
    {'D', "/####./#...#/#...#/#...#/#...#/#...#/####.//"},
    {'E', "/#####/#..../#..../####./#..../#..../#####//"},
    {'F', "/#####/#..../#..../####./#..../#..../#....//"},
    {'G', "/.###./#...#/#..../#.###/#...#/#...#/.###.//"},
    {'H', "/#...#/#...#/#...#/#####/#...#/#...#/#...#//"},
    {'I', "/###/.#./.#./.#./.#./.#./###//"},
    {'J', "/....#/....#/....#/....#/#...#/#...#/.###.//"},
    {'K', "/#...#/#..#./#.#../##.../#.#../#..#./#...#//"},
    {'L', "/#..../#..../#..../#..../#..../#..../#####//"},
    {'M', "/#...#/##.##/#.#.#/#.#.#/#...#/#...#/#...#//"},
    {'N', "/#...#/#...#/##..#/#.#.#/#..##/#...#/#...#//"},
    {'O', "/.###./#...#/#...#/#...#/#...#/#...#/.###.//"},
    {'P', "/####./#...#/#...#/####./#..../#..../#....//"},
    {'Q', "/.###./#...#/#...#/#...#/#.#.#/#..#./.##.#//"},
    {'R', "/####./#...#/#...#/####./#.#../#..#./#...#//"},
    {'S', "/.####/#..../#..../.###./....#/....#/####.//"},
    {'T', "/#####/..#../..#../..#../..#../..#../..#..//"},
    {'U', "/#...#/#...#/#...#/#...#/#...#/#...#/.###.//"},
    {'V', "/#...#/#...#/#...#/#...#/#...#/.#.#./..#..//"},
    {'W', "/#...#/#...#/#...#/#.#.#/#.#.#/#.#.#/.#.#.//"},
    {'X', "/#...#/#...#/.#.#./..#../.#.#./#...#/#...#//"},
    {'Y', "/#...#/#...#/.#.#./..#../..#../..#../..#..//"},
    {'Z', "/#####/....#/...#./..#../.#.../#..../#####//"},
    {'[', "###/#../#../#../#../#../#../#../###/"},
    {'\\', "/#..../.#.../.#.../..#../...#./...#./....#//"},
    {']', "###/..#/..#/..#/..#/..#/..#/..#/###/"},
    {'^', "/..#../.#.#./#...#//////"},
    {'_', "////////#####/"},
    {'`', "/#./.#///////"},
    {'a', "///.###./....#/.####/#...#/.####//"},
    {'b', "/#..../#..../####./#...#/#...#/#...#/####.//"},
    {'c', "///.###/#.../#.../#.../.###//"},
    {'d', "/....#/....#/.####/#...#/#...#/#...#/.####//"},
    {'e', "///.###./#...#/#####/#..../.###.//"},
    {'f', "/..##/.#../####/.#../.#../.#../.#..//"},
    {'g', "///.####/#...#/#...#/#...#/.####/....#/.###."},
    {'h', "/#..../#..../####./#...#/#...#/#...#/#...#//"},
    {'i', "/#//#/#/#/#/#//"},
    {'j', "/..#//..#/..#/..#/..#/..#/..#/##."},
    {'k', "/#.../#.../#..#/#.#./##../#.#./#..#//"},
    {'l', "/#./#./#./#./#./#./.#//"},
    {'m', "///##.#./#.#.#/#.#.#/#.#.#/#...#//"},
    {'n', "///####./#...#/#...#/#...#/#...#//"},
    {'o', "///.###./#...#/#...#/#...#/.###.//"},
    {'p', "///####./#...#/#...#/#...#/####./#..../#...."},
    {'q', "///.####/#...#/#...#/#...#/.####/....#/....#"},
    {'r', "///#.##/##../#.../#.../#...//"},
    {'s', "///.####/#..../.###./....#/####.//"},
    {'t', "/.#../.#../####/.#../.#../.#../..##//"},
    {'u', "///#...#/#...#/#...#/#...#/.####//"},
    {'v', "///#...#/#...#/#...#/.#.#./..#..//"},
    {'w', "///#...#/#...#/#.#.#/#.#.#/.#.#.//"},
    {'x', "///#...#/.#.#./..#../.#.#./#...#//"},
    {'y', "///#...#/#...#/#...#/#...#/.####/....#/.###."},
    {'z', "///#####/...#./..#../.#.../#####//"},
    {'{', "..##/.#../.#../.#../#.../.#../.#../.#../..##/"},
    {'|', "#/#/#/#/#/#/#/#/#/"},
    {'}', "##../..#./..#./..#./...#/..#./..#./..#./##../"},
    {'~', "////.##.#/#..#.////"},
};

// Atlas cells are a column and a row larger than any glyph, so nearest
// sampling at a glyph's edge never picks up its neighbour.
constexpr int atlasColumns = 16;
constexpr int cellWidth = 8, cellHeight = glyphRows + 1;
constexpr int atlasWidth = atlasColumns * cellWidth;
constexpr int atlasHeight = (glyphCount + atlasColumns - 1) / atlasColumns * cellHeight;

constexpr int ArtWidth(const char *art)
{
    int width = 0, run = 0;
    for (const char *p = art; *p; p++) {
        run = *p == '/' ? 0 : run + 1;
        if (run > width) width = run;
    }
    return width;
}

// The table must have ten rows per glyph, only '#', '.' and '/', glyphs narrower
// than their atlas cell, and ink in the first and last column of every glyph but the space.
constexpr bool ArtIsWellFormed()
{
    for (int g = 0; g < glyphCount; g++) {
        const GlyphArt &art = glyphArt[g];
        if (art.c != firstChar + g) return false;
        const int width = ArtWidth(art.rows);
        int rows = 1, column = 0;
        bool inkFirst = false, inkLast = false;
        for (const char *p = art.rows; *p; p++) {
            if (*p == '/') {
                rows++;
                column = 0;
                continue;
            }
            if (*p != '#' && *p != '.') return false;
            if (*p == '#' && column == 0) inkFirst = true;
            if (*p == '#' && column == width - 1) inkLast = true;
            column++;
        }
        if (rows != glyphRows || width == 0 || width >= cellWidth) return false;
        if (art.c != ' ' && !(inkFirst && inkLast)) return false;
    }
    return true;
}
static_assert(ArtIsWellFormed());

struct GlyphWidths {
    int w[glyphCount];
    constexpr GlyphWidths() : w{}
    {
        for (int g = 0; g < glyphCount; g++) w[g] = ArtWidth(glyphArt[g].rows);
    }
};
constexpr GlyphWidths glyphWidth;

Texture2D fontTexture;

int GlyphIndex(char c)
{
    const int code = static_cast<unsigned char>(c);
    return code >= firstChar && code <= lastChar ? code - firstChar : '?' - firstChar;
}

// Glyph edges are font pixels times fontSize / 10, truncated, in integer
// arithmetic: exact, and the same texel column always starts on the same pixel
// column, so strokes stay even along a line at any size.
int ToPixels(int fontPixels, int size)
{
    return static_cast<int>(static_cast<long long>(fontPixels) * size / 10);
}

int EffectiveSize(int fontSize) { return fontSize < 10 ? 10 : fontSize; }

}  // namespace

namespace rlp {

bool FontInit()
{
    Image atlas = GenImageColor(atlasWidth, atlasHeight, BLANK);
    if (!atlas.data) return false;
    auto *pixels = static_cast<Color *>(atlas.data);
    for (int g = 0; g < glyphCount; g++) {
        const int x0 = g % atlasColumns * cellWidth, y0 = g / atlasColumns * cellHeight;
        int row = 0, column = 0;
        for (const char *p = glyphArt[g].rows; *p; p++) {
            if (*p == '/') {
                row++;
                column = 0;
                continue;
            }
            if (*p == '#') pixels[(y0 + row) * atlasWidth + x0 + column] = WHITE;
            column++;
        }
    }
    fontTexture = LoadTextureFromImage(atlas);
    UnloadImage(atlas);
    return fontTexture.id != 0;
}

void FontShutdown()
{
    UnloadTexture(fontTexture);
    fontTexture = {};
}

}  // namespace rlp

void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    if (!text) return;
    if (rlp::Tracing()) {
        pt::Event event{};
        event.call = pt::Call::DrawText;
        event.a = {static_cast<float>(posX), static_cast<float>(posY), 0};
        event.radius = static_cast<float>(fontSize);
        event.color = color;
        event.text = text;
        rlp::Record(event);
    }
    if (fontTexture.id == 0) return;
    rlp::TraceMute mute;
    const int size = EffectiveSize(fontSize);
    const float du = 1.0f / atlasWidth, dv = 1.0f / atlasHeight;
    rlSetTexture(fontTexture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(color.r, color.g, color.b, color.a);
    int pen = 0, lineTop = 0;   // in font pixels; a glyph advances its width plus one
    for (const char *c = text; *c; c++) {
        if (*c == '\n') {
            pen = 0;
            lineTop += glyphRows + 1;
            continue;
        }
        const int g = GlyphIndex(*c);
        const int width = glyphWidth.w[g];
        if (*c != ' ') {
            const float x0 = static_cast<float>(posX + ToPixels(pen, size));
            const float x1 = static_cast<float>(posX + ToPixels(pen + width, size));
            const float y0 = static_cast<float>(posY + ToPixels(lineTop, size));
            const float y1 = static_cast<float>(posY + ToPixels(lineTop + glyphRows, size));
            const float u0 = static_cast<float>(g % atlasColumns * cellWidth) * du;
            const float v0 = static_cast<float>(g / atlasColumns * cellHeight) * dv;
            const float u1 = u0 + width * du, v1 = v0 + glyphRows * dv;
            rlTexCoord2f(u0, v0);
            rlVertex2f(x0, y0);
            rlTexCoord2f(u0, v1);
            rlVertex2f(x0, y1);
            rlTexCoord2f(u1, v1);
            rlVertex2f(x1, y1);
            rlTexCoord2f(u1, v0);
            rlVertex2f(x1, y0);
        }
        pen += width + 1;
    }
    rlEnd();
    rlSetTexture(0);
}

int MeasureText(const char *text, int fontSize)
{
    if (!text) return 0;
    int widest = 0, line = 0;   // font pixels, each glyph counted with the spacing after it
    for (const char *c = text;; c++) {
        if (*c == '\n' || *c == '\0') {
            // The spacing after a line's last glyph is no part of its width.
            if (line - 1 > widest) widest = line - 1;
            if (*c == '\0') break;
            line = 0;
            continue;
        }
        line += glyphWidth.w[GlyphIndex(*c)] + 1;
    }
    return ToPixels(widest, EffectiveSize(fontSize));
}

const char *TextFormat(const char *text, ...)
{
    // A few buffers in turn, so that several results can be used in one call.
    constexpr int bufferCount = 4, bufferSize = 1024;
    static char buffers[bufferCount][bufferSize];
    static int next;
    char *buffer = buffers[next];
    next = (next + 1) % bufferCount;
    buffer[0] = '\0';
    if (!text) return buffer;
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, bufferSize, text, args);
    va_end(args);
    return buffer;
}
