#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/UserDefaults/UserDefaultsStore.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>

namespace
{
// Set by every write and deletion (from any thread), cleared by the
// frame-end save that took it.
std::atomic<bool> s_ChangedSinceSave(false);
// Main thread: the frame-end save's failure was reported and no save has
// succeeded since.
bool s_SaveFailureReported = false;

bool MarkChanged(bool stored)
{
    if (stored)
        s_ChangedSinceSave.store(true, std::memory_order_relaxed);
    return stored;
}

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
    return MarkChanged(ReportRefusedWrite(GetStandardUserDefaults().SetInt(key, value)));
}

bool PlayerPrefs::SetFloat(const std::string& key, float value)
{
    return MarkChanged(ReportRefusedWrite(GetStandardUserDefaults().SetFloat(key, value)));
}

bool PlayerPrefs::SetString(const std::string& key, const std::string& value)
{
    return MarkChanged(ReportRefusedWrite(GetStandardUserDefaults().SetString(key, value)));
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
    MarkChanged(true);
}

void SavePlayerPrefs()
{
    GetStandardUserDefaults().Save();
}

namespace
{
void ReportFrameEndSaveFailure(const std::string& error)
{
    if (s_SaveFailureReported)
        return;
    s_SaveFailureReported = true;
    ErrorString(error.empty() ? std::string("Failed to save the user-defaults store; the changes stay pending.")
                              : error + " The changes stay pending.");
}
} // namespace

void SaveChangedPlayerPrefs()
{
    UserDefaultsStore& store = GetStandardUserDefaults();
    std::string error;
    switch (store.TakeBackgroundOutcome(error))
    {
    case UserDefaultsStore::BackgroundOutcome::kSaved:
        s_SaveFailureReported = false;
        break;
    case UserDefaultsStore::BackgroundOutcome::kFailed:
        // The store keeps the changes pending; this frame hands them on again.
        s_ChangedSinceSave.store(true, std::memory_order_relaxed);
        ReportFrameEndSaveFailure(error);
        break;
    case UserDefaultsStore::BackgroundOutcome::kNone:
        break;
    }
    if (!s_ChangedSinceSave.load(std::memory_order_relaxed))
        return;
    // Cleared before the hand-over: a change made while it runs waits for the next frame.
    s_ChangedSinceSave.store(false, std::memory_order_relaxed);
    if (store.SaveInBackground(error))
        return;
    s_ChangedSinceSave.store(true, std::memory_order_relaxed);
    ReportFrameEndSaveFailure(error);
}
