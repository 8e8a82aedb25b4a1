# Sound through SDL's disk audio driver: what the audio callback handed to
# the device is, past the silence before the first samples and any silence of
# an underrun, exactly the samples the core produced, which a "-soundrecord"
# WAV of the same run holds.
source "$(dirname "$0")/common.bash"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/stream.raw"
# 256 samples every 6 ms is a little slower than 48000 a second, so the
# device paces the run and the ring stays filled.
export SDL_DISKAUDIODELAY=6
start_game "$tmp/out.txt" -sound 1 -soundrate 48000 -soundbufsize 100 -soundrecord "$tmp/rec.wav" "$demo"
sleep 2
stop_game INT
[ "$status" = 1 ] || fail "status $status"
python3 - "$tmp/stream.raw" "$tmp/rec.wav" <<'PY' || fail "the device's stream differs from the recording"
import struct, sys, wave
raw = open(sys.argv[1], 'rb').read()
stream = struct.unpack('<%dh' % (len(raw) // 2), raw[:len(raw) // 2 * 2])
w = wave.open(sys.argv[2])
assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 2, 48000)
rec = struct.unpack('<%dh' % w.getnframes(), w.readframes(w.getnframes()))
# Walk both: equal samples advance both; a zero in the stream that the
# recording does not have there is silence the callback played.
i = j = inserted = 0
while i < len(stream) and j < len(rec):
    if stream[i] == rec[j]:
        i += 1; j += 1
    elif stream[i] == 0:
        i += 1; inserted += 1
    else:
        raise SystemExit('sample %d of the stream is %d, recording sample %d is %d' % (i, stream[i], j, rec[j]))
assert j > 30000, 'only %d samples played' % j
# The ring holds at most 4288 samples; the rest of the recording was still
# queued or being produced when the run ended.
assert len(rec) - j <= 4288 + 2 * 800, '%d recorded samples never played' % (len(rec) - j)
assert max(rec[:j]) - min(rec[:j]) > 1000, 'no tone'
print('%d samples matched, %d of silence' % (j, inserted))
PY
echo "sound_disk: ok"
