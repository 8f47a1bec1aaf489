// The built-in font, text drawing and measuring, and TextFormat.
#include "internal.h"

#include "rlgl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace {

// Each glyph fills a cell 10 units tall: capitals and digits stand on rows 0 to
// 6, lowercase starts at row 2, descenders reach row 8. A glyph lists its rows
// top down, '/' between rows, '#' for ink; an empty row is blank, any other row
// is exactly the glyph's width, which is also its advance before the spacing.
constexpr int glyphRows = 10;
constexpr int firstChar = 32, lastChar = 126;
constexpr int glyphCount = lastChar - firstChar + 1;

struct Glyph {
    char c;
    int width;
    const char *rows;
};

constexpr Glyph glyphs[glyphCount] = {
    {' ', 3, "/////////"},
    {'!', 1, "#/#/#/#/#//#///"},
    {'"', 4, "#..#/#..#////////"},
    {'#', 6, ".#..#./.#..#./######/.#..#./######/.#..#./.#..#.///"},
    {'$', 5, "..#../.####/#.#../.###./..#.#/####./..#..///"},
    {'%', 7, "##....#/##...#./....#../...#.../..#..../.#...##/#....##///"},
    {'&', 6, ".##.../#..#../#.#.../.#...#/#.#.#./#..#../.##.##///"},
    {'\'', 2, ".#/.#/#.///////"},
    {'(', 3, "..#/.#./#../#../#../#../#../.#./..#/"},
    {')', 3, "#../.#./..#/..#/..#/..#/..#/.#./#../"},
    {'*', 5, "/..#../#.#.#/.###./#.#.#/..#..////"},
    {'+', 5, "/..#../..#../#####/..#../..#..////"},
    {',', 2, "//////.#/#.//"},
    {'-', 4, "///####//////"},
    {'.', 1, "//////#///"},
    {'/', 7, "......#/.....#./....#../...#.../..#..../.#...../#......///"},
    {'0', 5, ".###./#...#/#..##/#.#.#/##..#/#...#/.###.///"},
    {'1', 2, ".#/##/.#/.#/.#/.#/.#///"},
    {'2', 5, ".###./#...#/....#/...#./..#../.#.../#####///"},
    {'3', 5, "####./....#/....#/.###./....#/....#/####.///"},
    {'4', 5, "...#./..##./.#.#./#..#./#####/...#./...#.///"},
    {'5', 5, "#####/#..../####./....#/....#/#...#/.###.///"},
    {'6', 5, ".###./#..../#..../####./#...#/#...#/.###.///"},
    {'7', 5, "#####/....#/...#./..#../..#../..#../..#..///"},
    {'8', 5, ".###./#...#/#...#/.###./#...#/#...#/.###.///"},
    {'9', 5, ".###./#...#/#...#/.####/....#/....#/.###.///"},
    {':', 1, "//#////#///"},
    {';', 1, "//#////#/#//"},
    {'<', 3, "/..#/.#./#../.#./..#////"},
    {'=', 4, "//####//####/////"},
    {'>', 3, "/#../.#./..#/.#./#..////"},
    {'?', 6, ".####./#....#/.....#/...##./..#...//..#...///"},
    {'@', 7, ".#####./#.....#/#..##.#/#.#.#.#/#..####/#....../.#####.///"},
    {'A', 6, "..##../.#..#./#....#/#....#/######/#....#/#....#///"},
    {'B', 6, "#####./#....#/#....#/#####./#....#/#....#/#####.///"},
    {'C', 6, ".####./#....#/#...../#...../#...../#....#/.####.///"},
    {'D', 6, "####../#...#./#....#/#....#/#....#/#...#./####..///"},
    {'E', 6, "######/#...../#...../#####./#...../#...../######///"},
    {'F', 6, "######/#...../#...../#####./#...../#...../#.....///"},
    {'G', 6, ".####./#....#/#...../#..###/#....#/#....#/.####.///"},
    {'H', 6, "#....#/#....#/#....#/######/#....#/#....#/#....#///"},
    {'I', 3, "###/.#./.#./.#./.#./.#./###///"},
    {'J', 5, "....#/....#/....#/....#/#...#/#...#/.###.///"},
    {'K', 6, "#....#/#...#./#..#../###.../#..#../#...#./#....#///"},
    {'L', 5, "#..../#..../#..../#..../#..../#..../#####///"},
    {'M', 7, "#.....#/##...##/#.#.#.#/#..#..#/#.....#/#.....#/#.....#///"},
    {'N', 6, "#....#/##...#/#.#..#/#..#.#/#...##/#....#/#....#///"},
    {'O', 6, ".####./#....#/#....#/#....#/#....#/#....#/.####.///"},
    {'P', 6, "#####./#....#/#....#/#####./#...../#...../#.....///"},
    {'Q', 6, ".####./#....#/#....#/#....#/#..#.#/#...#./.###.#///"},
    {'R', 6, "#####./#....#/#....#/#####./#..#../#...#./#....#///"},
    {'S', 6, ".####./#....#/#...../.####./.....#/#....#/.####.///"},
    {'T', 7, "#######/...#.../...#.../...#.../...#.../...#.../...#...///"},
    {'U', 6, "#....#/#....#/#....#/#....#/#....#/#....#/.####.///"},
    {'V', 7, "#.....#/#.....#/.#...#./.#...#./..#.#../..#.#../...#...///"},
    {'W', 7, "#.....#/#.....#/#.....#/#..#..#/#..#..#/#.#.#.#/.#...#.///"},
    {'X', 6, "#....#/#....#/.#..#./..##../.#..#./#....#/#....#///"},
    {'Y', 6, "#....#/#....#/.#..#./..##../..##../..##../..##..///"},
    {'Z', 6, "######/.....#/....#./...#../..#.../.#..../######///"},
    {'[', 2, "##/#./#./#./#./#./#./#./##/"},
    {'\\', 7, "#....../.#...../..#..../...#.../....#../.....#./......#///"},
    {']', 2, "##/.#/.#/.#/.#/.#/.#/.#/##/"},
    {'^', 3, ".#./#.#////////"},
    {'_', 5, "////////#####/"},
    {'`', 2, "#./.#////////"},
    {'a', 5, "//.###./....#/.####/#...#/.####///"},
    {'b', 5, "#..../#..../####./#...#/#...#/#...#/####.///"},
    {'c', 5, "//.####/#..../#..../#..../.####///"},
    {'d', 5, "....#/....#/.####/#...#/#...#/#...#/.####///"},
    {'e', 5, "//.###./#...#/#####/#..../.####///"},
    {'f', 4, "..##/.#../####/.#../.#../.#../.#..///"},
    {'g', 5, "//.####/#...#/#...#/#...#/.####/....#/.###./"},
    {'h', 5, "#..../#..../####./#...#/#...#/#...#/#...#///"},
    {'i', 1, "#//#/#/#/#/#///"},
    {'j', 2, ".#//.#/.#/.#/.#/.#/.#/#./"},
    {'k', 5, "#..../#..../#...#/#..#./###../#..#./#...#///"},
    {'l', 2, "#./#./#./#./#./#./.#///"},
    {'m', 5, "//##.#./#.#.#/#.#.#/#.#.#/#.#.#///"},
    {'n', 5, "//####./#...#/#...#/#...#/#...#///"},
    {'o', 5, "//.###./#...#/#...#/#...#/.###.///"},
    {'p', 5, "//####./#...#/#...#/#...#/####./#..../#..../"},
    {'q', 5, "//.####/#...#/#...#/#...#/.####/....#/....#/"},
    {'r', 5, "//#.###/##.../#..../#..../#....///"},
    {'s', 5, "//.####/#..../.###./....#/####.///"},
    {'t', 4, ".#../.#../####/.#../.#../.#../..##///"},
    {'u', 5, "//#...#/#...#/#...#/#...#/.####///"},
    {'v', 5, "//#...#/#...#/#...#/.#.#./..#..///"},
    {'w', 5, "//#...#/#...#/#.#.#/#.#.#/.#.#.///"},
    {'x', 5, "//#...#/.#.#./..#../.#.#./#...#///"},
    {'y', 5, "//#...#/#...#/#...#/#...#/.####/....#/.###./"},
    {'z', 5, "//#####/...#./..#../.#.../#####///"},
    {'{', 3, "..#/.#./.#./.#./#../.#./.#./.#./..#/"},
    {'|', 1, "#/#/#/#/#/#/#/#/#/"},
    {'}', 3, "#../.#./.#./.#./..#/.#./.#./.#./#../"},
    {'~', 4, "///.#.#/#.#./////"},
};

// Atlas cells are a column and a row larger than any glyph, so nearest
// sampling at a glyph's edge never picks up its neighbour.
constexpr int atlasColumns = 16;
constexpr int cellWidth = 8, cellHeight = glyphRows + 1;
constexpr int atlasWidth = atlasColumns * cellWidth;
constexpr int atlasHeight = (glyphCount + atlasColumns - 1) / atlasColumns * cellHeight;

// Every glyph's art must be ten rows of its width, the space blank and every
// other glyph inked in its first and last column: a text's ink then ends
// exactly where MeasureText says, and centred lines sit where they should.
constexpr bool ArtMatchesWidths()
{
    for (int g = 0; g < glyphCount; g++) {
        const Glyph &glyph = glyphs[g];
        if (glyph.c != firstChar + g || glyph.width < 1 || glyph.width >= cellWidth) return false;
        int rows = 1, column = 0;
        bool ink = false, inkFirst = false, inkLast = false;
        for (const char *p = glyph.rows;; p++) {
            if (*p == '/' || *p == '\0') {
                if (column != 0 && column != glyph.width) return false;
                if (*p == '\0') break;
                rows++;
                column = 0;
                continue;
            }
            if (*p != '#' && *p != '.') return false;
            if (*p == '#') ink = true;
            if (*p == '#' && column == 0) inkFirst = true;
            if (*p == '#' && column == glyph.width - 1) inkLast = true;
            column++;
        }
        if (rows != glyphRows) return false;
        if (glyph.c == ' ' ? ink : !(inkFirst && inkLast)) return false;
    }
    return true;
}
static_assert(ArtMatchesWidths());

// TextFormat's results: a few buffers in turn, so that several can be used in one call.
constexpr int formatCount = 4, formatSize = 1024;

struct TextState {
    Texture2D font{};
    char formatted[formatCount][formatSize] = {};
    int nextFormatted = 0;
};

TextState textState;

int GlyphIndex(char c)
{
    const int code = static_cast<unsigned char>(c);
    return code >= firstChar && code <= lastChar ? code - firstChar : '?' - firstChar;
}

// A size scales the glyphs by a float and spaces them by whole pixels.
struct Layout {
    int size;
    float scale;
    int spacing;

    // Pixels from the start of a line to the point `units` of glyph width and
    // `gaps` spacings in, truncated. MeasureText is the edge after a line's
    // last glyph, and every glyph is drawn between two such edges, so drawn
    // and measured widths agree to the pixel.
    int Edge(int units, int gaps) const
    {
        return static_cast<int>(static_cast<float>(units) * scale + static_cast<float>(gaps * spacing));
    }
};

Layout LayoutFor(int fontSize)
{
    const int size = fontSize < glyphRows ? glyphRows : fontSize;
    return {size, static_cast<float>(size) / glyphRows, size / glyphRows};
}

}   // namespace

namespace rlp {

bool FontInit()
{
    Image atlas = GenImageColor(atlasWidth, atlasHeight, BLANK);
    if (!atlas.data) return false;
    auto *pixels = static_cast<Color *>(atlas.data);
    for (int g = 0; g < glyphCount; g++) {
        const int x0 = g % atlasColumns * cellWidth, y0 = g / atlasColumns * cellHeight;
        int row = 0, column = 0;
        for (const char *p = glyphs[g].rows; *p; p++) {
            if (*p == '/') {
                row++;
                column = 0;
                continue;
            }
            if (*p == '#') pixels[(y0 + row) * atlasWidth + x0 + column] = WHITE;
            column++;
        }
    }
    textState.font = LoadTextureFromImage(atlas);
    UnloadImage(atlas);
    return textState.font.id != 0;
}

void FontShutdown()
{
    UnloadTexture(textState.font);
    textState.font = {};
}

}   // namespace rlp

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
    if (textState.font.id == 0) return;
    rlp::TraceMute mute;
    const Layout layout = LayoutFor(fontSize);
    const float du = 1.0f / atlasWidth, dv = 1.0f / atlasHeight;
    // Quads sit an eighth of a pixel up and left of the pixel grid, which they
    // cover all the same. At fractional scales a pixel centre would otherwise
    // land exactly on the line between two texels, where rounding picks either,
    // and the same glyph would come out differently along a line.
    constexpr float nudge = 0.125f;
    // On a framebuffer larger than the screen (the web page's, on a dense
    // display) every texel of a glyph covers the same whole number of its
    // pixels, the screen's texel size scaled and rounded, and every glyph starts
    // on a whole pixel: square edges and even columns at any scale. A line may
    // then end up to half a pixel a texel off what MeasureText says.
    const float toRenderX = static_cast<float>(rlp::RenderWidth()) / static_cast<float>(GetScreenWidth());
    const float toRenderY = static_cast<float>(rlp::RenderHeight()) / static_cast<float>(GetScreenHeight());
    const bool onGrid = toRenderX != 1.0f || toRenderY != 1.0f;
    const float texel = std::max(1.0f, std::round(layout.scale * toRenderX));
    rlSetTexture(textState.font.id);
    rlBegin(RL_QUADS);
    rlColor4ub(color.r, color.g, color.b, color.a);
    int units = 0, gaps = 0, lineTop = 0;   // the line's glyph width and glyphs so far
    for (const char *c = text; *c; c++) {
        if (*c == '\n') {
            units = gaps = 0;
            lineTop += layout.size + layout.spacing;
            continue;
        }
        const int g = GlyphIndex(*c);
        const int width = glyphs[g].width;
        if (*c != ' ') {
            float x0 = static_cast<float>(posX + layout.Edge(units, gaps)) - nudge;
            float x1 = static_cast<float>(posX + layout.Edge(units + width, gaps)) - nudge;
            float y0 = static_cast<float>(posY + lineTop) - nudge;
            float y1 = y0 + static_cast<float>(layout.size);
            if (onGrid) {
                x0 = std::round(static_cast<float>(posX + layout.Edge(units, gaps)) * toRenderX) / toRenderX;
                x1 = x0 + static_cast<float>(width) * texel / toRenderX;
                y0 = std::round(static_cast<float>(posY + lineTop) * toRenderY) / toRenderY;
                y1 = y0 + static_cast<float>(glyphRows) * texel / toRenderY;
            }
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
        units += width;
        gaps++;
    }
    rlEnd();
    rlSetTexture(0);
}

int MeasureText(const char *text, int fontSize)
{
    if (!text) return 0;
    const Layout layout = LayoutFor(fontSize);
    int widest = 0, units = 0, count = 0;
    for (const char *c = text;; c++) {
        if (*c == '\n' || *c == '\0') {
            // A line without glyphs is 0 wide, not minus one spacing.
            if (count > 0 && layout.Edge(units, count - 1) > widest) widest = layout.Edge(units, count - 1);
            if (*c == '\0') break;
            units = count = 0;
            continue;
        }
        units += glyphs[GlyphIndex(*c)].width;
        count++;
    }
    return widest;
}

const char *TextFormat(const char *text, ...)
{
    char *buffer = textState.formatted[textState.nextFormatted];
    textState.nextFormatted = (textState.nextFormatted + 1) % formatCount;
    buffer[0] = '\0';
    if (!text) return buffer;
    va_list args;
    va_start(args, text);
    std::vsnprintf(buffer, formatSize, text, args);
    va_end(args);
    return buffer;
}
