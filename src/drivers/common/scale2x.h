// Scale2x and Scale3x: edge-preserving pixel-art magnification by 2 or 3.
#pragma once

// Scales a width x height picture of pixel_size-byte pixels (1, 2 or 4) by
// factor 2 or 3 from src (rows src_pitch bytes apart) into dst (rows
// dst_pitch bytes apart). Other factors or pixel sizes draw nothing.
void scale(unsigned factor, void* dst, unsigned dst_pitch, const void* src, unsigned src_pitch,
           unsigned pixel_size, unsigned width, unsigned height);
