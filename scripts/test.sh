#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting, then builds and
# runs every test twice: a plain build with warnings as errors, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer. The plain build is
# also installed and packaged, and the result checked (scripts/check-package.sh).
# Then the tests that run threads are built and run again under
# ThreadSanitizer. Finally each fuzz target runs for a short while.
# Exits non-zero on the first failure.
#   KESTRANE_FUZZ_SECONDS  seconds per fuzz target (default 20, 0 skips fuzzing)
#   KESTRANE_ASAN          0 skips the AddressSanitizer build (default 1)
#   KESTRANE_TSAN          0 skips the ThreadSanitizer build (default 1)
#   KESTRANE_PACKAGE       0 skips the install and package check (default 1)
#   KESTRANE_BENCH         0 leaves the benchmark programs out of the plain
#                          build (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh

jobs=$(nproc)
# Each stage's heading says how far into the run it starts, so a slow stage
# shows in the log.
started=$SECONDS
stage() {
  echo "==> [$((SECONDS - started))s] $*"
}
fuzz_seconds=${KESTRANE_FUZZ_SECONDS:-20}

run_suite() {
  local name=$1; shift
  local dir="$root/build/$name"
  stage "$name build"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  stage "$name tests"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

stage "format check"
bash scripts/format.sh --check

if [ "${KESTRANE_BENCH:-1}" != "0" ]; then
  run_suite plain
else
  run_suite plain -DKESTRANE_BENCH=OFF
fi
if [ "${KESTRANE_PACKAGE:-1}" != "0" ]; then
  stage "install and package check"
  bash scripts/check-package.sh "$root/build/plain"
fi
if [ "${KESTRANE_ASAN:-1}" != "0" ]; then
  run_suite sanitize -DKESTRANE_SANITIZE=ON -DKESTRANE_BENCH=OFF -DKESTRANE_PORTABLE_SCAN=ON
fi

# The tests that start threads: the start-up reading and two-thread sort, the
# map built beside the list's layout, the planets, the Find index and the
# bookmarks read beside the event loop, the web update, and the sound thread.
# Of the catalogue's tests only those that run threads: the rest,
# single-threaded, ran in both builds above.
threaded=(common_test search_test galaxy_map_test catalogue_update_test startup_test find_window_test update_test
  bookmark_list_test)
threaded_catalogue='SharedLoad.*:SortByName.*'
if [ "${KESTRANE_TSAN:-1}" != "0" ]; then
  stage "thread sanitizer build"
  tdir="$root/build/tsan"
  cmake -S "$root" -B "$tdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_WERROR=ON \
    -DKESTRANE_TSAN=ON -DKESTRANE_BENCH=OFF
  cmake --build "$tdir" -j "$jobs" --target "${threaded[@]}" catalogue_test
  stage "thread sanitizer tests"
  ctest --test-dir "$tdir" --output-on-failure -j "$jobs" -R "^($(IFS='|'; echo "${threaded[*]}"))\$"
  GTEST_FILTER=$threaded_catalogue ctest --test-dir "$tdir" --output-on-failure -R '^catalogue_test$'
fi

if [ "$fuzz_seconds" != "0" ]; then
  stage "fuzz build"
  fdir="$root/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$root" -B "$fdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKESTRANE_FUZZ=ON -DKESTRANE_WERROR=ON
  cmake --build "$fdir" -j "$jobs"
  for fuzzer in "$fdir"/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="$fdir/corpus/$name"
    mkdir -p "$corpus"
    seeds="$root/tests/fuzz/seeds/${name#fuzz_}"
    # Catalogue files need room for a few records with descriptions of up to
    # 4095 bytes; the other inputs are small.
    case "$name" in
      fuzz_catalogue_reference|fuzz_systems_load|fuzz_planets_load) max_len=20000 ;;
      *) max_len=4096 ;;
    esac
    stage "$name for ${fuzz_seconds}s"
    if [ -d "$seeds" ]; then
      "$fuzzer" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 "$corpus" "$seeds"
    else
      "$fuzzer" -max_total_time="$fuzz_seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 "$corpus"
    fi
  done
fi
stage "all tests passed"
