// Whole-file sound decoding with libsndfile, for the desktop build.
#include "internal.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace rlp {

bool DecodeSoundFile(const char *fileName, std::vector<int16_t> &samples, int &channels, int &rate)
{
    // libsndfile is told to leave the descriptor alone; `source` closes it.
    const RegularFile source(fileName);
    if (source.fd < 0) return false;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(sf_open_fd(source.fd, SFM_READ, &info, SF_FALSE), sf_close);
    if (!file) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Cannot be read: %s", fileName, sf_strerror(nullptr));
        return false;
    }
    // The header's frame count only bounds the allocation, checked before it is
    // made; what gets kept is what the reads actually return.
    if (!SoundFits(fileName, info.frames, info.channels, info.samplerate)) return false;
    samples.resize(static_cast<size_t>(info.frames * info.channels));
    constexpr sf_count_t chunkFrames = 4096;
    float chunk[chunkFrames * 2];
    sf_count_t done = 0;
    while (done < info.frames) {
        sf_count_t got = sf_readf_float(file.get(), chunk, std::min(chunkFrames, info.frames - done));
        if (got <= 0) break;
        std::transform(chunk, chunk + got * info.channels, samples.begin() + done * info.channels, Pcm16FromFloat);
        done += got;
    }
    if (done == 0) {
        TraceLog(LOG_WARNING, "SOUND: [%s] Holds no samples that could be decoded", fileName);
        return false;
    }
    samples.resize(static_cast<size_t>(done * info.channels));
    channels = info.channels;
    rate = info.samplerate;
    return true;
}

}   // namespace rlp
