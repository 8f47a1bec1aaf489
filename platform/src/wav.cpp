// RIFF/WAVE decoding. Every size in the file is checked against the bytes that
// are really there before anything is read through it.
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Decodes a WAVE file held in memory into interleaved 16-bit samples. DecodeWav walks the chunks
// to find the format and the data, checks that the format is one it can convert, then passes each
// sample through Sample. Each refusal returns a sentence saying what is wrong, before the output
// sound is touched.
constexpr unsigned formatPcm = 1;
constexpr unsigned formatFloat = 3;
constexpr unsigned formatExtensible = 0xFFFE;

std::uint16_t Le16(const unsigned char *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t Le32(const unsigned char *p)
{
    // The top byte is widened before the shift, because shifted by 24 as an int a value of 128 or
    // more would reach the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsId(const unsigned char *p, const char *id) { return std::memcmp(p, id, 4) == 0; }

// Integer samples keep their top 16 bits; 8-bit ones are unsigned around 128.
int16_t Sample(const unsigned char *p, unsigned bits, bool isFloat)
{
    if (isFloat) {
        const std::uint32_t word = Le32(p);
        float x;
        // Copies the bits rather than converting the number, so the word is reinterpreted as the
        // float it encodes.
        std::memcpy(&x, &word, sizeof x);
        return rlp::Pcm16FromFloat(x);
    }
    switch (bits) {
    // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    case 8: return static_cast<int16_t>((p[0] - 128) * 256);
    case 16: return static_cast<int16_t>(Le16(p));
    // Little-endian data has its low byte first, so skipping one byte leaves the top 16 bits: 56
    // 34 12 in hex gives 0x1234.
    case 24: return static_cast<int16_t>(Le16(p + 1));
    default: return static_cast<int16_t>(Le16(p + 2));
    }
}

std::string Sentence(const char *format, unsigned value)
{
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}   // namespace

namespace rlp {

// Float files may hold anything, NaN and infinities included: clip to full scale.
int16_t Pcm16FromFloat(float x)
{
    // Tested first because clamp lets NaN through and lround has no defined result for it.
    if (std::isnan(x)) return 0;
    long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32768.0f);
    // Full scale is lopsided: -1.0 gives -32768, which fits, but 1.0 gives 32768 and must come
    // down to 32767.
    return static_cast<int16_t>(std::min(v, 32767L));
}

std::string DecodeWav(const unsigned char *data, std::size_t size, WavSound &sound)
{
    if (size < 12 || !IsId(data, "RIFF")) return "Is not a RIFF file";
    if (!IsId(data + 8, "WAVE")) return "Is a RIFF file but not a WAVE sound";
    const std::uint32_t riffSize = Le32(data + 4);
    // The RIFF size counts from byte 8 and includes the WAVE id, hence at least 4. Bytes beyond it
    // are ignored.
    if (riffSize < 4 || riffSize > size - 8) return "Says it is longer than the file is";

    // Chunks may come in any order; each is padded to an even length.
    const std::size_t end = 8 + std::size_t{riffSize};
    const unsigned char *fmt = nullptr, *samples = nullptr;
    std::uint32_t fmtSize = 0, samplesSize = 0;
    for (std::size_t at = 12; end - at >= 8;) {
        const unsigned char *chunk = data + at;
        const std::uint32_t chunkSize = Le32(chunk + 4);
        // Compared by subtraction, which cannot wrap since the loop guarantees 8 bytes here;
        // adding a huge chunkSize to the offset could.
        if (chunkSize > end - at - 8) return "Has a chunk that runs past the end of the file";
        if (IsId(chunk, "fmt ")) {
            if (fmt) return "Has two fmt chunks";
            fmt = chunk + 8;
            fmtSize = chunkSize;
        } else if (IsId(chunk, "data")) {
            if (samples) return "Has two data chunks";
            samples = chunk + 8;
            samplesSize = chunkSize;
        }
        at += 8 + std::size_t{chunkSize} + (chunkSize & 1);
        // An odd last chunk may lack its padding byte, which puts at one past end; the unsigned
        // end - at would then wrap to a huge number.
        if (at > end) break;
    }
    if (!fmt) return "Has no fmt chunk";
    if (!samples) return "Has no data chunk";
    if (fmtSize < 16) return "Has an fmt chunk too short to describe its samples";

    unsigned format = Le16(fmt);
    const unsigned channels = Le16(fmt + 2);
    const std::uint32_t rate = Le32(fmt + 4);
    const unsigned blockAlign = Le16(fmt + 12);
    const unsigned bits = Le16(fmt + 14);
    if (format == formatExtensible) {
        // The sub-format is a GUID whose first two bytes are the plain format code.
        static const unsigned char guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        // The extension's 22 bytes follow the 16 basic ones and a 2-byte length, 40 in all, so the
        // reads up to byte 39 stay inside the chunk.
        if (fmtSize < 40 || Le16(fmt + 16) < 22) return "Has an extensible fmt chunk too short to name its format";
        if (std::memcmp(fmt + 26, guidTail, sizeof guidTail) != 0) return "Has an extensible format that is not PCM";
        format = Le16(fmt + 24);
    }
    if (format != formatPcm && format != formatFloat)
        return Sentence("Is in format %u; only integer PCM and 32-bit float can play", format);
    if (format == formatPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Sentence("Has %u-bit samples; only 8, 16, 24 and 32-bit PCM can play", bits);
    if (format == formatFloat && bits != 32) return Sentence("Has %u-bit float samples; only 32-bit can play", bits);
    if (channels < 1 || channels > 2) return Sentence("Has %u channels; only mono and stereo can play", channels);
    if (rate < 1 || rate > 384000) return Sentence("Has an unusable sample rate of %u Hz", rate);
    // For 16-bit stereo this demands 4. It also rules out zero, so the division below is defined.
    if (blockAlign != channels * bits / 8) return "Has a block size that does not fit its sample format";

    // A trailing partial frame is dropped.
    const std::size_t frames = samplesSize / blockAlign;
    if (frames == 0) return "Holds no samples";
    constexpr std::size_t maxBytes = std::size_t{64} << 20;
    // The limit applies to the decoded 16-bit size, not the file's: 16777216 stereo frames are the
    // most that fit. Dividing the limit avoids overflow in a product.
    if (frames > maxBytes / (channels * sizeof(int16_t))) return "Is too long to hold in memory";

    const unsigned sampleBytes = bits / 8;
    sound.samples.resize(frames * channels);
    // Counts single samples, not frames, so stereo stays interleaved as in the file.
    for (std::size_t i = 0; i < sound.samples.size(); i++)
        sound.samples[i] = Sample(samples + i * sampleBytes, bits, format == formatFloat);
    sound.channels = static_cast<int>(channels);
    sound.rate = static_cast<int>(rate);
    return {};
}

}   // namespace rlp
