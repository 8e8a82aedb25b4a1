# Loads the demo and runs it: options applied and stored, the scanline
# checks, the option before the file name ignored, SIGINT ending the run with
# its lines and status 1 after the game was closed normally, and the
# configuration file written key by key.
source "$(dirname "$0")/common.bash"

out="$tmp/run1.txt"
start_game "$out" -sound 0 -slstart 250 -slend 100 -nofs 5 -xscale 3.7 -input1 bogus -unknown 9 -no8lim "$demo"
sleep 1
stop_game INT
[ "$status" = 1 ] || fail "status $status after SIGINT"
grep -qx 'Initializing video... Video Mode: 768 x 202 x 8 bpp ' "$out" || { cat "$out" >&2; fail "window not 3 x 2 over lines 0-100"; }
ends_with "$out" '\nSignal 2 has been caught and dealt with...\nHow DARE you interrupt me!\n' ||
  { cat "$out" >&2; fail "signal lines"; }

[ -f "$cfg" ] || fail "no configuration written"
[ ! -e "$cfg.tmp" ] || fail "temporary configuration left behind"
cfg_keys "$cfg" >"$tmp/keys.txt"
cat >"$tmp/want-keys.txt" <<'KEYS'
soundrate 4
soundq 4
_sound 4
soundvol 4
soundbufsize 4
ntsctint 4
ntschue 4
ntsccol 4
eoptions 4
srendlinev 8
erendlinev 8
UsrInputType 12
powerpadsc 480
QuizKingButtons 120
FTrainerButtons 240
HyperShotButtons 80
MahjongButtons 420
GamePadConfig 800
fkbmap 1440
Settings.special 4
Settings.specialfs 4
_doublebuf 4
_xscale 8
_yscale 8
_xscalefs 8
_yscalefs 8
_bpp 4
_efx 4
_efxfs 4
_fullscreen 4
_xres 4
_yres 4
KEYS
diff "$tmp/want-keys.txt" "$tmp/keys.txt" >&2 || fail "configuration keys or lengths"
head -c 18 "$cfg" | cmp - <(printf 'soundrate\0\4\0\0\0\x80\xbb\0\0') || fail "first record bytes"

check() {  # check KEY HEX
  local got
  got=$(cfg_value "$cfg" "$1")
  [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}
check _sound "$(le32 0)"
check eoptions "$(le32 32)"          # -nofs 5; -no8lim before the file name ignored
check srendlinev "$(le32 0 0)"       # 250 is out of range
check erendlinev "$(le32 100 239)"
check _xscale "$(f64 3.7)"
check UsrInputType "$(le32 1 1 0)"   # an unknown device name changes nothing
check soundrate "$(le32 48000)"
check soundbufsize "$(le32 24)"
check _xres "$(le32 640)"
# Pad 1's A: one key binding, keypad 3 (SDL key symbol 259).
[ "$(cfg_value "$cfg" GamePadConfig | cut -c1-40)" = "0000000000000000030100000000000001000000" ] ||
  fail "pad 1 A binding"

# The stored settings are read back and options override them; a custom
# palette is kept, and "-cpalette 0" clears it.
head -c 192 /dev/urandom >"$tmp/my.pal"
start_game "$tmp/run2.txt" -nofs 0 -pal 1 -cpalette "$tmp/my.pal" "$demo"
# PAL draws lines 0 to 239.
grep -qx 'Initializing video... Video Mode: 768 x 480 x 8 bpp ' "$tmp/run2.txt" || fail "stored scale or PAL not used"
stop_game TERM
[ "$status" = 1 ] || fail "status $status after SIGTERM"
check eoptions "$(le32 256)"
check cpalette "$(printf '%s' "$tmp/my.pal" | od -An -tx1 | tr -d ' \n')00"

start_game "$tmp/run3.txt" -cpalette 0 "$demo"
stop_game INT
grep -q "Error loading custom palette" "$tmp/run3.txt" && fail "a cleared palette was still loaded"
[ "$(cfg_value "$cfg" cpalette)" = missing ] || fail "cleared palette still stored"

# A palette file that cannot be read is reported and the game runs on.
start_game "$tmp/run4.txt" -cpalette "$tmp/none.pal" "$demo"
stop_game INT
grep -qx " Error loading custom palette from file: $tmp/none.pal" "$tmp/run4.txt" || fail "no palette error"

# With sound on and a WAV recording: the signal still closes the recording
# properly (header sizes match the file) after a run of real time.
start_game "$tmp/run5.txt" -sound 1 -soundrecord "$tmp/rec.wav" "$demo"
sleep 1
stop_game INT
[ "$status" = 1 ] || fail "status $status with sound"
python3 - "$tmp/rec.wav" <<'PY' || fail "WAV recording not closed properly"
import struct, sys, wave, os
path = sys.argv[1]
data = open(path, 'rb').read()
assert data[:4] == b'RIFF' and data[8:12] == b'WAVE', 'not a WAV file'
assert struct.unpack('<I', data[4:8])[0] == len(data) - 8, 'RIFF size'
w = wave.open(path)
assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, 48000), 'format'
assert w.getnframes() * 2 == len(data) - 44, 'data size'
assert w.getnframes() > 4800, 'only %d samples in a second' % w.getnframes()
samples = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))
assert max(samples) - min(samples) > 1000, 'no tone'
PY
echo "demo_run: ok"
