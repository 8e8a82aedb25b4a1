// Placeholder frame buffer: allocation only; overlays and snapshots are not
// built yet.
#include "video.h"

#include <cstdlib>
#include <cstring>

#include "zamo.h"

uint8_t* XBuf;

int32_t ZAMO_InitVirtualVideo(void) {
    if (!XBuf) {
        XBuf = (uint8_t*)ZAMO_malloc(256 * 256);
        if (!XBuf) return 0;
        memset(XBuf, 0, 256 * 256);
    }
    return 1;
}
void ZAMO_KillVirtualVideo(void) {
    ZAMO_free(XBuf);
    XBuf = nullptr;
}
void ZAMO_PutImage(void) {}
void ZAMO_DispMessage(const char*, ...) {}
void ZAMO_ResetMessages(void) {}
void ZAMO_DrawNumberRow(uint8_t*, int32_t*, int32_t) {}
