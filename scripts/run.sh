#!/usr/bin/env bash
# Installs the dependencies, builds, and runs a game (our demo when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
game="${1:-build/asm/demo.nes}"
if [ -x build/src/drivers/sdl/zamotron ]; then
  exec build/src/drivers/sdl/zamotron "$game"
fi
# Until the SDL host is built, run the core headless and report what it did.
exec build/tools/bench "$game"
