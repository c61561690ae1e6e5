/*
 * Registers the implementations of eight serializable classes through one template call per class;
 * adding a class here takes its header, since the template is instantiated with the type, and a
 * line in the function.
 */
#include "Runtime/Misc/RegisterPersistClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ScriptMapper.h"
#include "Runtime/Serialize/TextAsset.h"

void RegisterPersistClasses()
{
    RegisterClassImplementation<TextAsset>();
    RegisterClassImplementation<ScriptMapper>();
    RegisterClassImplementation<ResourceManager>();
    RegisterClassImplementation<AssetBundle>();
    RegisterClassImplementation<PlayerSettings>();
    RegisterClassImplementation<QualitySettings>();
    RegisterClassImplementation<BuildSettings>();
    RegisterClassImplementation<PreloadData>();
}
