#!/usr/bin/env bash
# Installs the dependencies, builds, and runs a game (our demo when none is named).
set -euo pipefail
# A game named relative to where the script was started is found from there.
game="${1:-}"
if [ -n "$game" ] && [ "${game#/}" = "$game" ]; then game="$PWD/$game"; fi
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
game="${game:-build/asm/demo.bin}"
if [ -x build/src/drivers/sdl/zamotron ]; then
  exec build/src/drivers/sdl/zamotron "$game"
fi
# Without the SDL host (built with -DZAMO_BUILD_SDL=OFF), run the core
# headless and report what it did.
exec build/tools/bench "$game"
