/*
 * Queues what fits at once, decides from the room left whether the frame is drawn, and queues the
 * remainder only after drawing, since that write may wait.
 */
#include "handoff.h"

int32_t HandOffSound(const HandOffRing& ring, const int32_t* samples, int32_t count, int32_t fastForward,
                     int32_t* uflow, void (*draw)(void* context), void* context) {
    int32_t room = ring.GetWriteSound();
    if (room >= (int32_t)ring.GetMaxSound()) *uflow = 1;
    int32_t now = count;
    if (count >= room) {
        now = room;
        *uflow = 0;
    }
    ring.WriteSound(samples, now);
    // For 800 samples, drawing needs fewer than 720 free places and a clear uflow.
    if (!(ring.GetWriteSound() < 0.9 * count) || *uflow) return 0;

    if (draw) draw(context);
    int32_t rest = count - now;
    if (rest > 0 && fastForward) {
        int32_t fits = ring.GetWriteSound();
        if (rest > fits) rest = fits;
    }
    if (rest > 0) ring.WriteSound(samples + now, rest);
    return 1;
}
