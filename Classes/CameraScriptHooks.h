#pragma once
// The program's glue between the cameras and the script host and shell, which
// link apart: script render callbacks (OnRenderObject, OnRenderImage), the
// Camera and Light internal calls, the window rectangle and the camera clock.

void InstallCameraProgramHooks();
