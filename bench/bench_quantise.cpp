// The GIF recorder's palette: time to reduce one recorded game frame to 256
// colours, and how far the result strays from the frame (mean distance in RGB,
// 0 to 441), for the recorder's own quantiser and giflib's GifQuantizeBuffer.
// The frames are the game's at 1280 x 720, the title and then every half
// second of a run played by the test autopilot. Needs a display (Xvfb will do).
#include "bench_playing.h"
#include "internal.h"
#include "platform_test.h"
#include "raylib.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float dt = 1.0f / 60.0f;

// A frame as the recorder reads it back: BGRA, bottom row first.
struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> bgra;
};

std::vector<Frame> frames;
// giflib takes a plane per channel, top row first.
std::vector<GifByteType> planes[3];

Game game;

Frame ReadFrame()
{
    Image image = pt::ReadFramebuffer();
    Frame frame{image.width, image.height, std::vector<unsigned char>(std::size_t(image.width) * image.height * 4)};
    const auto *rgba = static_cast<const unsigned char *>(image.data);
    const std::size_t stride = std::size_t(image.width) * 4;
    for (int y = 0; y < image.height; y++) {
        const unsigned char *in = rgba + std::size_t(image.height - 1 - y) * stride;
        unsigned char *out = frame.bgra.data() + y * stride;
        for (std::size_t x = 0; x < stride; x += 4) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
            out[x + 3] = in[x + 3];
        }
    }
    UnloadImage(image);
    return frame;
}

// Mean distance in RGB between each pixel and its palette colour.
double MeanError(const Frame &frame, const GifColorType *palette, const unsigned char *indices)
{
    double sum = 0;
    for (int y = 0; y < frame.height; y++) {
        const unsigned char *p = frame.bgra.data() + std::size_t(y) * frame.width * 4;
        const unsigned char *index = indices + std::size_t(frame.height - 1 - y) * frame.width;
        for (int x = 0; x < frame.width; x++, p += 4) {
            const GifColorType &c = palette[index[x]];
            const double r = p[2] - c.Red, g = p[1] - c.Green, b = p[0] - c.Blue;
            sum += std::sqrt(r * r + g * g + b * b);
        }
    }
    return sum / (double(frame.width) * frame.height);
}

// Both take a frame as the recorder has it and leave indices top row first.
int Recorder(const Frame &frame, GifColorType *palette, unsigned char *indices)
{
    return rlp::QuantiseFrame(frame.bgra.data(), frame.width, frame.height, palette, indices);
}

int Giflib(const Frame &frame, GifColorType *palette, unsigned char *indices)
{
    const std::size_t pixels = std::size_t(frame.width) * frame.height;
    std::vector<GifByteType> &red = planes[0], &green = planes[1], &blue = planes[2];
    for (std::vector<GifByteType> &plane : planes) plane.resize(pixels);
    for (int y = 0; y < frame.height; y++) {
        const unsigned char *p = frame.bgra.data() + std::size_t(y) * frame.width * 4;
        const std::size_t row = std::size_t(frame.height - 1 - y) * frame.width;
        for (int x = 0; x < frame.width; x++, p += 4) {
            blue[row + x] = p[0];
            green[row + x] = p[1];
            red[row + x] = p[2];
        }
    }
    int colours = 256;
    if (GifQuantizeBuffer(frame.width, frame.height, &colours, red.data(), green.data(), blue.data(), indices,
                          palette) != GIF_OK)
        return 0;
    return colours;
}

template <int (*Quantise)(const Frame &, GifColorType *, unsigned char *)>
void BM_Quantise(benchmark::State &state)
{
    GifColorType palette[256];
    std::vector<unsigned char> indices;
    double error = 0, colours = 0;
    long quantised = 0;
    for (auto _ : state) {
        const Frame &frame = frames[quantised % frames.size()];
        indices.resize(std::size_t(frame.width) * frame.height);
        const int used = Quantise(frame, palette, indices.data());
        state.PauseTiming();
        if (used == 0) {
            state.SkipWithError("the quantiser failed");
            break;
        }
        error += MeanError(frame, palette, indices.data());
        colours += used;
        quantised++;
        state.ResumeTiming();
    }
    if (quantised == 0) return;
    state.counters["mean_error"] = error / double(quantised);
    state.counters["colours"] = colours / double(quantised);
}
BENCHMARK_TEMPLATE(BM_Quantise, Recorder)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_TEMPLATE(BM_Quantise, Giflib)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}   // namespace

int main(int argc, char **argv)
{
    bench::StartPlaying(argc, argv, game, dt);
    // Read where the recorder reads: the frame drawn, before it is shown.
    pt::SetFrameHook([](int frame) {
        if (frame % 30 == 0) frames.push_back(ReadFrame());
    });
    while (frames.size() < 24) {
        game.Update();
        game.Draw();
    }
    pt::SetFrameHook({});
    bench::RunAndShutDown(game);
    return 0;
}
