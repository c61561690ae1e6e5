// The internal call of KestromEngine.TextAsset: its text.

#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Serialize/TextAsset.h"

namespace
{

// With no asset behind the wrapper the script gets a null string, not an empty one, so the two
// cases stay apart for the caller.
MonoString* TextAsset_get_text(MonoObject* self)
{
    TextAsset* asset = ScriptingSelf<TextAsset>(self);
    return asset != nullptr ? CreateMonoString(asset->GetScriptText()) : nullptr;
}

} // namespace

void RegisterTextAssetBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("TextAsset", "get_text", TextAsset_get_text),
    };
    RegisterInternalCallTable(kCalls);
}
