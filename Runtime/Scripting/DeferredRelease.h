#pragma once
// Native records that managed objects let go of. A finalizer runs on the
// runtime's finalizer thread, while the main thread may be stepping the very
// record (its counts and links are main-thread state), so a finalizer only
// queues the record here; the main thread releases the queue once a frame
// and at runtime shutdown. Any thread may queue. No read on the loading
// thread writes a holder's record (what it reads for one is put there on the
// main thread, LoadFollowUps.h), so a read that never ends, a script's
// constructor there waiting for good, holds no record let go of.

typedef void DeferredReleaseFunction(void* record);

void DeferRelease(DeferredReleaseFunction* release, void* record);
// A record a script's own object lets go of (its finalizer, or a script
// calling that release itself, by reflection, from any thread), already
// taken from its holder: released now on the main thread; else queued for
// the main thread's next pass, since the main thread may be reading the very
// record. Null is ignored.
void ReleaseOnMainThread(DeferredReleaseFunction* release, void* record);
// A managed holder's record slot, which the any-thread making and release
// entries may reach from two threads at once: each record is taken by one
// caller only, so it is released once.
template <class T>
T* TakeRecord(T*& slot, T* replacement = nullptr)
{
    return __atomic_exchange_n(&slot, replacement, __ATOMIC_ACQ_REL);
}
// The record a slot holds now, read beside another thread's take or put.
template <class T>
T* LoadRecord(T* const& slot)
{
    return __atomic_load_n(&slot, __ATOMIC_ACQUIRE);
}
// Puts the record in an empty slot; false (the record not taken) when the
// slot holds one already.
template <class T>
bool PublishRecordIfEmpty(T*& slot, T* record)
{
    T* empty = nullptr;
    return __atomic_compare_exchange_n(&slot, &empty, record, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
// Main thread: calls each queued release, oldest first.
void ReleaseDeferredRecords();
