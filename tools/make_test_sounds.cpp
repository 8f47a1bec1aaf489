// Writes the three tones the sound tests load, on the desktop and in the page:
// one each of WAV, Ogg Vorbis and FLAC, mono at 44.1 kHz, each of its own length
// and pitch so that a test can tell which one played. Each length is a whole
// number of frames at 44.1 and at 48 kHz, so a browser that resamples to either
// keeps it. tests/fixtures/sounds/ holds this tool's output (the Ogg file gets a
// new stream serial number on every run):
//   make_test_sounds [output directory]      (default: tests/fixtures/sounds)
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

struct Tone {
    const char *file;
    int format;
    double seconds;
    double frequency;
};

// Half of full scale, ramped in and out over 5 ms so that no encoder smears a click.
std::vector<float> Samples(const Tone &tone)
{
    std::vector<float> s(static_cast<size_t>(std::lround(tone.seconds * sampleRate)));
    const double ramp = 0.005 * sampleRate;
    for (size_t i = 0; i < s.size(); i++) {
        const double edge = std::min({1.0, i / ramp, (s.size() - 1 - i) / ramp});
        s[i] = static_cast<float>(0.5 * edge * std::sin(2 * pi * tone.frequency * i / sampleRate));
    }
    return s;
}

bool Write(const std::string &path, const Tone &tone)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = tone.format;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const std::vector<float> s = Samples(tone);
    const bool written =
        sf_writef_float(file, s.data(), static_cast<sf_count_t>(s.size())) == static_cast<sf_count_t>(s.size());
    return sf_close(file) == 0 && written;
}

}   // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : "tests/fixtures/sounds";
    const Tone tones[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.2, 440},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.35, 660},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.55, 880},
    };
    for (const Tone &tone : tones) {
        const std::string path = dir + "/" + tone.file;
        if (!Write(path, tone)) {
            std::fprintf(stderr, "make_test_sounds: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
            return 1;
        }
        std::printf("%s: %.2f s, %.0f Hz\n", path.c_str(), tone.seconds, tone.frequency);
    }
    return 0;
}
