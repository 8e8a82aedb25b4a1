# A configuration file written by hand: the last of two records wins,
# wrong-length records and unknown keys are skipped, and values that would
# index tables or size buffers fall back to their defaults; the program runs
# and writes them back mended. A missing file is silent, and a video mode
# that cannot open still saves the configuration.
source "$(dirname "$0")/common.bash"

"$bin" >/dev/null 2>&1 || true  # makes the folders
python3 - "$cfg" <<'PY'
import struct, sys
def rec(key, value):
    return key.encode() + b'\0' + struct.pack('<I', len(value)) + value
def i32(*v):
    return struct.pack('<%di' % len(v), *v)
pad = bytearray()
for pad_index in range(4):
    for button in range(10):
        # kind, joystick, code, count: button 0 of pad 1 claims 7 bindings.
        count = 7 if (pad_index, button) == (0, 0) else 0
        pad += bytes(8) + struct.pack('<4HI', 0, 0, 0, 0, count)
data = b''.join([
    rec('_xres', i32(800)),
    rec('soundvol', struct.pack('<h', 50)),      # wrong length
    rec('unknown key', i32(1, 2, 3)),
    rec('UsrInputType', i32(9, -3, 40)),
    rec('Settings.special', i32(9)),
    rec('soundrate', i32(5)),
    rec('soundbufsize', i32(100000)),
    rec('GamePadConfig', bytes(pad)),
    rec('cpalette', b'x' * 5000),                # too long for a file name
    rec('_xres', i32(1024)),
    rec('ntsccol', i32(1)),
])
open(sys.argv[1], 'wb').write(data)
PY
start_game "$tmp/run.txt" -sound 0 "$demo"
stop_game INT
[ "$status" = 1 ] || fail "status $status"
check() {
  local got
  got=$(cfg_value "$cfg" "$1")
  [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}
check _xres "$(le32 1024)"
check soundvol "$(le32 100)"
check UsrInputType "$(le32 0 0 0)"   # out of range: nothing plugged
check Settings.special "$(le32 0)"
check soundrate "$(le32 48000)"
check soundbufsize "$(le32 24)"
check ntsccol "$(le32 1)"
check cpalette missing
[ "$(cfg_value "$cfg" GamePadConfig | cut -c1-40)" = "0000000000000000030100000000000001000000" ] ||
  fail "pad 1 A not back to its default"
cfg_keys "$cfg" | grep -q '^unknown key' && fail "unknown key written back"

# A missing configuration file is silent; the defaults are written.
rm -f "$cfg"
start_game "$tmp/fresh.txt" -sound 0 "$demo"
stop_game INT
check _xres "$(le32 640)"
check _sound "$(le32 0)"

# The full-screen mode cannot hold the picture: the run ends with -1, the
# configuration is still saved.
rm -f "$cfg"
set +e
"$bin" -fs 1 -xres 100 "$demo" >"$tmp/fs.txt" 2>&1
status=$?
set -e
[ "$status" = 255 ] || fail "status $status with a too narrow full screen"
grep -qx 'Initializing video...xscale out of bounds.' "$tmp/fs.txt" || fail "no xscale message"
check _fullscreen "$(le32 1)"
check _xres "$(le32 100)"
echo "config_file: ok"
