#pragma once
// The engine's classes registered with the texture classes bound, once per
// process: what the texture tests and benchmarks need before they make
// textures. No test framework, so benchmarks take it too.

void RegisterTextureClassesOnce();
