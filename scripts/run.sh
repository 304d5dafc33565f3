#!/usr/bin/env bash
# Installs what is missing, builds, and starts the stand-in player with the scheduler plug-in.
# Arguments are passed to vemo-player (for example --profile DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vemo-player vemo_scheduler
exec build/bin/vemo-player "$@"
