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
// Main thread: calls each queued release, oldest first; records queued
// meanwhile wait for the next call.
void ReleaseDeferredRecords();
