#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the source format check, the normal build,
# the JUCE-free code again under AddressSanitizer and UndefinedBehaviorSanitizer,
# the code that hands values between threads under ThreadSanitizer, and each fuzz
# target for FUZZ_SECONDS (default 60).
#   tools/test.sh            all five
#   tools/test.sh normal     only the normal build and its tests (also: format, sanitize, thread, fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(format normal sanitize thread fuzz)
jobs=${JOBS:-$(nproc)}
# A developer's compiler cache, when one is set up (CCACHE_DIR), speeds up rebuilds of every stage.
cache=()
if [ -n "${CCACHE_DIR:-}" ] && command -v ccache > /dev/null; then
  cache=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

bash tools/setup.sh

# Tests never touch the real home: settings, banks and caches go to a scratch folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache" XDG_DOCUMENTS_DIR="$scratch/home/Documents" TMPDIR="$scratch/tmp"
mkdir -p "$HOME" "$TMPDIR"

run_ctest() {
  ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 900 --no-tests=error
}

for stage in "${stages[@]}"; do
  case "$stage" in
    format)
      bash tools/format.sh
      ;;
    normal)
      cmake -S "$root" -B "$root/build" -G Ninja "${cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVANTOR_JUCE_DIAGNOSTICS=ON
      cmake --build "$root/build" -j "$jobs"
      run_ctest "$root/build"
      ;;
    sanitize)
      cmake -S "$root" -B "$root/build-sanitize" -G Ninja "${cache[@]}" -DCMAKE_BUILD_TYPE=Debug \
        -DVANTOR_WITH_JUCE=OFF -DVANTOR_BENCH=OFF -DVANTOR_SANITIZE=ON
      cmake --build "$root/build-sanitize" -j "$jobs"
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest "$root/build-sanitize"
      ;;
    thread)
      # The suites whose units take values from other threads while audio runs.
      cmake -S "$root" -B "$root/build-thread" -G Ninja "${cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVANTOR_WITH_JUCE=OFF -DVANTOR_BENCH=OFF -DVANTOR_TSAN=ON
      suites=(framework/test_framework dsp/resampler/test_resampler dsp/filters/test_filters dsp/valves/test_valves dsp/amps/test_amps
              dsp/effects/test_effects dsp/cabinet/test_cabinet
              plugin/core/test_plugin_core)
      cmake --build "$root/build-thread" -j "$jobs" --target "${suites[@]##*/}"
      # Each suite in as many shards as there are jobs, side by side; VANTOR_TEST_DATA names the
      # suite's source folder, as CTest sets it.
      for suite in "${suites[@]}"; do
        pids=()
        for ((shard = 0; shard < jobs; shard++)); do
          TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 VANTOR_TEST_DATA="$root/tests/${suite%/*}" \
            GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$shard \
            "$root/build-thread/tests/$suite" --gtest_brief=1 > "$scratch/thread-$shard.log" 2>&1 &
          pids+=($!)
        done
        failed=0
        for ((shard = 0; shard < jobs; shard++)); do
          wait "${pids[$shard]}" || { failed=1; cat "$scratch/thread-$shard.log"; }
        done
        [ "$failed" -eq 0 ] || { echo "thread: $suite failed"; exit 1; }
        echo "thread: $suite passed"
      done
      ;;
    fuzz)
      cmake -S "$root" -B "$root/build-fuzz" -G Ninja "${cache[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DVANTOR_WITH_JUCE=OFF -DVANTOR_BENCH=OFF -DVANTOR_TESTS=OFF -DVANTOR_FUZZ=ON
      cmake --build "$root/build-fuzz" -j "$jobs" --target fuzz_all
      bash tools/fuzz.sh "$root/build-fuzz" "${FUZZ_SECONDS:-60}"
      ;;
    *) echo "unknown stage: $stage" >&2; exit 2 ;;
  esac
done
