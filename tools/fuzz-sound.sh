#!/usr/bin/env bash
# Fuzzes the sound loader with libFuzzer for a bounded time, starting from the
# committed effects. Exits non-zero when the fuzzer finds a crash, a leak or
# undefined behaviour; the input that caused it is left in <build>/findings/.
#   tools/fuzz-sound.sh [seconds]          (default 30; build dir: $FUZZ_BUILD_DIR or build-fuzz-sound)
# Needs clang and libFuzzer (Debian: clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
out=${FUZZ_BUILD_DIR:-build-fuzz-sound}
mkdir -p "$out/corpus" "$out/findings"

clang++ -std=c++20 -g -O1 -Wall -Wextra \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -Iplatform/include -Iplatform/src \
    tests/fuzz/fuzz_load_sound.cpp platform/src/audio.cpp platform/src/desktop/sound_file.cpp platform/src/files.cpp \
    platform/src/wav.cpp \
    $(pkg-config --cflags --libs sndfile openal) \
    -o "$out/fuzz_load_sound"

# New inputs go to the first directory; the committed effects only seed it.
ALSOFT_DRIVERS=null "$out/fuzz_load_sound" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/findings/" \
    "$out/corpus" assets/sounds
