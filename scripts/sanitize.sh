#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/
# (CMake option KIV_SANITIZE) and runs the whole test suite on it. Any memory error, undefined
# behaviour or leak outside cmake/lsan.supp fails the test that met it.
#   scripts/sanitize.sh [CTEST_ARGUMENTS ...]     e.g. scripts/sanitize.sh -R rules_tests
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 keeps the instrumented tests fast enough while the reports still point at the right line.
cmake -S . -B build-asan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON \
  -DCMAKE_C_FLAGS="-O1 -g" -DCMAKE_CXX_FLAGS="-O1 -g" "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 900 "$@"
