#pragma once
// The meshes' collision hooks over the physics kit's cooking and cooked
// meshes. Installed at physics start-up; they stay installed after physics
// clean-up, since meshes alive then still release their kit meshes through
// them (kit meshes need no SDK).

void InstallMeshCookingHooks();
