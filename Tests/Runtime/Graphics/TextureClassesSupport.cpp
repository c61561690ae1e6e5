/*
 * Binds the graphics classes, registers all classes and builds the registry, in that order, on the
 * first call only.
 */
#include "Tests/Runtime/Graphics/TextureClassesSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/RegisterGfxClasses.h"

void RegisterTextureClassesOnce()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterGfxClasses();
    RegisterAllClasses();
    BuildClassRegistry();
}
