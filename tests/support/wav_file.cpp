#include "wav_file.h"

#include <cmath>
#include <cstring>

namespace test::wav {

Bytes Le(uint64_t v, int bytes)
{
    Bytes out;
    for (int i = 0; i < bytes; i++) out += static_cast<char>((v >> (8 * i)) & 0xff);
    return out;
}

Bytes Chunk(const char *id, const Bytes &body, bool pad)
{
    Bytes out = id + Le(body.size(), 4) + body;
    if (pad && body.size() % 2) out += '\0';
    return out;
}

Bytes Riff(const Bytes &chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

Bytes Fmt(const Format &f)
{
    const uint16_t align = f.blockAlign ? f.blockAlign : f.channels * f.bits / 8;
    return Chunk("fmt ", Le(f.tag, 2) + Le(f.channels, 2) + Le(f.rate, 4) + Le(f.rate * align, 4) + Le(align, 2) +
                             Le(f.bits, 2));
}

Bytes ExtensibleFmt(uint16_t channels, uint16_t bits, uint16_t subFormat, bool standardGuid)
{
    const uint16_t align = channels * bits / 8;
    const Bytes guidTail =
        standardGuid ? Bytes("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14) : Bytes(14, '\x5A');
    return Chunk("fmt ", Le(0xFFFE, 2) + Le(channels, 2) + Le(44100, 4) + Le(44100 * align, 4) + Le(align, 2) +
                             Le(bits, 2) + Le(22, 2) + Le(bits, 2) + Le(channels == 2 ? 3 : 4, 4) + Le(subFormat, 2) +
                             guidTail);
}

Bytes Header(const Format &f, uint32_t dataBytes)
{
    return "RIFF" + Le(36 + uint64_t(dataBytes), 4) + "WAVE" + Fmt(f) + "data" + Le(dataBytes, 4);
}

Bytes Samples16(const std::vector<int16_t> &values)
{
    Bytes out;
    for (int16_t v : values) out += Le(static_cast<uint16_t>(v), 2);
    return out;
}

Bytes Floats(const std::vector<float> &values)
{
    Bytes out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        out += Le(bits, 4);
    }
    return out;
}

Bytes Samples(const Format &f, int frames, const std::function<double(double)> &wave)
{
    Bytes out;
    for (int i = 0; i < frames; i++) {
        double v = wave(static_cast<double>(i) / f.rate);
        for (int c = 0; c < f.channels; c++) {
            if (f.tag == 3 && f.bits == 32) {
                out += Floats({static_cast<float>(v)});
            } else if (f.tag == 3) {
                uint64_t bits;
                std::memcpy(&bits, &v, 8);
                out += Le(bits, 8);
            } else if (f.bits == 8) {
                out += Le(static_cast<uint64_t>(128 + std::lround(v * 127)), 1);   // 8-bit WAV is unsigned
            } else {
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
