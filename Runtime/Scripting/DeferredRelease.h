#pragma once
// Native records that managed finalizers let go of. A finalizer runs on the
// runtime's finalizer thread, while the main thread may be stepping the very
// record (its counts and links are main-thread state), so a finalizer only
// queues the record here; the main thread releases the queue once a frame
// and at runtime shutdown. Any thread may queue.

typedef void DeferredReleaseFunction(void* record);

void DeferRelease(DeferredReleaseFunction* release, void* record);
// Main thread: calls each queued release, oldest first; records queued
// meanwhile wait for the next call.
void ReleaseDeferredRecords();
