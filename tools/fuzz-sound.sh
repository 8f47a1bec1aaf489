#!/usr/bin/env bash
# Fuzzes the sound loader with libFuzzer for a bounded time, starting from the
# committed effects and the test tones (WAV, Ogg Vorbis, FLAC). Exits non-zero
# when the fuzzer finds a crash, a leak or undefined behaviour; the input that
# caused it is left in <build>/findings/.
#   tools/fuzz-sound.sh [seconds]          (default 30; build dir: $FUZZ_BUILD_DIR or build-fuzz-sound)
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
out=${FUZZ_BUILD_DIR:-build-fuzz-sound}

# A build of its own: everything sanitized and instrumented for the fuzzer.
cmake -S . -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLINGO_FUZZ=ON >/dev/null
cmake --build "$out" -j "$(nproc)" --target fuzz_load_sound

# New inputs go to the first directory; the committed sounds only seed it.
mkdir -p "$out/corpus" "$out/findings"
ALSOFT_DRIVERS=null LSAN_OPTIONS=suppressions=tests/fuzz/lsan_suppressions.txt "$out/tests/fuzz_load_sound" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/findings/" \
    "$out/corpus" assets/sounds tests/fixtures/sounds
