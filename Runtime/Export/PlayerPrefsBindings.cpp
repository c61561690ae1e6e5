// The internal calls of KestromEngine.PlayerPrefs: the preference store.
//
// The setters convert key and value with the checked conversion: a string
// the store cannot hold as UTF-8 (a lone surrogate) is refused with false,
// as a refusal of the store is, so the managed setter raises and nothing is
// stored; the plain conversion would have stored "" under a wrong key.

#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Export/ExportUtility.h"

namespace
{

void PlayerPrefs_DeleteKey(MonoString* key)
{
    PlayerPrefs::DeleteKey(MonoStringToCpp(key));
}

MonoBoolean PlayerPrefs_HasKey(MonoString* key)
{
    return PlayerPrefs::HasKey(MonoStringToCpp(key));
}

MonoString* PlayerPrefs_GetString(MonoString* key, MonoString* defaultValue)
{
    return CreateMonoString(PlayerPrefs::GetString(MonoStringToCpp(key), MonoStringToCpp(defaultValue)));
}

float PlayerPrefs_GetFloat(MonoString* key, float defaultValue)
{
    return PlayerPrefs::GetFloat(MonoStringToCpp(key), defaultValue);
}

int PlayerPrefs_GetInt(MonoString* key, int defaultValue)
{
    return PlayerPrefs::GetInt(MonoStringToCpp(key), defaultValue);
}

MonoBoolean PlayerPrefs_TrySetSetString(MonoString* key, MonoString* value)
{
    std::string keyText;
    std::string valueText;
    if (!TryMonoStringToCpp(key, keyText) || !TryMonoStringToCpp(value, valueText))
        return false;
    return PlayerPrefs::SetString(keyText, valueText);
}

MonoBoolean PlayerPrefs_TrySetFloat(MonoString* key, float value)
{
    std::string keyText;
    return TryMonoStringToCpp(key, keyText) && PlayerPrefs::SetFloat(keyText, value);
}

MonoBoolean PlayerPrefs_TrySetInt(MonoString* key, int value)
{
    std::string keyText;
    return TryMonoStringToCpp(key, keyText) && PlayerPrefs::SetInt(keyText, value);
}

} // namespace

void RegisterPlayerPrefsBindings()
{
    static const InternalCall kCalls[] = {
        KESTROM_CALL("PlayerPrefs", "DeleteKey", PlayerPrefs_DeleteKey),
        KESTROM_CALL("PlayerPrefs", "HasKey", PlayerPrefs_HasKey),
        KESTROM_CALL("PlayerPrefs", "GetString", PlayerPrefs_GetString),
        KESTROM_CALL("PlayerPrefs", "GetFloat", PlayerPrefs_GetFloat),
        KESTROM_CALL("PlayerPrefs", "GetInt", PlayerPrefs_GetInt),
        KESTROM_CALL("PlayerPrefs", "TrySetSetString", PlayerPrefs_TrySetSetString),
        KESTROM_CALL("PlayerPrefs", "TrySetFloat", PlayerPrefs_TrySetFloat),
        KESTROM_CALL("PlayerPrefs", "TrySetInt", PlayerPrefs_TrySetInt),
    };
    RegisterInternalCallTable(kCalls);
}
