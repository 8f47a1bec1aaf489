// The WAV decoder of the build without libsndfile: every sample layout it
// takes, chunks in any order, and every malformed file refused with a reason
// before a byte outside the file is read.
#include "wav.h"
#include "wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace test::wav;

// Passes the file's bytes and exact length to the decoder. The returned string is empty on success
// and otherwise holds the reason for refusal; both table tests below rely on that.
std::string Decode(const Bytes &file, rlp::WavSound &sound)
{
    return rlp::DecodeWav(reinterpret_cast<const unsigned char *>(file.data()), file.size(), sound);
}

// One file the decoder must accept, with the samples expected after conversion to 16 bits,
// channels interleaved.
struct GoodCase {
    const char *what;
    Bytes file;
    int channels, rate;
    std::vector<int16_t> samples;
};

TEST(Wav, DecodesEveryLayoutTo16Bits)
{
    // NaN compares false with everything, so clipping by comparison alone wouldn't catch it; the
    // float case below expects 0 for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values follow from scaling to 16 bits. An 8-bit byte b becomes (b - 128) * 256,
    // so 0xFF gives 127 * 256 = 32512. Wider integers lose their low bits: 0x123456 gives 0x1234,
    // and 0xFF8000, which is -32768 in 24 bits, gives -128. Floats are multiplied by 32768, so 0.5
    // gives 16384, while 1.0 would give 32768 and is clipped to 32767.
    const GoodCase cases[] = {
        {"16-bit mono",
         Riff(Fmt({}) + Chunk("data", Samples16({0, 1000, -1000, 32767, -32768}))),
         1,
         44100,
         {0, 1000, -1000, 32767, -32768}},
        {"8-bit is unsigned around 128",
         Riff(Fmt({1, 1, 8000, 8}) + Chunk("data", Bytes("\x00\x80\xFF\x81", 4))),
         1,
         8000,
         {-32768, 0, 32512, 256}},
        {"24-bit keeps its top 16 bits",
         Riff(Fmt({1, 1, 96000, 24}) + Chunk("data", Le(0x123456, 3) + Le(0xFF8000, 3) + Le(0x7FFFFF, 3))),
         1,
         96000,
         {0x1234, -128, 32767}},
        {"32-bit integer",
         Riff(Fmt({1, 2, 48000, 32}) +
              Chunk("data", Le(0x7FFFFFFF, 4) + Le(0x80000000, 4) + Le(0x00010000, 4) + Le(0xFFFF0000, 4))),
         2,
         48000,
         {32767, -32768, 1, -1}},
        {"32-bit float is clipped, NaN is silence",
         Riff(Fmt({3, 1, 22050, 32}) + Chunk("data", Floats({0.5f, -1.0f, 1.0f, 2.0f, -7.0f, nan}))),
         1,
         22050,
         {16384, -32768, 32767, 32767, -32768, 0}},
        {"stereo stays interleaved",
         Riff(Fmt({1, 2, 44100, 16}) + Chunk("data", Samples16({1, -1, 2, -2}))),
         2,
         44100,
         {1, -1, 2, -2}},
        {"data before fmt, with an odd chunk and its pad between",
         Riff(Chunk("data", Samples16({7, 8})) + Chunk("LIST", "abc") + Fmt({})),
         1,
         44100,
         {7, 8}},
        {"unknown chunks are skipped",
         Riff(Chunk("JUNK", Bytes(10, 'j')) + Fmt({}) + Chunk("fact", Le(2, 4)) + Chunk("data", Samples16({3, 4}))),
         1,
         44100,
         {3, 4}},
        {"a trailing part of a frame is dropped",
         Riff(Fmt({1, 2, 44100, 16}) + Chunk("data", Samples16({1, 2, 3}))),
         2,
         44100,
         {1, 2}},
        {"bytes after the RIFF chunk are ignored",
         Riff(Fmt({}) + Chunk("data", Samples16({5}))) + "trailing",
         1,
         44100,
         {5}},
        {"an odd last chunk may lack its pad",
         Riff(Fmt({1, 1, 8000, 8}) + Chunk("data", Bytes("\x80", 1), false)),
         1,
         8000,
         {0}},
        {"extensible 24-bit PCM", Riff(ExtensibleFmt(1, 24, 1) + Chunk("data", Le(0x7FFFFF, 3))), 1, 44100, {32767}},
        {"extensible float",
         Riff(ExtensibleFmt(2, 32, 3) + Chunk("data", Floats({-0.5f, 0.25f}))),
         2,
         44100,
         {-16384, 8192}},
    };
    for (const GoodCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh sound for each case, so samples from an earlier file can't satisfy a later one.
        rlp::WavSound sound;
        EXPECT_EQ(Decode(c.file, sound), "");
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_EQ(sound.samples, c.samples);
    }
}

// One file the decoder must refuse. Matching only part of the sentence leaves its wording free to
// change around the key phrase.
struct BadCase {
    const char *what;
    Bytes file;
    const char *reason;   // a part of the sentence that says why
};

TEST(Wav, RefusesMalformedFilesWithAReason)
{
    const Bytes data = Chunk("data", Samples16({1, 2}));
    Bytes riffTooLong = Riff(Fmt({}) + data);
    // Offset 4 holds the low byte of the little-endian RIFF size, so the header now claims two
    // bytes more than the file has.
    riffTooLong[4] += 2;
    Bytes chunkTooLong = Riff(Fmt({}) + data);
    // Cuts off the last sample, leaving the data chunk declaring 4 bytes with only 2 present.
    chunkTooLong.resize(chunkTooLong.size() - 2);
    // The RIFF size is rewritten to match the shortened file, leaving out the 8 bytes of the RIFF
    // id and the size itself. Without this the file would be refused for its RIFF size, and the
    // chunk check wouldn't be reached.
    chunkTooLong.replace(4, 4, Le(chunkTooLong.size() - 8, 4));
    // Each file is meant to fail for the one reason given beside it, so a new case should be valid
    // in its other parts. The data size 0xFFFFFFF0 is there for the arithmetic: adding an offset
    // of 16 or more in 32 bits wraps to a small number, which would make the chunk seem to fit.
    const BadCase cases[] = {
        {"nothing", "", "not a RIFF file"},
        {"a short header", "RIFF\x04\0\0", "not a RIFF file"},
        {"another RIFF kind", "RIFF" + Le(4, 4) + "AVI ", "not a WAVE"},
        {"a PNG", Bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), "not a RIFF file"},
        {"a RIFF size past the file", riffTooLong, "longer than the file"},
        {"a RIFF size below its form type", "RIFF" + Le(2, 4) + "WAVE", "longer than the file"},
        {"a chunk past the end", chunkTooLong, "runs past the end"},
        {"a data size near 4 GiB", Riff(Fmt({}) + "data" + Le(0xFFFFFFF0u, 4) + Samples16({1, 2})),
         "runs past the end"},
        {"no fmt", Riff(data), "no fmt chunk"},
        {"no data", Riff(Fmt({})), "no data chunk"},
        {"two fmt chunks", Riff(Fmt({}) + Fmt({}) + data), "two fmt chunks"},
        {"two data chunks", Riff(Fmt({}) + data + data), "two data chunks"},
        {"a short fmt", Riff(Chunk("fmt ", Le(1, 2) + Le(1, 2) + Le(44100, 4)) + data), "too short"},
        {"ADPCM", Riff(Fmt({2, 1, 44100, 4, 256}) + data), "format 2"},
        {"12-bit PCM", Riff(Fmt({1, 1, 44100, 12, 2}) + data), "12-bit"},
        {"64-bit float", Riff(Fmt({3, 1, 44100, 64}) + Chunk("data", Floats({0, 0, 0, 0}))), "64-bit float"},
        {"no channels", Riff(Fmt({1, 0, 44100, 16, 2}) + data), "0 channels"},
        {"three channels", Riff(Fmt({1, 3, 44100, 16}) + Chunk("data", Samples16({1, 2, 3}))), "3 channels"},
        {"no sample rate", Riff(Fmt({1, 1, 0, 16}) + data), "sample rate of 0"},
        {"an absurd sample rate", Riff(Fmt({1, 1, 50000000, 16}) + data), "sample rate of 50000000"},
        {"a block size that disagrees", Riff(Fmt({1, 1, 44100, 16, 4}) + data), "block size"},
        {"an empty data chunk", Riff(Fmt({}) + Chunk("data", "")), "no samples"},
        {"less than a frame", Riff(Fmt({1, 2, 44100, 16}) + Chunk("data", Samples16({1}))), "no samples"},
        {"a short extensible fmt", Riff(Chunk("fmt ", Le(0xFFFE, 2) + Fmt({}).substr(10)) + data),
         "extensible fmt chunk too short"},
        {"an extensible sub-format of another kind", Riff(ExtensibleFmt(1, 16, 1, false) + data), "not PCM"},
        {"an extensible compressed sub-format", Riff(ExtensibleFmt(1, 16, 2) + data), "format 2"},
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.what);
        rlp::WavSound sound;
        const std::string reason = Decode(c.file, sound);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        // A refusal must also leave no samples behind, so a caller never finds half a sound next
        // to an error.
        EXPECT_TRUE(sound.samples.empty());
    }
}

// The size limit is decided from the header, before anything is allocated.
TEST(Wav, RefusesASoundTooLongToHoldBeforeAllocatingIt)
{
    // 70 MiB is 73,400,320 bytes, or 36,700,160 samples of 16-bit mono: nearly 14 minutes at 44100
    // Hz.
    const uint32_t dataBytes = 70u << 20;
    Bytes file = Riff(Fmt({}) + "data" + Le(dataBytes, 4));
    // The declared bytes are really appended, as zeros; otherwise the file would be refused for a
    // chunk running past its end, not for its length.
    file.resize(file.size() + dataBytes);
    // Riff was called before the sample bytes were added, so its size field has to be brought up
    // to date.
    file.replace(4, 4, Le(file.size() - 8, 4));
    rlp::WavSound sound;
    EXPECT_NE(Decode(file, sound).find("too long"), std::string::npos);
    // Capacity is stricter than emptiness: a vector that was filled and then cleared would be
    // empty but still hold its memory.
    EXPECT_EQ(sound.samples.capacity(), 0u);
}

}   // namespace
