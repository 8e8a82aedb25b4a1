# The console cheat menu in the real program under Xvfb: F2 opens it on the
# program's standard input, a cheat added there for $0310 (a byte the demo
# leaves at 0) is written into the work RAM every frame once the end of the
# replies has left the menu and the game runs on, and the cheat list is
# saved when the game closes.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

# wait_line FILE TEXT: waits until the file holds the line; on failure shows
# what the program printed.
wait_line() {
  for _ in $(seq 200); do
    if grep -qxF "$2" "$1"; then return 0; fi
    sleep 0.05
  done
  cat "$tmp/menu.out" "$tmp/menu.err" >&2
  fail "no line \"$2\""
}

printf '2\n1\nLives\n$0310\n42\ny\n' >"$tmp/replies"
export ZAMO_TRACE_PEEK=0x310
traced_stdin="$tmp/replies" start_traced "$tmp/menu.out" "$tmp/menu.err" -sound 0 "$demo"
wait_line "$tmp/menu.err" "trace: peek 0310 00 00"
press F2
wait_line "$tmp/menu.err" "trace: cheat menu left"
wait_line "$tmp/menu.err" "trace: peek 0310 2a 00"
press Escape
wait_exit "Escape"
[ "$status" = 0 ] || { cat "$tmp/menu.out" "$tmp/menu.err" >&2; fail "status $status"; }

# What the menu printed, byte for byte, among the program's own lines.
main=$'\n1) List Cheats\n2) New Cheats...\nD) Display Menu\nX) Return to Previous\n\nCommand> '
new=$'\n1) Add Cheat\n2) Reset Search\n3) Do Search\n4) Set Original to Current\n5) Unhide Excluded\n6) Show Results\n7) Add Game Genie Cheat\n8) Add PAR Cheat\nD) Display Menu\nX) Return to Previous\n\nCommand> '
add=$'Name: Address [$0000]: Value [000]: Add cheat "Lives" for address $0310 with value 042?(Y/N)[N]: Cheat added.\n'
printf '%s' "$main$new$add$new$main" >"$tmp/menu.want"
python3 - "$tmp/menu.want" "$tmp/menu.out" <<'PY' || { cat "$tmp/menu.out" >&2; fail "the menu's text differs"; }
import sys
want, got = (open(p, 'rb').read() for p in sys.argv[1:])
sys.exit(0 if want in got else 1)
PY

cheats=$(ls "$base"/cheats/*.cht 2>/dev/null || true)
[ -n "$cheats" ] || { cat "$tmp/menu.out" >&2; fail "no cheat file written"; }
[ "$(cat $cheats)" = "0310:2a:Lives" ] || { cat $cheats >&2; fail "cheat file differs"; }
echo "cheatmenu: ok"
