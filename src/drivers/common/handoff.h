// The sound half of the per-frame hand-off: a frame's samples go into the
// sound ring, and the frame is drawn only while the ring is nearly full, so
// that the sound device sets the pace and the emulation catches up (frames
// emulated without drawing) whenever the ring runs short.
#pragma once
#include <cstdint>

struct HandOffRing {
    int32_t (*GetWriteSound)(void);  // free places
    uint32_t (*GetMaxSound)(void);   // places in all
    void (*WriteSound)(const int32_t* samples, int32_t count);  // waits for room
};

// Queues the count (> 0) samples. uflow is kept between frames: it is set
// when the ring was found empty and cleared once a frame fills it. With
// fastForward the samples that do not fit at once are dropped. Returns 1 when
// the frame is to be drawn; draw, when set, is called at the moment of
// drawing, after the first part of the samples is queued.
int32_t HandOffSound(const HandOffRing& ring, const int32_t* samples, int32_t count, int32_t fastForward,
                     int32_t* uflow, void (*draw)(void* context), void* context);
