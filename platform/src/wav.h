// RIFF/WAVE decoding from bytes in memory, for the build that has no libsndfile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rlp {

struct WavSound {
    std::vector<int16_t> samples;   // interleaved, 16-bit whatever the file held
    int channels = 0;
    int rate = 0;
};

// A float sample as 16-bit PCM, NaN as silence and anything beyond full scale
// clipped: shared by every decoder, whatever the file held.
int16_t Pcm16FromFloat(float x);

// Decodes integer PCM of 8, 16, 24 or 32 bits or 32-bit float, mono or stereo.
// Returns an empty string on success, otherwise why the bytes cannot play, as a
// sentence for the log.
std::string DecodeWav(const unsigned char *data, std::size_t size, WavSound &sound);

}   // namespace rlp
