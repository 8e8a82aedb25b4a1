# The benchmark's own command line: numbers in decimal, 0x or $ hexadecimal,
# values that do not parse refused with status 2 and a message, --help, and
# an image whose board is not supported failing the run.
set -euo pipefail
bench="$1"
build="$2"
demo="$build/asm/demo.bin"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zamo-bench-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run WANTED-STATUS ARGS...: the output lands in $tmp/out, the errors in $tmp/err.
run() {
  local want=$1 status
  shift
  set +e
  "$bench" "$@" >"$tmp/out" 2>"$tmp/err"
  status=$?
  set -e
  [ "$status" = "$want" ] || { cat "$tmp/out" "$tmp/err" >&2; fail "status $status, not $want: $*"; }
}

run 0 --help
grep -q '^usage: bench' "$tmp/out" || fail "--help printed no usage"

# The demo's reset vector, read three ways; 6000 is decimal (0x1770).
run 0 "$demo" --frames 2 --peek 0xFFFC:2 --peek '$FFFC:2' --peek 65532:2 --peek 6000:1
[ "$(grep -c '^peek FFFC:' "$tmp/out")" = 3 ] || fail "hexadecimal and decimal peeks differ: $(cat "$tmp/out")"
[ "$(grep '^peek FFFC:' "$tmp/out" | sort -u | wc -l)" = 1 ] || fail "the three peeks read different bytes"
grep -q '^peek 1770:' "$tmp/out" || fail "6000 was not read as decimal"
grep -q '^frames=2 ' "$tmp/out" || fail "--frames 2 not kept"

for args in "--frames abc" "--frames 12x" "--sound 4.8e4" "--reset -1" "--peek 6000" "--peek \$G000:1" \
  "--input 10:" "--ppu-peek :4" "5 fast" "--frames"; do
  # shellcheck disable=SC2086
  run 2 "$demo" $args
  [ -s "$tmp/err" ] || fail "$args: refused without a message"
  grep -q '^frames=' "$tmp/out" && fail "$args: ran anyway"
done
run 2 --klaus 1e9
run 2 "$demo" --no-such-option 1

# An iNES image of a board that is not built loads but cannot run: the
# first such mapper number from the top.
unbuilt=""
for mapper in $(seq 255 -1 1); do
  python3 -c 'import sys; m = int(sys.argv[1]); sys.stdout.buffer.write(
    b"NES\x1a\x02\x01" + bytes([(m & 15) << 4, m & 0xF0]) + bytes(8) + bytes(32768 + 8192))' "$mapper" \
    >"$tmp/unbuilt.nes"
  set +e
  "$bench" "$tmp/unbuilt.nes" --frames 2 >"$tmp/out" 2>"$tmp/err"
  status=$?
  set -e
  if grep -q "not supported" "$tmp/out" "$tmp/err"; then
    unbuilt=$mapper
    break
  fi
done
if [ -z "$unbuilt" ]; then
  echo "bench: ok (every mapper number has a board: nothing unsupported to try)"
  exit 0
fi
[ "$status" = 1 ] || fail "mapper $unbuilt: status $status for a board that is not supported"
grep -q "^frames=" "$tmp/out" && fail "mapper $unbuilt: ran anyway"
echo "bench: ok (mapper $unbuilt not supported)"
