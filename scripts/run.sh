#!/usr/bin/env bash
# Installs what is missing, builds the player, the scheduler plug-in and vemo-tasks, and starts
# the stand-in player with the plug-in. Arguments are passed to vemo-player (for example
# --profile DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vemo-player vemo_scheduler vemo-tasks
exec build/bin/vemo-player "$@"
