// Synthesises the game's five sound effects as 16-bit mono WAV files at 44.1 kHz.
// Every number is fixed, so each run writes the same bytes; the files under
// assets/sounds/ are this tool's output:
//   make_sounds [output directory]      (default: assets/sounds)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<double>;

// xorshift32: the same noise on every run, whatever the C library does.
struct Noise {
    uint32_t state;
    double Next()   // in [-1, 1)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 2147483648.0 - 1.0;
    }
};

Samples Silence(double seconds) { return Samples(static_cast<size_t>(std::lround(seconds * sampleRate)), 0.0); }

double Time(size_t i) { return static_cast<double>(i) / sampleRate; }

// A ramp at each end: a sound that starts or stops away from zero clicks.
void Fade(Samples &s, double inSeconds, double outSeconds)
{
    size_t in = std::min(s.size(), static_cast<size_t>(inSeconds * sampleRate));
    size_t out = std::min(s.size(), static_cast<size_t>(outSeconds * sampleRate));
    for (size_t i = 0; i < in; i++) s[i] *= static_cast<double>(i) / in;
    for (size_t i = 0; i < out; i++) s[s.size() - 1 - i] *= static_cast<double>(i) / out;
}

// All five peak at the same level, a little under full scale, so none drowns the others.
void Normalize(Samples &s)
{
    double peak = 0;
    for (double x : s) peak = std::max(peak, std::fabs(x));
    if (peak > 0)
        for (double &x : s) x *= 0.7 / peak;
}

// A tone with a few harmonics and an exponential decay, added into `s` from `start`.
void AddNote(Samples &s, double start, double length, double freq, double decay, const std::vector<double> &harmonics)
{
    size_t first = static_cast<size_t>(start * sampleRate);
    size_t count = std::min(s.size() - first, static_cast<size_t>(length * sampleRate));
    Samples note(count);
    for (size_t i = 0; i < count; i++) {
        double t = Time(i), v = 0;
        for (size_t h = 0; h < harmonics.size(); h++) v += harmonics[h] * std::sin(2 * pi * freq * (h + 1) * t);
        note[i] = v * std::exp(-t / decay);
    }
    Fade(note, 0.004, 0.02);
    for (size_t i = 0; i < count; i++) s[first + i] += note[i];
}

// An upward sweep, quick to rise and to fade: the head leaves the ground.
Samples Jump()
{
    Samples s = Silence(0.24);
    double phase = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = Time(i), u = t / 0.24;
        phase += 2 * pi * 260 * std::pow(3.5, u) / sampleRate;
        s[i] = (std::sin(phase) + 0.25 * std::sin(2 * phase)) * (1 - u);
    }
    return s;
}

// Noise through a band-pass whose centre falls: a swish that swells and dies.
Samples Slide()
{
    Samples s = Silence(0.32);
    Noise noise{0x5eed1e55u};
    double low = 0, band = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double u = Time(i) / 0.32;
        double centre = 2600 * std::pow(0.25, u);
        double f = 2 * std::sin(pi * centre / sampleRate);
        double high = noise.Next() - low - 0.8 * band;
        band += f * high;
        low += f * band;
        s[i] = band * std::pow(std::sin(pi * u), 1.5);
    }
    return s;
}

// A falling low sine for the body of the blow, a burst of dull noise for its edge.
Samples Hit()
{
    Samples s = Silence(0.4);
    Noise noise{0xb0a7f00du};
    double phase = 0, dull = 0;
    for (size_t i = 0; i < s.size(); i++) {
        double t = Time(i);
        phase += 2 * pi * (45 + 120 * std::exp(-t / 0.05)) / sampleRate;
        dull += 0.15 * (noise.Next() - dull);
        s[i] = std::sin(phase) * std::exp(-t / 0.12) + 0.9 * dull * std::exp(-t / 0.035);
    }
    return s;
}

// Two bright notes, a fifth apart, the second left to ring.
Samples Start()
{
    Samples s = Silence(0.75);
    const std::vector<double> bright{1.0, 0.5, 0.3, 0.15};
    AddNote(s, 0.0, 0.16, 523.25, 0.12, bright);
    AddNote(s, 0.14, 0.61, 783.99, 0.22, bright);
    return s;
}

// A bell: a slightly detuned pair for shimmer, and upper partials that die first.
Samples Score()
{
    Samples s = Silence(0.45);
    AddNote(s, 0.0, 0.45, 1318.5, 0.16, {1.0, 0.35, 0.2});
    AddNote(s, 0.0, 0.45, 1322.0, 0.12, {0.5});
    AddNote(s, 0.0, 0.45, 1318.5 * 2.76, 0.05, {0.25});
    return s;
}

void Put16(std::string &out, unsigned v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

void Put32(std::string &out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// RIFF WAVE, PCM, 16-bit mono, little-endian: the plainest file every reader takes.
bool WriteWav(const std::string &path, Samples s)
{
    Fade(s, 0.003, 0.015);
    uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    std::string out;
    out += "RIFF";
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);   // PCM
    Put16(out, 1);   // mono
    Put32(out, sampleRate);
    Put32(out, sampleRate * 2);   // bytes per second
    Put16(out, 2);   // bytes per frame
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (double x : s)
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767))));

    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    return std::fclose(file) == 0 && written;
}

}   // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "assets/sounds";
    struct Effect {
        const char *name;
        Samples (*make)();
    };
    const Effect effects[] = {{"jump", Jump}, {"slide", Slide}, {"hit", Hit}, {"start", Start}, {"score", Score}};
    for (const Effect &effect : effects) {
        Samples s = effect.make();
        Normalize(s);
        std::string path = dir + "/" + effect.name + ".wav";
        if (!WriteWav(path, s)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.3f s\n", path.c_str(), static_cast<double>(s.size()) / sampleRate);
    }
    return 0;
}
