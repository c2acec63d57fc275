#!/usr/bin/env bash
# Bootstraps the machine with the tests' packages, builds everything, runs the whole test suite
# through CTest, then builds the Debian package and checks it installed (scripts/check-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh --tests
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_HARDENING=ON >/dev/null
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300)
./scripts/check-package.sh build
