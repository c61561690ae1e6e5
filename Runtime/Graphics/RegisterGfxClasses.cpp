/*
 * Registers the implementations of the abstract Texture and the two concrete kinds, Texture2D and
 * Cubemap, through one template call each.
 */
#include "Runtime/Graphics/RegisterGfxClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

void RegisterGfxClasses()
{
    RegisterClassImplementation<Texture>();
    RegisterClassImplementation<Texture2D>();
    RegisterClassImplementation<Cubemap>();
}
