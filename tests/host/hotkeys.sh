# Every hot key through real key events under Xvfb, for each kind of game
# (the traced build replaces the demo's kind): the core command each one
# gives, in order, and the ones its condition holds back.
source "$(dirname "$0")/common.bash"
source "$(dirname "$0")/xvfb.bash"

expect() {  # expect NAME, then the wanted calls on standard input
  cat >"$tmp/$1.want"
  diff "$tmp/$1.want" "$tmp/$1.calls" >&2 || fail "$1: calls differ (want < > got)"
}

# A cartridge game: the disk keys do nothing, F8 has no barcode reader.
run_keys cart ZAMO_TRACE_KIND=0 -- F4 shift+F4 F6 F8 F9 F5 shift+F5 F7 shift+F7 F1 F10 F11 h t minus equal 3 shift+4 F2
# minus and equals act every frame while held: repeats are folded.
grep -v '^message ' "$tmp/cart.calls" | uniq >"$tmp/cart.tmp" || true
mv "$tmp/cart.tmp" "$tmp/cart.calls"
expect cart <<'CALLS'
SetRenderDisable 2 -1
SetRenderDisable -1 2
SaveSnapshot
SaveState slot
SaveMovie slot
LoadState slot
LoadMovie slot
ToggleTileView
ResetNES
PowerNES
NTSCSELHUE
NTSCSELTINT
NTSCDEC
NTSCINC
SelectState 3
SelectMovie 4
cheat menu
cheat menu left
CALLS
# The cheat menu stopped the video and opened it again.
[ "$(grep -c 'Video Mode:' "$tmp/cart.out")" = 2 ] || fail "the video was not reopened after the cheat menu"

# VS: F8 is the coin, F6 the switch panel, whose digits toggle switches
# instead of selecting slots; the colour keys do nothing.
run_keys vs ZAMO_TRACE_KIND=1 -- F8 F6 1 8 0 F6 3 h t minus F5
grep -v '^message ' "$tmp/vs.calls" >"$tmp/vs.tmp" || true
mv "$tmp/vs.tmp" "$tmp/vs.calls"
expect vs <<'CALLS'
VSUniCoin
VSUniToggleDIPView
VSUniToggleDIP 0
VSUniToggleDIP 7
VSUniToggleDIPView
SelectState 3
SaveState slot
CALLS

# A disk game: F6 selects the side, F8 inserts or ejects.
run_keys fds ZAMO_TRACE_KIND=2 -- F6 F8 F5
grep -v '^message ' "$tmp/fds.calls" >"$tmp/fds.tmp" || true
mv "$tmp/fds.tmp" "$tmp/fds.calls"
expect fds <<'CALLS'
FDSSelect
FDSInsert
SaveState slot
CALLS

# Music: no states, movies or cheat menu; snapshots and reset still act.
run_keys nsf ZAMO_TRACE_KIND=3 -- F5 F7 shift+F5 F2 F9 F10
grep -v '^message ' "$tmp/nsf.calls" >"$tmp/nsf.tmp" || true
mv "$tmp/nsf.tmp" "$tmp/nsf.calls"
expect nsf <<'CALLS'
SaveSnapshot
ResetNES
CALLS

echo "hotkeys: ok"
