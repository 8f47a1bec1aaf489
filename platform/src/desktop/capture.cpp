// The desktop's captures: screenshots as PNG files and animated GIF recording.
//
// Captures never overwrite a file: every name is claimed with an exclusive
// create before anything is written to it. A recording quantises each captured
// frame to its own 256-colour palette by median cut and spreads the frame's
// LZW encoding over the frames until the next capture, so no single frame of
// the game pays for a whole encode. The file on disk is a whole GIF after
// every finished frame, so a recording survives any end of the program.
#include "gl.h"
#include "internal.h"

#include <gif_lib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// 5 bits per channel: a histogram small enough to clear every captured frame.
constexpr int binBits = 5;
constexpr int binCount = 1 << (3 * binBits);

struct Bin {
    std::uint32_t count;
    std::uint64_t r, g, b;   // sums of the exact 8-bit values, so flat colours come out exact
};

// A median-cut box: a range of Recording::keys and the axis it would split along.
struct Box {
    int begin, end;
    std::uint64_t count;
    int axis, lo, hi;
    std::uint64_t score;   // pixels × extent², roughly the squared error the box carries
};

struct Recording {
    char fileName[32];
    int fd = -1;
    GifFileType *gif = nullptr;
    int width = 0, height = 0;
    int frame = 0;   // frames since the recording started
    int gifFrames = 0;
    int rowsEncoded = 0;   // rows of the GIF frame in progress already handed to the encoder
    bool failed = false;
    // What giflib wrote since the last finished frame waits here; the file ends
    // in the trailer at `committed` meanwhile.
    std::vector<GifByteType> pending;
    off_t committed = 0;
    // A frame's delay is known once the next capture shows how long it was on screen.
    double seconds = 0;   // sum of the frame times since the recording started
    long stamped = 0;   // the time so far in whole centiseconds, as the delays add up to it
    off_t delayAt = -1;   // where the delay field of the frame still unstamped lies in the file
    std::unique_ptr<unsigned char[]> bgra;   // the back buffer, bottom row first
    std::unique_ptr<unsigned char[]> indices;   // palette indices, top row first
    std::unique_ptr<Bin[]> bins;
    std::unique_ptr<std::uint16_t[]> keys;   // the non-empty bins, grouped box by box
    std::unique_ptr<unsigned char[]> lookup;   // bin -> palette index
    Box boxes[256];
    GifColorType palette[256];
};

std::unique_ptr<Recording> recording;

int BinKey(const unsigned char *bgra)
{
    return (bgra[2] >> (8 - binBits)) << (2 * binBits) | (bgra[1] >> (8 - binBits)) << binBits |
           bgra[0] >> (8 - binBits);
}

int Channel(int key, int axis) { return (key >> ((2 - axis) * binBits)) & ((1 << binBits) - 1); }

// Creates the file only if nothing, not even a link, stands at the name yet; -1
// with errno set otherwise. Everything written later goes through this
// descriptor: the name may be swapped for a link by then.
int ClaimFile(const char *fileName)
{
    const int fd = open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) rlp::RunCaptureNameHook(fileName);
    return fd;
}

// Claims the lowest free name of the numbered series.
int ClaimNumbered(const char *pattern, char (&name)[32])
{
    for (int number = 0;; number++) {
        std::snprintf(name, sizeof name, pattern, number);
        int fd = ClaimFile(name);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

// Fills the file the caller claimed, closing its descriptor; removes the name
// again when writing fails.
void WriteScreenshot(int fd, const char *fileName)
{
    rlp::BatchFlush();
    const int width = rlp::RenderWidth(), height = rlp::RenderHeight();
    const std::size_t stride = std::size_t(width) * 4;
    auto rgba = std::make_unique_for_overwrite<unsigned char[]>(stride * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.get());
    // GL hands rows over bottom row first.
    for (int y = 0; y < height / 2; y++)
        std::swap_ranges(rgba.get() + y * stride, rgba.get() + (y + 1) * stride,
                         rgba.get() + (height - 1 - y) * stride);
    // The window is opaque whatever alpha the frame left behind.
    for (std::size_t i = 3; i < stride * height; i += 4) rgba[i] = 255;
    if (rlp::WritePng(fd, rgba.get(), width, height)) {
        TraceLog(LOG_INFO, "CAPTURE: Screenshot saved: %s", fileName);
    } else {
        unlink(fileName);
        TraceLog(LOG_WARNING, "CAPTURE: Screenshot could not be written: %s", fileName);
    }
}

// ---- Colour quantisation ---------------------------------------------------------

void Measure(Box &box, const Recording &r)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.count = 0;
    for (int i = box.begin; i < box.end; i++) {
        const int key = r.keys[i];
        box.count += r.bins[key].count;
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
void Split(Box &box, Box &other, Recording &r)
{
    std::uint64_t along[1 << binBits] = {};
    for (int i = box.begin; i < box.end; i++) along[Channel(r.keys[i], box.axis)] += r.bins[r.keys[i]].count;
    int cut = box.lo;
    for (std::uint64_t sum = along[cut]; cut < box.hi - 1 && sum * 2 < box.count; sum += along[++cut]) {}
    const int axis = box.axis;
    std::uint16_t *mid = std::partition(r.keys.get() + box.begin, r.keys.get() + box.end,
                                        [&](std::uint16_t key) { return Channel(key, axis) <= cut; });
    other.begin = int(mid - r.keys.get());
    other.end = box.end;
    box.end = other.begin;
    Measure(box, r);
    Measure(other, r);
}

// Turns the captured frame into palette indices; returns the palette's size.
int Quantise(Recording &r)
{
    const std::size_t pixels = std::size_t(r.width) * r.height;
    std::fill_n(r.bins.get(), binCount, Bin{});
    for (const unsigned char *p = r.bgra.get(), *end = p + pixels * 4; p < end; p += 4) {
        Bin &bin = r.bins[BinKey(p)];
        bin.count++;
        bin.r += p[2];
        bin.g += p[1];
        bin.b += p[0];
    }
    int used = 0;
    for (int key = 0; key < binCount; key++)
        if (r.bins[key].count) r.keys[used++] = std::uint16_t(key);

    int boxCount = 1;
    r.boxes[0].begin = 0;
    r.boxes[0].end = used;
    Measure(r.boxes[0], r);
    while (boxCount < 256) {
        Box *worst =
            std::max_element(r.boxes, r.boxes + boxCount, [](const Box &a, const Box &b) { return a.score < b.score; });
        if (worst->score == 0) break;
        Split(*worst, r.boxes[boxCount++], r);
    }

    for (int i = 0; i < boxCount; i++) {
        std::uint64_t count = 0, red = 0, green = 0, blue = 0;
        for (int k = r.boxes[i].begin; k < r.boxes[i].end; k++) {
            const Bin &bin = r.bins[r.keys[k]];
            count += bin.count;
            red += bin.r;
            green += bin.g;
            blue += bin.b;
            r.lookup[r.keys[k]] = (unsigned char)i;
        }
        r.palette[i] = {GifByteType((red + count / 2) / count), GifByteType((green + count / 2) / count),
                        GifByteType((blue + count / 2) / count)};
    }

    // GL's bottom row becomes the GIF's last.
    const std::size_t stride = std::size_t(r.width) * 4;
    for (int y = 0; y < r.height; y++) {
        const unsigned char *p = r.bgra.get() + y * stride;
        unsigned char *out = r.indices.get() + std::size_t(r.height - 1 - y) * r.width;
        for (int x = 0; x < r.width; x++, p += 4) out[x] = r.lookup[BinKey(p)];
    }
    return boxCount;
}

// ---- GIF recording -------------------------------------------------------------------

bool WriteAt(int fd, const GifByteType *data, std::size_t size, off_t at)
{
    while (size > 0) {
        const ssize_t wrote = pwrite(fd, data, size, at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= std::size_t(wrote);
        at += wrote;
    }
    return true;
}

// giflib's output.
int WriteToFile(GifFileType *gif, const GifByteType *data, int size)
{
    std::vector<GifByteType> &pending = static_cast<Recording *>(gif->UserData)->pending;
    if (size > 0) pending.insert(pending.end(), data, data + size);
    return size;
}

// Adds what is pending to the file. It goes in behind the old trailer, then the
// new trailer, and last a single-byte write turns the old trailer into the
// pending data's first byte: whenever the program ends, the file is a whole
// GIF, with or without the new part.
void Commit(Recording &r)
{
    static constexpr GifByteType trailer = ';';
    if (r.failed || r.pending.empty()) return;
    const std::size_t size = r.pending.size();
    if (!WriteAt(r.fd, r.pending.data() + 1, size - 1, r.committed + 1) ||
        !WriteAt(r.fd, &trailer, 1, r.committed + off_t(size)) || !WriteAt(r.fd, r.pending.data(), 1, r.committed)) {
        r.failed = true;
        return;
    }
    r.committed += off_t(size);
    r.pending.clear();
}

// Fills in the delay of the frame in progress, in the file once it is there: the
// time recorded since the last stamp, in hundredths of a second.
void SetDelay(Recording &r)
{
    const long centiseconds = std::clamp(std::lround(r.seconds * 100) - r.stamped, 0L, 65535L);
    const GifByteType field[2] = {GifByteType(centiseconds & 0xff), GifByteType(centiseconds >> 8)};
    if (r.delayAt >= r.committed)
        std::copy_n(field, 2, r.pending.begin() + (r.delayAt - r.committed));
    else if (!WriteAt(r.fd, field, 2, r.delayAt))
        r.failed = true;
}

// The frame in progress was on screen until now: stamp it in hundredths of a
// second, carrying the rounding over, so the delays add up to the time recorded.
void StampDelay(Recording &r)
{
    if (r.delayAt < 0 || r.failed) return;
    SetDelay(r);
    r.stamped = std::lround(r.seconds * 100);
    r.delayAt = -1;
}

// Hands rows of the frame in progress to the encoder; the finished frame goes
// into the file at once, stamped with how long it has been shown so far until
// the next capture tells its whole time.
void EncodeRows(Recording &r, int rows)
{
    rows = std::min(rows, r.height - r.rowsEncoded);
    if (rows <= 0 || r.failed) return;
    if (EGifPutLine(r.gif, r.indices.get() + std::size_t(r.rowsEncoded) * r.width, rows * r.width) != GIF_OK)
        r.failed = true;
    r.rowsEncoded += rows;
    if (r.rowsEncoded < r.height || r.failed) return;
    SetDelay(r);
    Commit(r);
}

void CaptureGifFrame(Recording &r)
{
    EncodeRows(r, r.height);
    StampDelay(r);
    // BGRA is the back buffer's own order under Mesa's software renderer, which makes this a plain copy.
    glReadPixels(0, 0, r.width, r.height, GL_BGRA, GL_UNSIGNED_BYTE, r.bgra.get());
    const int colours = Quantise(r);
    int bits = 1;
    while ((1 << bits) < colours) bits++;
    std::fill(r.palette + colours, r.palette + (1 << bits), GifColorType{0, 0, 0});
    ColorMapObject map{1 << bits, bits, false, r.palette};

    // Left in place under the next frame. The delay field sits past the
    // extension's introducer, label, size and flags.
    const GraphicsControlBlock control{DISPOSE_DO_NOT, false, 0, NO_TRANSPARENT_COLOR};
    GifByteType extension[4];
    const int length = int(EGifGCBToExtension(&control, extension));
    r.delayAt = r.committed + off_t(r.pending.size()) + 4;
    if (EGifPutExtension(r.gif, GRAPHICS_EXT_FUNC_CODE, length, extension) != GIF_OK ||
        EGifPutImageDesc(r.gif, 0, 0, r.width, r.height, false, &map) != GIF_OK)
        r.failed = true;
    r.rowsEncoded = 0;
    r.gifFrames++;
    // The first frame is encoded whole, so the file holds a picture from the start.
    if (r.gifFrames == 1) EncodeRows(r, r.height);
}

void FinishRecording()
{
    Recording &r = *recording;
    EncodeRows(r, r.height);
    StampDelay(r);
    // giflib's own trailer stays pending: the committed one is in place already.
    bool ok = !r.failed;
    int error = 0;
    if (EGifCloseFile(r.gif, &error) != GIF_OK) ok = false;
    if (close(r.fd) != 0) ok = false;
    if (ok) {
        TraceLog(LOG_INFO, "CAPTURE: Animated GIF saved: %s (%i frames)", r.fileName, r.gifFrames);
    } else {
        unlink(r.fileName);
        TraceLog(LOG_WARNING, "CAPTURE: Animated GIF could not be written: %s", r.fileName);
    }
    recording.reset();
}

void StartRecording()
{
    auto r = std::make_unique<Recording>();
    r->width = rlp::RenderWidth();
    r->height = rlp::RenderHeight();
    if (r->width <= 0 || r->height <= 0) {
        TraceLog(LOG_WARNING, "CAPTURE: The window has no pixels to record");
        return;
    }
    int fd = ClaimNumbered("screenrec%03i.gif", r->fileName);
    if (fd < 0) {
        TraceLog(LOG_WARNING, "CAPTURE: Could not create %s: %s", r->fileName, std::strerror(errno));
        return;
    }
    r->fd = fd;
    int error = 0;
    r->gif = EGifOpen(r.get(), WriteToFile, &error);
    if (!r->gif) {
        close(fd);
        unlink(r->fileName);
        TraceLog(LOG_WARNING, "CAPTURE: Could not start recording %s", r->fileName);
        return;
    }
    r->rowsEncoded = r->height;   // no GIF frame in progress yet
    const std::size_t pixels = std::size_t(r->width) * r->height;
    r->bgra = std::make_unique_for_overwrite<unsigned char[]>(pixels * 4);
    r->indices = std::make_unique_for_overwrite<unsigned char[]>(pixels);
    r->bins = std::make_unique_for_overwrite<Bin[]>(binCount);
    r->keys = std::make_unique_for_overwrite<std::uint16_t[]>(binCount);
    r->lookup = std::make_unique_for_overwrite<unsigned char[]>(binCount);
    // An encoded frame's LZW codes are at most 12 bits a pixel; with block
    // lengths, descriptor and palette it stays within this.
    r->pending.reserve(pixels * 2 + 1024);

    // The NETSCAPE2.0 application block makes viewers loop forever (count 0).
    const GifByteType loop[3] = {1, 0, 0};
    EGifSetGifVersion(r->gif, true);
    if (EGifPutScreenDesc(r->gif, r->width, r->height, 8, 0, nullptr) != GIF_OK ||
        EGifPutExtensionLeader(r->gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(r->gif, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(r->gif, 3, loop) != GIF_OK || EGifPutExtensionTrailer(r->gif) != GIF_OK)
        r->failed = true;
    TraceLog(LOG_INFO, "CAPTURE: Recording animated GIF: %s", r->fileName);
    recording = std::move(r);
}

}   // namespace

namespace rlp {

void SaveScreenshot(const char *fileName)
{
    int fd = ClaimFile(fileName);
    if (fd < 0) {
        if (errno == EEXIST)
            TraceLog(LOG_WARNING, "CAPTURE: %s already exists, screenshot not taken", fileName);
        else
            TraceLog(LOG_WARNING, "CAPTURE: Could not create %s: %s", fileName, std::strerror(errno));
        return;
    }
    WriteScreenshot(fd, fileName);
}

void SaveNumberedScreenshot()
{
    char name[32];
    int fd = ClaimNumbered("screenshot%03i.png", name);
    if (fd < 0) {
        TraceLog(LOG_WARNING, "CAPTURE: Could not create %s: %s", name, std::strerror(errno));
        return;
    }
    WriteScreenshot(fd, name);
}

void ToggleRecording()
{
    if (recording)
        FinishRecording();
    else
        StartRecording();
}

void RecordFrame()
{
    if (!recording) return;
    Recording &r = *recording;
    // The GIF frame is taken before the label goes on, so the label never shows in it.
    if (r.frame % 10 == 0)
        CaptureGifFrame(r);
    else
        EncodeRows(r, (r.height + 8) / 9);
    if (r.failed) {
        FinishRecording();
        return;
    }
    DrawRecordingLabel(r.frame, "GIF RECORDING");
    r.frame++;
    r.seconds += GetFrameTime();
}

void CaptureClose()
{
    if (recording) FinishRecording();
}

}   // namespace rlp
