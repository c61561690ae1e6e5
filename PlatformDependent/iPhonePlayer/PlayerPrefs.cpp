#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The store refuses text it cannot keep; on the device the same text became a
// null string that the store either crashed on or silently dropped.
bool ReportRefusedWrite(bool stored)
{
    if (!stored)
        ErrorString("PlayerPrefs: the preference was not stored because its key or value is not valid UTF-8 "
                    "text.");
    return stored;
}

bool FindValue(const std::string& key, UserDefaultsValueKind kind, UserDefaultsValue& outValue)
{
    return GetStandardUserDefaults().GetValue(key, outValue) && outValue.kind == kind;
}
} // namespace

bool PlayerPrefs::SetInt(const std::string& key, int value)
{
    return ReportRefusedWrite(GetStandardUserDefaults().SetInt(key, value));
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return ReportRefusedWrite(GetStandardUserDefaults().SetFloat(key, value));
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return ReportRefusedWrite(GetStandardUserDefaults().SetString(key, value));
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue)
{
    UserDefaultsValue value;
    return FindValue(key, kUserDefaultsInt, value) ? value.intValue : defaultValue;
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue)
{
    UserDefaultsValue value;
    return FindValue(key, kUserDefaultsFloat, value) ? value.floatValue : defaultValue;
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue)
{
    UserDefaultsValue value;
    return FindValue(key, kUserDefaultsString, value) ? value.stringValue : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key)
{
    return GetStandardUserDefaults().HasKey(key);
}

void PlayerPrefs::DeleteKey(const std::string& key)
{
    GetStandardUserDefaults().RemoveKey(key);
}

void SavePlayerPrefs()
{
    GetStandardUserDefaults().Save();
}
