#include "Runtime/Misc/RegisterPersistClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TextAsset.h"

void RegisterPersistClasses()
{
    RegisterClassImplementation<TextAsset>();
    RegisterClassImplementation<ScriptMapper>();
    RegisterClassImplementation<ResourceManager>();
    RegisterClassImplementation<AssetBundle>();
}
