#!/usr/bin/env bash
# Installs the dependencies, builds, and runs a game (our demo when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
game="${1:-build/asm/demo.bin}"
if [ -x build/src/drivers/sdl/zamotron ]; then
  exec build/src/drivers/sdl/zamotron "$game"
fi
# Without the SDL host (built with -DZAMO_BUILD_SDL=OFF), run the core
# headless and report what it did.
exec build/tools/bench "$game"
