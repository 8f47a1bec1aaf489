// WAV files built by hand, broken ones included, for the sound tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test::wav {

using Bytes = std::string;

// `v` as `bytes` little-endian bytes.
Bytes Le(uint64_t v, int bytes);
// A RIFF chunk; an odd body is followed by its pad byte unless `pad` is false.
Bytes Chunk(const char *id, const Bytes &body, bool pad = true);
// The RIFF/WAVE container around `chunks`.
Bytes Riff(const Bytes &chunks);

struct Format {
    uint16_t tag = 1;   // 1: integer PCM, 3: IEEE float, 0xFFFE: extensible
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint16_t blockAlign = 0;   // 0: what the format implies
};

Bytes Fmt(const Format &f);
// The extensible form names the plain format code inside a GUID.
Bytes ExtensibleFmt(uint16_t channels, uint16_t bits, uint16_t subFormat, bool standardGuid = true);
// The 44 bytes before the samples of a plain file whose data chunk says it holds `dataBytes`.
Bytes Header(const Format &f, uint32_t dataBytes);

Bytes Samples16(const std::vector<int16_t> &values);
Bytes Floats(const std::vector<float> &values);
// `frames` frames of wave(t) (t in seconds, values in [-1, 1]) in the format's own sample type.
Bytes Samples(const Format &f, int frames, const std::function<double(double)> &wave);
// A whole file of them.
Bytes File(const Format &f, int frames, const std::function<double(double)> &wave);

}   // namespace test::wav
