/*
 * Builds WAV bytes in memory from a format and a wave function: a fixed-size header, then one
 * encoded value per channel and frame. The header only repeats the sizes and format it is given,
 * so a caller can pair it with data that doesn't match.
 */
#include "wav_file.h"

#include <cmath>
#include <cstring>

namespace test::wav {

namespace {

// `v` as `bytes` little-endian bytes.
Bytes Le(uint64_t v, int bytes)
{
    Bytes out;
    for (int i = 0; i < bytes; i++) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}

Bytes Fmt(const Format &f)
{
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz a byte rate of 176400.
    const uint16_t align = f.channels * f.bits / 8;
    return "fmt " + Le(16, 4) + Le(f.tag, 2) + Le(f.channels, 2) + Le(f.rate, 4) + Le(f.rate * align, 4) +
           Le(align, 2) + Le(f.bits, 2);
}

}   // namespace

Bytes Header(const Format &f, uint32_t dataBytes)
{
    // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header make 36.
    return "RIFF" + Le(36 + uint64_t(dataBytes), 4) + "WAVE" + Fmt(f) + "data" + Le(dataBytes, 4);
}

Bytes Samples(const Format &f, int frames, const std::function<double(double)> &wave)
{
    Bytes out;
    for (int i = 0; i < frames; i++) {
        double v = wave(static_cast<double>(i) / f.rate);
        for (int c = 0; c < f.channels; c++) {
            if (f.tag == 3 && f.bits == 32) {
                const float x = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &x, 4);
                out += Le(bits, 4);
            } else if (f.tag == 3) {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                out += Le(bits, 8);
            } else if (f.bits == 8) {
                out += Le(static_cast<uint64_t>(128 + std::lround(v * 127)), 1);   // 8-bit WAV is unsigned
            } else {
                // At 16 bits full is 32767, so -1 becomes -32767; the cast to unsigned keeps the
                // two's complement bytes Le cuts out.
                int64_t full = (int64_t{1} << (f.bits - 1)) - 1;
                out += Le(static_cast<uint64_t>(std::llround(v * full)), f.bits / 8);
            }
        }
    }
    return out;
}

Bytes File(const Format &f, int frames, const std::function<double(double)> &wave)
{
    const Bytes data = Samples(f, frames, wave);
    return Header(f, static_cast<uint32_t>(data.size())) + data;
}

}   // namespace test::wav
