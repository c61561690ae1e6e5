#pragma once
// Software decoding of PVRTC (formats 30-33) and ETC1 (format 34) to RGBA32,
// for devices without the format and for reading compressed pixels on the
// CPU. Output pixel (x, y) is at y * destinationWidth + x, rows in the order
// of the compressed image.

#include <cstdint>

// Formats 30-33 and 34 decode; every other format returns false and writes
// nothing. PVRTC needs power-of-two sides. The destination holds at least
// destinationWidth x destinationHeight pixels, and for ETC1 whole blocks:
// destinationWidth and destinationHeight rounded up to multiples of 4.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, int destinationWidth,
                                   int destinationHeight, uint8_t* destination);

// Decodes a width x height PVRTC image (2 or 4 bits per pixel); false for a
// side that is not a power of two.
bool DecompressPVRTC(const uint8_t* source, int width, int height, bool twoBitsPerPixel, int destinationWidth,
                     uint8_t* destination);

// Decodes one ETC1 block (its two big-endian words) into pixels
// (4x + 0..3, 4y + 0..3) of the destination.
void DecompressETC1Block(uint32_t word0, uint32_t word1, uint8_t* destination, int destinationWidth, int x, int y);

// Bytes a decoded RGBA32 image needs: whole 4x4 blocks (ETC1 writes whole
// blocks), and at least one.
int64_t GetDecompressedBufferSize(int width, int height);
