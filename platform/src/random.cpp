// The layer's random generator, GetRandomValue's: small, fast and ours, so the
// C library's random sequence stays the game's alone.
#include "internal.h"

#include <chrono>
#include <cstdint>

namespace {

// xoshiro128** state.
struct Generator {
    uint32_t state[4] = {0x9e3779b9u, 0x243f6a88u, 0xb7e15162u, 0x85a308d3u};
};

Generator generator;

uint32_t Rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

uint32_t NextRandom()
{
    uint32_t *s = generator.state;
    const uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

// A splitmix-style mixer spreads one seed over the state. Its finaliser is a
// bijection fed four distinct inputs, so at most one word is zero and the state
// is never the all-zero one that xoshiro cannot leave.
void Seed(uint64_t seed)
{
    uint32_t x = static_cast<uint32_t>(seed ^ (seed >> 32));
    for (uint32_t &word : generator.state) {
        x += 0x9e3779b9u;
        uint32_t z = x;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        word = z ^ (z >> 16);
    }
}

}   // namespace

void SetRandomSeed(unsigned int seed) { Seed(seed); }

int GetRandomValue(int min, int max)
{
    if (min > max) {
        const int t = min;
        min = max;
        max = t;
    }
    const uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(max) - min) + 1;
    // Scaling by multiplication avoids the low-bit bias of a plain modulo.
    const uint64_t offset = (static_cast<uint64_t>(NextRandom()) * range) >> 32;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

namespace rlp {

void SeedRandomFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    Seed(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

}   // namespace rlp
