// What the two light guns share: the record, the once-a-frame update of the
// trigger, and the light sensing over the rows the renderer draws.
#pragma once
#include <cstdint>

struct ZD {
    int32_t x, y, buttons;  // as last handed over by the host
    int32_t readPosition;   // serial reads since the strobe (VS form)
    int32_t trigger;        // frames the trigger still reads as pulled
    int32_t examined;       // pixels of the current row already looked at
    uint64_t lastHit;       // CPU time of the last light seen
};

// A newly pressed button (any of pressMask) holds the trigger for 5 frames.
void GunUpdate(ZD* gun, const int32_t* mouse, int32_t pressMask);
// Looks for a bright pixel within 4 lines and 4 pixels of the aim.
void GunSense(ZD* gun, uint8_t* row, uint8_t* sprites, uint32_t linestart, int32_t pixels);
// No light: more than `window` cycles since the last hit, after the row was
// caught up to the present dot.
bool GunSeesNoLight(ZD* gun, uint64_t window);
