#include "Runtime/GUI/RegisterGUIClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"

void RegisterGUIClasses()
{
    RegisterClassImplementation<Font>();
}

void InstallGUIPlayerHooks()
{
    GetPlayerLoopSeams().text.collectUnusedTextMeshes = &TextMeshGenerator2::GarbageCollect;
    GetPlayerSeams().rendering.flushTextMeshes = &TextMeshGenerator2::Flush;
}
