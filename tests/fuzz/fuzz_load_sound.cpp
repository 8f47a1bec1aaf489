// libFuzzer target for LoadSound over libsndfile: any bytes at all, handed over
// as a sound file, must load as a sane Sound or be refused with an empty one, and
// never touch memory they should not. Built against the
// whole layer in a build of its own with the fuzzer and the sanitizers
// (VORLINGO_FUZZ, which tools/fuzz-sound.sh configures).
#include "raylib.h"
#include "platform_test.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    path = (std::filesystem::temp_directory_path() / ("fuzz-sound-" + std::to_string(getpid()) + ".wav")).string();
    // A real device, on OpenAL Soft's silent output, so that uploads are exercised too.
    setenv("ALSOFT_DRIVERS", "null", 1);
    // Every log line is still formatted, so a bad argument shows up under the
    // sanitizers, but not printed: the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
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
        // The trace names a sound by the file it came from.
        pt::BeginTrace();
        PlaySound(sound);
        StopSound(sound);
        for (const pt::Event &event : pt::EndTrace())
            if (event.text != path) __builtin_trap();
    } else if (sound.stream.buffer || sound.frameCount || sound.stream.sampleRate || sound.stream.channels) {
        __builtin_trap();   // a refused file must give the empty Sound
    }
    UnloadSound(sound);
    std::remove(path.c_str());
    return 0;
}
