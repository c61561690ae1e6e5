#pragma once
// Native records that managed objects let go of. A finalizer runs on the
// runtime's finalizer thread, while the main thread may be stepping the very
// record (its counts and links are main-thread state), so a finalizer only
// queues the record here; the main thread releases the queue once a frame
// and at runtime shutdown. Any thread may queue. A record queued while a
// threaded object read runs (ThreadedReads.h: the loading thread writing a
// script's stored curve into the record its field holds) waits until every
// read that began before it was queued has ended, wherever it was let go of.

typedef void DeferredReleaseFunction(void* record);

void DeferRelease(DeferredReleaseFunction* release, void* record);
// A record a script's own object lets go of (its finalizer, or a script
// calling that release itself, by reflection, from any thread), already
// taken from its holder: released now on the main thread when no threaded
// read runs; else queued for the main thread's next pass, since the main
// thread may be reading the very record, or the loading thread writing it.
// Null is ignored.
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
// Main thread: calls each queued release, oldest first, up to the first
// record a threaded read may still write; that one and the records queued
// meanwhile wait for a later call.
void ReleaseDeferredRecords();
