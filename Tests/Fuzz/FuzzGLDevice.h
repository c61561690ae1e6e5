#pragma once
// The rendering device of the fuzz targets that draw and upload: the device
// on a GL recorder that reads what each call hands the GL, as a driver
// would. Uploads are read byte by byte, a compressed upload's size is held
// against the GL's rule for its format, and every draw reads each index and,
// at each index, every enabled vertex array: from client memory, or checked
// against the buffer object the array lies in. A read past the caller's
// memory is the sanitizer's to report; a read past a buffer object, or a
// size the GL would refuse, stops the program with the reason.
//
// One per process (the device's client-array mask is process-wide); made on
// the first call, with the shader kit's global state and texture stages.

#include "Runtime/GfxDevice/GfxDevice.h"

class FuzzGLDevice
{
public:
    // The GL offers ETC1 and DXT1 uploads: PVRTC is decoded in software and
    // the other block formats show magenta, so every upload path runs.
    static FuzzGLDevice& Get();

    GfxDevice& Device();
    // Drops the calls recorded so far (their copies of uploads included).
    void ForgetCalls();

private:
    FuzzGLDevice();
    struct State;
    State* m_State;
};
