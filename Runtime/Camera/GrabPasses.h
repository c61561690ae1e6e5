#pragma once
// Grab passes: a shader pass that copies what the current camera has drawn so
// far into a temporary render texture and publishes it as a global texture
// ("_GrabTexture", or the pass's own name), projected onto the screen
// position of each vertex. An unnamed grab copies every time; passes sharing
// a name copy once per camera. The textures go back to the pool after each
// camera (CleanupAfterRenderLoop). Main thread only.

// The shader passes' hook; -1: the unnamed grab.
void GrabPassIntoTexture(int grabTextureProperty);
// Returns every grab texture to the pool.
void ReleaseGrabTextures();
