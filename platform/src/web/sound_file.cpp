// Whole-file sound decoding for the browser build, by the browser's own decoder:
// the page plays every format its browser takes.
#include "internal.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

// JavaScript, which the C++ formatter would mangle.
// clang-format off
// Decodes the bytes to 32-bit float samples, one channel after the other, in
// memory from malloc that the caller frees. Null with a reason when the browser
// cannot decode them; null without one when they hold more than `maxSamples`
// or there is no memory for them, the shape written all the same. The decoder
// resamples to its context's rate: the context the sounds play in, so they need
// no second resampling, or with no device an offline one at the rate of the
// game's own sounds.
EM_ASYNC_JS(float *, DecodeInBrowser, (const unsigned char *bytes, size_t size, double maxSamples, int *frames,
                                       int *channels, int *rate, char *reason, int reasonSize), {
    const context = AL.currentCtx ? AL.currentCtx.audioCtx
        : typeof OfflineAudioContext != 'undefined' ? new OfflineAudioContext(1, 1, 44100) : null;
    if (!context) {
        stringToUTF8('Cannot be decoded: this browser has no Web Audio', reason, reasonSize);
        return 0;
    }
    let decoded;
    try {
        // The decoder takes the buffer it is given for its own: it gets a copy.
        decoded = await context.decodeAudioData(HEAPU8.slice(bytes, bytes + size).buffer);
    } catch (error) {
        stringToUTF8('Cannot be decoded: ' + error.message, reason, reasonSize);
        return 0;
    }
    const length = decoded.length, count = decoded.numberOfChannels;
    HEAP32[frames >> 2] = Math.min(length, 0x7fffffff);
    HEAP32[channels >> 2] = count;
    HEAP32[rate >> 2] = decoded.sampleRate;
    if (length * count > maxSamples) return 0;
    const samples = _malloc(length * count * 4);
    // Read after the allocation, which may have grown the memory and replaced the view.
    if (samples) for (let c = 0; c < count; c++) HEAPF32.set(decoded.getChannelData(c), (samples >> 2) + c * length);
    return samples;
});
// clang-format on

namespace {

// The browser decodes from the whole file in memory. A file larger than the
// longest sound kept, as 32-bit samples, with room for a header, is refused
// before it is read.
constexpr off_t maxFileBytes = rlp::maxSoundSamples * 4 + 4096;

bool ReadWhole(int fd, const char *fileName, std::vector<unsigned char> &bytes)
{
    struct stat status;
    if (fstat(fd, &status) != 0) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Cannot be read: %s", fileName, std::strerror(errno));
        return false;
    }
    if (status.st_size > maxFileBytes) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Is too long to hold in memory", fileName);
        return false;
    }
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            TraceLog(LOG_WARNING, "SOUND: [%s] Cannot be read: %s", fileName, std::strerror(errno));
            return false;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    // The file may have shrunk since it was measured.
    bytes.resize(done);
    return true;
}

}   // namespace

namespace rlp {

bool DecodeSoundFile(const char *fileName, std::vector<int16_t> &samples, int &channels, int &rate)
{
    const RegularFile source(fileName);
    if (source.fd < 0) return false;
    std::vector<unsigned char> bytes;
    if (!ReadWhole(source.fd, fileName, bytes)) return false;
    int frames = 0, count = 0, decodedRate = 0;
    char reason[256] = "";
    const std::unique_ptr<float, decltype(&std::free)> planes(
        DecodeInBrowser(bytes.data(), bytes.size(), static_cast<double>(maxSoundSamples), &frames, &count, &decodedRate,
                        reason, sizeof reason),
        std::free);
    if (reason[0]) {
        TraceLog(LOG_WARNING, "SOUND: [%s] %s", fileName, reason);
        return false;
    }
    if (!SoundFits(fileName, frames, count, decodedRate)) return false;
    if (!planes) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Cannot be held: out of memory", fileName);
        return false;
    }
    const size_t length = static_cast<size_t>(frames);
    samples.resize(length * count);
    for (int c = 0; c < count; c++)
        for (size_t i = 0; i < length; i++) samples[i * count + c] = Pcm16FromFloat(planes.get()[c * length + i]);
    channels = count;
    rate = decodedRate;
    return true;
}

}   // namespace rlp
