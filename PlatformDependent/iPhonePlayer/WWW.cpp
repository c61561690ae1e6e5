/*
 * Counts live requests and lets an object wait for one to finish. CallWhenDone allocates a record
 * and hands it to the delayed-call manager, which polls CheckDone; once the request is done,
 * CheckDone runs the callback and cancels its own call. Both that and an early cancel end in
 * EndWait, the one place that frees the record.
 */
#include "PlatformDependent/iPhonePlayer/WWW.h"

#include <atomic>

namespace
{

// Relaxed order is enough, since the number guards no other data.
std::atomic<size_t> s_LiveRequests(0);

struct WhenDone
{
    WWW* www;
    DelayedCall* callback;
    void* userData;
    CleanupUserData* cleanup;
};

// After the scripts, and never in the frame the wait began.
const int kWhenDoneMode = DelayedCallManager::kRunAfterScripts | DelayedCallManager::kNotBeforeNextFrame;

// Waits are filed under their caller's userData, so cancelling one of an
// object's many waits visits only the waits with that userData.
size_t WaitKey(void* userData)
{
    // The key only narrows the search; the match functions below make the final choice.
    return reinterpret_cast<uintptr_t>(userData);
}

// Picks out one wait by its address, so a finished wait does not end others that share its
// userData.
bool IsRecord(void* callUserData, void* record)
{
    return callUserData == record;
}

bool IsWaitWithUserData(void* callUserData, void* userData)
{
    return static_cast<WhenDone*>(callUserData)->userData == userData;
}

void CheckDone(Object* object, void* userData)
{
    WhenDone* record = static_cast<WhenDone*>(userData);
    if (!record->www->IsDone())
        return;
    record->callback(object, record->userData);
    // The cancel comes after the callback because it leads to EndWait, which deletes the record;
    // nothing may use the record after this.
    GetDelayedCallManager().CancelCallDelayedWithKey(PPtr<Object>(object), &CheckDone, WaitKey(record->userData),
                                                     &IsRecord, record);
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

WWW::WWW(bool cached, int version) : m_Cached(cached), m_Version(version)
{
    s_LiveRequests.fetch_add(1, std::memory_order_relaxed);
}

WWW::~WWW()
{
    s_LiveRequests.fetch_sub(1, std::memory_order_relaxed);
}

size_t WWW::GetLiveCount()
{
    return s_LiveRequests.load(std::memory_order_relaxed);
}

void CallWhenDone(WWW* www, DelayedCall* callback, Object* object, void* userData, CleanupUserData* cleanup)
{
    // A request from Create starts at count 0, so this reference keeps it alive until EndWait
    // releases it.
    www->Retain();
    WhenDone* record = new WhenDone{www, callback, userData, cleanup};
    GetDelayedCallManager().CallDelayed(&CheckDone, PPtr<Object>(object), 0.0f, record, -1.0f, &EndWait,
                                        kWhenDoneMode, WaitKey(userData));
}

void CancelCallWhenDone(Object* object, void* userData)
{
    GetDelayedCallManager().CancelCallDelayedWithKey(PPtr<Object>(object), &CheckDone, WaitKey(userData),
                                                     &IsWaitWithUserData, userData);
}
