#include "Runtime/Graphics/RegisterGfxClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/Texture.h"

void RegisterGfxClasses()
{
    RegisterClassImplementation<Texture>();
}
