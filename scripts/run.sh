#!/usr/bin/env bash
# Bootstraps the machine, builds everything, prepares the sample database and runs the host
# application with the alert panel.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/bin/kiv-host "$@"
