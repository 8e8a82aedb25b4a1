// The frame buffer, its end-of-frame overlays, on-screen messages and
// snapshots.
#pragma once
#include <cstdint>

extern uint8_t* XBuf;  // 256 bytes per row, 240 rows, host-palette indices

int32_t ZAMO_InitVirtualVideo(void);
void ZAMO_KillVirtualVideo(void);
void ZAMO_PutImage(void);
void ZAMO_DispMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZAMO_ResetMessages(void);
void ZAMO_DrawNumberRow(uint8_t* frame, int32_t* flags, int32_t current);
