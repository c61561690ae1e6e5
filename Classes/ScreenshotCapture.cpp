/*
 * Remembers one screenshot path and later turns the frame buffer into a PNG at that path. Requests
 * just store the path; CaptureScreenshotIfPending takes it, clears it and passes it to
 * CaptureScreenshotToPath, which reads the pixels and stores the file. An empty s_PendingPath
 * means no request, so no separate flag is kept.
 */
#include "Classes/ScreenshotCapture.h"

#include "PlatformDependent/iPhonePlayer/iPhoneDeviceInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdio>
#include <vector>

namespace
{

std::string s_PendingPath;

// The frame's pixels as an RGB image; false when they cannot be read.
bool ReadFrameBuffer(int x, int y, int width, int height, Image& rgb)
{
    // Refuses an empty rectangle before any image is allocated or the device is asked.
    if (g_GfxDevice == nullptr || width <= 0 || height <= 0)
        return false;
    Image rgba(width, height, kTexFormatRGBA32);
    if (rgba.GetImageData() == nullptr || !g_GfxDevice->ReadPixels(x, y, width, height, rgba.GetImageData()))
        return false;
    if (rgb.GetImageData() == nullptr)
        return false;
    // Pixels are read with four channels and copied into the caller's three-channel image, which
    // drops alpha.
    BlitImage(rgb, rgba, kImageBlitCopy);
    return true;
}

bool StoreImage(const Image& image, const std::string& path)
{
    std::vector<uint8_t> encoded;
    if (!ConvertImageToPNGBuffer(image, encoded))
        return false;
    // Written beside the target and then renamed, so a failed write leaves an existing picture at
    // the path untouched. For "shot.png" the working file is "shot.png.tmp".
    const std::string temporary = path + ".tmp";
    if (!WriteBytesToFile(encoded.data(), encoded.size(), temporary))
        return false;
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    return true;
}

} // namespace

bool RequestScreenshot(const std::string& fileName)
{
    if (fileName.empty() || !IsPathConfinedToFolder(fileName))
    {
        ErrorString(FormatString("Refusing the screen shot '%s': the file must stay inside the Documents folder",
                                 fileName.c_str()));
        return false;
    }
    s_PendingPath = AppendPathName(GetDocumentsDirectory(), fileName);
    return true;
}

void RequestScreenshotAtPath(const std::string& path)
{
    s_PendingPath = path;
}

bool IsScreenshotPending()
{
    return !s_PendingPath.empty();
}

const std::string& GetPendingScreenshotPath()
{
    // A reference to the live string: it changes with the next request, cancel or capture, so copy
    // it to keep it.
    return s_PendingPath;
}

void CancelScreenshot()
{
    s_PendingPath.clear();
}

bool CaptureScreenshotIfPending(float x, float y, float width, float height)
{
    if (s_PendingPath.empty())
        return true;
    // The copy is needed because the path is cleared before the capture. Clearing first means a
    // failed capture is not tried again on the next frame.
    const std::string path = s_PendingPath;
    s_PendingPath.clear();
    return CaptureScreenshotToPath(path, x, y, width, height);
}

bool CaptureScreenshotToPath(const std::string& path, float x, float y, float width, float height)
{
    const int pixelWidth = static_cast<int>(width);
    const int pixelHeight = static_cast<int>(height);
    // Negative sizes become 0 for the image, while ReadFrameBuffer gets the unclamped numbers and
    // refuses them, so a bad rectangle ends in the logged capture failure.
    Image image(pixelWidth > 0 ? pixelWidth : 0, pixelHeight > 0 ? pixelHeight : 0, kTexFormatRGB24);
    bool written = false;
    if (!ReadFrameBuffer(static_cast<int>(x), static_cast<int>(y), pixelWidth, pixelHeight, image))
        ErrorString("Failed to capture screen shot");
    else
    {
        written = StoreImage(image, path);
        if (!written)
            ErrorString("Failed to store screen shot");
    }
    return written;
}
