# scripts/run.sh opens a game named relative to the folder it was started
# from, and the demo when none is named. The script runs in a copy of the
# tree with the installer, CMake and the program replaced by stand-ins that
# note what they were given.
set -euo pipefail
source_dir="$1"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zamo-runsh-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
tree="$tmp/tree"
mkdir -p "$tree/scripts" "$tree/build/src/drivers/sdl" "$tmp/bin" "$tmp/games/sub"
cp "$source_dir/scripts/run.sh" "$tree/scripts/"
: >"$tree/scripts/deps.sh"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/cmake"
printf '#!/bin/sh\n[ -f "$1" ] && echo "opened $1" || echo "Error opening \\"$1\\"!"\n' \
  >"$tree/build/src/drivers/sdl/zamotron"
chmod +x "$tmp/bin/cmake" "$tree/build/src/drivers/sdl/zamotron"
echo game >"$tmp/games/sub/game.nes"
export PATH="$tmp/bin:$PATH"

out=$(cd "$tmp/games" && bash "$tree/scripts/run.sh" sub/game.nes)
[ "$out" = "opened $tmp/games/sub/game.nes" ] || fail "relative name: $out"
out=$(cd / && bash "$tree/scripts/run.sh" "$tmp/games/sub/game.nes")
[ "$out" = "opened $tmp/games/sub/game.nes" ] || fail "absolute name: $out"
mkdir -p "$tree/build/asm" && echo demo >"$tree/build/asm/demo.bin"
out=$(cd "$tmp/games" && bash "$tree/scripts/run.sh")
[ "$out" = "opened build/asm/demo.bin" ] || fail "no name: $out"
echo "run.sh: ok"
