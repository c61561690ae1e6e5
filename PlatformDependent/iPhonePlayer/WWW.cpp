#include "PlatformDependent/iPhonePlayer/WWW.h"

namespace
{

struct WhenDone
{
    WWW* www;
    DelayedCall* callback;
    void* userData;
    CleanupUserData* cleanup;
};

// After the scripts, and never in the frame the wait began.
const int kWhenDoneMode = DelayedCallManager::kRunAfterScripts | DelayedCallManager::kNotBeforeNextFrame;

bool IsRecord(void* callUserData, void* record)
{
    return callUserData == record;
}

void CheckDone(Object* object, void* userData)
{
    WhenDone* record = static_cast<WhenDone*>(userData);
    if (!record->www->IsDone())
        return;
    record->callback(object, record->userData);
    GetDelayedCallManager().CancelCallDelayed(PPtr<Object>(object), &CheckDone, &IsRecord, record);
}

void EndWait(void* userData)
{
    WhenDone* record = static_cast<WhenDone*>(userData);
    record->www->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->userData);
    delete record;
}

} // namespace

void CallWhenDone(WWW* www, DelayedCall* callback, Object* object, void* userData, CleanupUserData* cleanup)
{
    www->Retain();
    WhenDone* record = new WhenDone{www, callback, userData, cleanup};
    GetDelayedCallManager().CallDelayed(&CheckDone, PPtr<Object>(object), 0.0f, record, -1.0f, &EndWait,
                                        kWhenDoneMode);
}
