// libFuzzer target for LoadSound and the browser build's WAV decoder: any bytes
// at all, handed over as a sound file, must load as a sane Sound or be refused
// with an empty one, and never touch memory they should not. Built by
// tools/fuzz-sound.sh with clang's fuzzer and sanitizers, against audio.cpp
// and wav.cpp alone.
#include "internal.h"
#include "wav.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The loader's neighbours in the layer, reduced to what it needs here. The log
// still formats every message, so a bad argument shows up under the sanitizers.
void TraceLog(int, const char *text, ...)
{
    char line[1024];
    va_list args;
    va_start(args, text);
    std::vsnprintf(line, sizeof line, text, args);
    va_end(args);
}

namespace rlp {
bool Tracing() { return true; }
void Record(const pt::Event &event)
{
    if (event.text.empty()) __builtin_trap();
}
}  // namespace rlp

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    path = (std::filesystem::temp_directory_path() / ("fuzz-sound-" + std::to_string(getpid()) + ".wav")).string();
    // A real device, on OpenAL Soft's silent output, so that uploads are exercised too.
    setenv("ALSOFT_DRIVERS", "null", 1);
    InitAudioDevice();
    if (!IsAudioDeviceReady()) std::abort();
    std::atexit(CloseAudioDevice);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    Sound sound = LoadSound(path.c_str());
    if (IsSoundReady(sound)) {
        bool sane = sound.stream.sampleSize == 16 && (sound.stream.channels == 1 || sound.stream.channels == 2) &&
                    sound.stream.sampleRate >= 1 && sound.stream.sampleRate <= 384000 && sound.frameCount > 0;
        if (!sane) __builtin_trap();
        PlaySound(sound);
        StopSound(sound);
    } else if (sound.stream.buffer || sound.frameCount || sound.stream.sampleRate || sound.stream.channels) {
        __builtin_trap();   // a refused file must give the empty Sound
    }
    UnloadSound(sound);
    std::remove(path.c_str());

    rlp::WavSound wav;
    if (rlp::DecodeWav(data, size, wav).empty()) {
        bool sane = (wav.channels == 1 || wav.channels == 2) && wav.rate >= 1 && wav.rate <= 384000 &&
                    !wav.samples.empty() && wav.samples.size() % wav.channels == 0;
        if (!sane) __builtin_trap();
    } else if (!wav.samples.empty()) {
        __builtin_trap();   // a refused file must give no samples
    }
    return 0;
}
