#pragma once
// Screenshot capture: a request is remembered, and after the next frame has
// been rendered, before it is presented, the frame buffer is read back and
// stored as an RGB PNG (top row first). Scripts name a file below the
// Documents folder; the player's --screenshot option names any path. Only the
// last request of a frame is written. Main thread.

#include <string>

// A script's request: fileName is relative to the Documents folder. Absolute
// names and ".." components are refused and logged (false). A request made
// while another is pending replaces it.
bool RequestScreenshot(const std::string& fileName);
// The program's own request, at a full path.
void RequestScreenshotAtPath(const std::string& path);
bool IsScreenshotPending();
// The full path of the pending request; empty when there is none.
const std::string& GetPendingScreenshotPath();
void CancelScreenshot();

// Reads the rectangle of the bound frame buffer (coordinates truncated toward
// zero) and writes the pending file, whole or not at all; logs "Failed to
// capture screen shot" or "Failed to store screen shot" on failure. The
// request is forgotten in every case. False when a request was pending and
// its file was not written.
bool CaptureScreenshotIfPending(float x, float y, float width, float height);

// The same capture into path now, whatever is pending (which stays pending).
bool CaptureScreenshotToPath(const std::string& path, float x, float y, float width, float height);
