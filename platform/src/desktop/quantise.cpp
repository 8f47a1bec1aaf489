// A recorded frame's own 256-colour palette, by median cut over a 5-bit-per-channel histogram.
#include "internal.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

// 5 bits per channel: a histogram small enough to clear every captured frame.
constexpr int binBits = 5;
constexpr int binCount = 1 << (3 * binBits);

struct Bin {
    std::uint32_t count;
    std::uint64_t r, g, b;   // sums of the exact 8-bit values, so flat colours come out exact
};

// A median-cut box: a range of Scratch::keys and the axis it would split along.
struct Box {
    int begin, end;
    std::uint64_t count;
    int axis, lo, hi;
    std::uint64_t score;   // pixels × extent², roughly the squared error the box carries
};

// Allocated with the first frame and kept, so recording never allocates per frame.
struct Scratch {
    std::unique_ptr<Bin[]> bins = std::make_unique_for_overwrite<Bin[]>(binCount);
    std::unique_ptr<std::uint16_t[]> keys =
        std::make_unique_for_overwrite<std::uint16_t[]>(binCount);   // the non-empty bins, grouped box by box
    std::unique_ptr<unsigned char[]> lookup =
        std::make_unique_for_overwrite<unsigned char[]>(binCount);   // bin -> palette index
    Box boxes[256];
};

std::unique_ptr<Scratch> scratch;

int BinKey(const unsigned char *bgra)
{
    return (bgra[2] >> (8 - binBits)) << (2 * binBits) | (bgra[1] >> (8 - binBits)) << binBits |
           bgra[0] >> (8 - binBits);
}

int Channel(int key, int axis) { return (key >> ((2 - axis) * binBits)) & ((1 << binBits) - 1); }

void Measure(Box &box, const Scratch &s)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.count = 0;
    for (int i = box.begin; i < box.end; i++) {
        const int key = s.keys[i];
        box.count += s.bins[key].count;
        for (int axis = 0; axis < 3; axis++) {
            lo[axis] = std::min(lo[axis], Channel(key, axis));
            hi[axis] = std::max(hi[axis], Channel(key, axis));
        }
    }
    box.axis = 0;
    for (int axis = 1; axis < 3; axis++)
        if (hi[axis] - lo[axis] > hi[box.axis] - lo[box.axis]) box.axis = axis;
    box.lo = lo[box.axis];
    box.hi = hi[box.axis];
    const std::uint64_t extent = std::uint64_t(box.hi - box.lo);
    box.score = box.count * extent * extent;
}

// Cuts the box at the pixel median of its longest axis; both halves keep at least one bin.
void Split(Box &box, Box &other, Scratch &s)
{
    std::uint64_t along[1 << binBits] = {};
    for (int i = box.begin; i < box.end; i++) along[Channel(s.keys[i], box.axis)] += s.bins[s.keys[i]].count;
    int cut = box.lo;
    for (std::uint64_t sum = along[cut]; cut < box.hi - 1 && sum * 2 < box.count; sum += along[++cut]) {}
    const int axis = box.axis;
    std::uint16_t *mid = std::partition(s.keys.get() + box.begin, s.keys.get() + box.end,
                                        [&](std::uint16_t key) { return Channel(key, axis) <= cut; });
    other.begin = int(mid - s.keys.get());
    other.end = box.end;
    box.end = other.begin;
    Measure(box, s);
    Measure(other, s);
}

}   // namespace

namespace rlp {

int QuantiseFrame(const unsigned char *bgra, int width, int height, GifColorType *palette, unsigned char *indices)
{
    if (!scratch) scratch = std::make_unique<Scratch>();
    Scratch &s = *scratch;
    const std::size_t pixels = std::size_t(width) * height;
    std::fill_n(s.bins.get(), binCount, Bin{});
    for (const unsigned char *p = bgra, *end = p + pixels * 4; p < end; p += 4) {
        Bin &bin = s.bins[BinKey(p)];
        bin.count++;
        bin.r += p[2];
        bin.g += p[1];
        bin.b += p[0];
    }
    int used = 0;
    for (int key = 0; key < binCount; key++)
        if (s.bins[key].count) s.keys[used++] = std::uint16_t(key);

    int boxCount = 1;
    s.boxes[0].begin = 0;
    s.boxes[0].end = used;
    Measure(s.boxes[0], s);
    while (boxCount < 256) {
        Box *worst =
            std::max_element(s.boxes, s.boxes + boxCount, [](const Box &a, const Box &b) { return a.score < b.score; });
        if (worst->score == 0) break;
        Split(*worst, s.boxes[boxCount++], s);
    }

    for (int i = 0; i < boxCount; i++) {
        std::uint64_t count = 0, red = 0, green = 0, blue = 0;
        for (int k = s.boxes[i].begin; k < s.boxes[i].end; k++) {
            const Bin &bin = s.bins[s.keys[k]];
            count += bin.count;
            red += bin.r;
            green += bin.g;
            blue += bin.b;
            s.lookup[s.keys[k]] = (unsigned char)i;
        }
        palette[i] = {GifByteType((red + count / 2) / count), GifByteType((green + count / 2) / count),
                      GifByteType((blue + count / 2) / count)};
    }

    // GL's bottom row becomes the GIF's last.
    const std::size_t stride = std::size_t(width) * 4;
    for (int y = 0; y < height; y++) {
        const unsigned char *p = bgra + y * stride;
        unsigned char *out = indices + std::size_t(height - 1 - y) * width;
        for (int x = 0; x < width; x++, p += 4) out[x] = s.lookup[BinKey(p)];
    }
    return boxCount;
}

}   // namespace rlp
