// WAV files built by hand, broken ones included, for the sound tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace test::wav {

using Bytes = std::string;

struct Format {
    uint16_t tag = 1;   // 1: integer PCM, 3: IEEE float
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
};

// The 44 bytes before the samples of a plain file whose data chunk says it holds `dataBytes`.
Bytes Header(const Format &f, uint32_t dataBytes);
// `frames` frames of wave(t) (t in seconds, values in [-1, 1]) in the format's own sample type.
Bytes Samples(const Format &f, int frames, const std::function<double(double)> &wave);
// A whole file of them.
Bytes File(const Format &f, int frames, const std::function<double(double)> &wave);

}   // namespace test::wav
