// hq2x and hq3x: magnification by 2 or 3 that blends along edges found by
// comparing neighbours in YUV space; input RGB565, output 0x00RRGGBB.
#pragma once
#include <cstdint>

// Build and free the colour tables the filters use.
int hq2x_InitLUTs(void);
void hq2x_Kill(void);
int hq3x_InitLUTs(void);
void hq3x_Kill(void);

// src: width x height RGB565 pixels, rows width pixels apart; dst: 32-bit
// pixels, rows dst_pitch bytes apart. Nothing is drawn before InitLUTs.
void hq2x_32(const uint16_t* src, uint8_t* dst, int width, int height, int dst_pitch);
void hq3x_32(const uint16_t* src, uint8_t* dst, int width, int height, int dst_pitch);
