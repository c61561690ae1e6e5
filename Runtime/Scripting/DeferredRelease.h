#pragma once
// Native records that managed finalizers let go of. A finalizer runs on the
// runtime's finalizer thread, while the main thread may be stepping the very
// record (its counts and links are main-thread state), so a finalizer only
// queues the record here; the main thread releases the queue once a frame
// and at runtime shutdown. Any thread may queue.

typedef void DeferredReleaseFunction(void* record);

void DeferRelease(DeferredReleaseFunction* release, void* record);
// A record a script's own object lets go of (its finalizer, or a script
// calling that release itself, by reflection, from any thread): released now
// on the main thread, queued for the main thread's next pass on any other,
// where the main thread may be reading the very record. Null is ignored.
void ReleaseOnMainThread(DeferredReleaseFunction* release, void* record);
// A managed holder's record slot, which the any-thread making and release
// entries may reach from two threads at once: each record is taken by one
// caller only, so it is released once.
template <class T>
T* TakeRecord(T*& slot, T* replacement = nullptr)
{
    return __atomic_exchange_n(&slot, replacement, __ATOMIC_ACQ_REL);
}
// Puts the record in an empty slot; false (the record not taken) when the
// slot holds one already.
template <class T>
bool PublishRecordIfEmpty(T*& slot, T* record)
{
    T* empty = nullptr;
    return __atomic_compare_exchange_n(&slot, &empty, record, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
// Main thread: calls each queued release, oldest first; records queued
// meanwhile wait for the next call.
void ReleaseDeferredRecords();
