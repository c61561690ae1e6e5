#pragma once
// Binds the classes of shaders and materials (subsystem 9) to the start-up
// class list: the shader asset (48) and the material (21). The GPU program
// text asset stays unbound, so no data can make one. Called at start-up
// before the class registry is built, and by the data tool.
void RegisterShaderClasses();

// Fills the player's shader hooks: at start-up the ShaderKit tables and the
// device's texture stage services, then the default shader; after an unload
// every material drops its runtime sheet; at shutdown the shader cleanup.
void InstallShaderPlayerHooks();
