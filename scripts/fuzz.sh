#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (build-fuzz/) and runs each one for SECONDS seconds
# (default 30) on its corpus and dictionary. New inputs the fuzzer finds go to a scratch folder,
# so the corpus in fuzz/corpus/ only changes when someone copies an input there. A crash, a
# failed check or a hang stops the script with the fuzzer's report; the input that did it is
# kept in build-fuzz/artifacts/ (run the target on that file to see it again).
#   scripts/fuzz.sh [SECONDS] [TARGET ...]     targets: tsql connection_string placeholder host_script
#                                              http_request ticket
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tsql connection_string placeholder host_script http_request ticket)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKIV_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers

export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in "${targets[@]}"; do
  echo "== fuzzing $target for ${seconds}s"
  mkdir -p "$scratch/$target"
  mkdir -p build-fuzz/artifacts
  "build-fuzz/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/${target}-" \
    -dict="fuzz/$target.dict" "$scratch/$target" "fuzz/corpus/$target"
done
