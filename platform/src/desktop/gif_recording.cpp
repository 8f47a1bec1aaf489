// Animated GIF recording (Left Ctrl+F12).
//
// Each captured frame gets its own palette (quantise.cpp), and its LZW encoding
// is spread over the frames until the next capture, so no single frame of the
// game pays for a whole encode. The file on disk is a whole GIF after every
// finished frame, so a recording survives any end of the program. It is written
// through the descriptor that created it exclusively (claim_file.cpp).
#include "gl.h"
#include "internal.h"

#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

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
    GifColorType palette[256];
};

std::unique_ptr<Recording> recording;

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
    const int colours = rlp::QuantiseFrame(r.bgra.get(), r.width, r.height, r.palette, r.indices.get());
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
    const int fd = rlp::ClaimNumbered("screenrec%03i.gif", r->fileName);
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
