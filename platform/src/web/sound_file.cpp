// Whole-file sound decoding for the browser build, which has no libsndfile:
// the file is read into memory and handed to the WAV decoder.
#include "internal.h"
#include "wav.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// Room for the largest sound the decoder keeps, in 32-bit samples, and its header.
constexpr off_t maxFileBytes = (off_t{128} << 20) + 4096;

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
    WavSound sound;
    if (const std::string reason = DecodeWav(bytes.data(), bytes.size(), sound); !reason.empty()) {
        TraceLog(LOG_WARNING, "SOUND: [%s] %s", fileName, reason.c_str());
        return false;
    }
    samples = std::move(sound.samples);
    channels = sound.channels;
    rate = sound.rate;
    return true;
}

}   // namespace rlp
