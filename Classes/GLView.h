#pragma once
// The rendering surface of the shell: the window (or headless pbuffer) with
// its OpenGL ES 1.1 context, made for the engine's rendering-device creation,
// presented at the end of each rendered frame, re-created with the swapped
// size when the orientation flips the aspect. The device it reports is an
// "iPhone3,1": 320 x 480 points, at scale 2 when the player setting
// targetResolution is 0 or 2. Main thread.

#include <string>

class OrientationController;

// Before the player starts: headless or in a window.
void SetGLViewHeadless(bool headless);
bool IsGLViewHeadless();

// The rendering device's shell services (surface and device creation,
// presenting) and the player loop's present and frame-statistics hooks.
void InstallGLViewServices();

// The size of the surface in pixels and its content scale (0 before creation).
int GetSurfaceWidth();
int GetSurfaceHeight();
float GetContentScale();

// Records the two rendering extensions from the extension test; until then
// both count as unsupported.
void QueryRenderingExtensions();
// The same from an extension string (space-separated names).
void QueryRenderingExtensionsFrom(const std::string& extensions);
bool IsDiscardSupported();
bool IsMultisampleSupported();
// Before the player has finished starting: fallback; afterwards the current
// quality level's anti-aliasing value, clamped to 0..4.
int GetDesiredSampleCount(int fallback);
void SetPlayerInitialised(bool initialised);
// The surface's sample count: 0 without multisampling support, else it
// follows GetDesiredSampleCount at each present.
int GetSurfaceSampleCount();

// Presents the finished frame (capturing a pending screenshot first); does
// nothing while an orientation change renders its frames.
void PresentSurface();
void SetSuppressPresent(bool suppress);
// A pending screenshot of what the bound frame buffer holds now; false when
// one was pending and could not be taken or written.
bool CaptureScreenshotOfSurface();
// The surface's whole frame buffer as it is now into path; false when it
// could not be taken or written.
bool CaptureSurfaceToPath(const std::string& path);
void FinishRendering();
// Gives the surface the view's new size.
void RecreateSurface(int width, int height);

// Prints "OpenGLES error 0x%04X in %s:%i" when GL reports an error.
void CheckGLError(const char* file, int line);

OrientationController& GetOrientationController();
void DestroyGLView();
