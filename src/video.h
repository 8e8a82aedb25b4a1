// The frame buffer, its end-of-frame overlays, on-screen messages and PNG
// snapshots, and the 8x8 text drawing they use.
#pragma once
#include <array>
#include <cstdint>

extern uint8_t* XBuf;    // 256 bytes per row, rows 0-239 drawn; host-palette indices
extern uint8_t* xbsave;  // the allocation behind XBuf
extern char errmsg[65];  // the on-screen message
extern int32_t howlong;  // frames the message still shows
extern int32_t dosnapsave;
extern int32_t lastu;    // the snapshot number found free last time

// 256 characters of 8 rows, one byte per row from the top, bit 0 leftmost.
extern const std::array<uint8_t, 256 * 8> fontdata2;
// Band insets of the message's 14-row band, from its top and bottom rows in.
extern const int32_t otable[7];
// Ten 21 x 13 slot boxes for the digits 1-9 and 0, box k from row 12k, each
// byte a host-palette index + 128.
constexpr int SlotBoxWidth = 21;
constexpr int SlotBoxHeight = 13;
extern const std::array<uint8_t, SlotBoxWidth * 121> sstat;

int32_t ZAMO_InitVirtualVideo(void);
void ZAMO_KillVirtualVideo(void);
void ZAMO_PutImage(void);
void ZAMO_DispMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZAMO_ResetMessages(void);
void ZAMOI_SaveSnapshot(void);
// The drawn rows of XBuf as a snapshot-style PNG at path; 1, or 0 on failure.
int32_t ZAMO_WriteFramePNG(const char* path);
void DrawTextTrans(uint8_t* dest, int32_t pitch, const char* text, uint8_t colour);
void DrawTextLineBG(uint8_t* dest);
void ZAMO_DrawNumberRow(uint8_t* frame, int32_t* flags, int32_t current);
