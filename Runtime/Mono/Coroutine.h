#pragma once
// Coroutine: the native record of a running script coroutine. A script
// component steps the managed enumerator once per resumption (MoveNext, then
// Current), and Current says when to resume: the next frame, after seconds,
// at the next fixed step, at the end of the frame, when another coroutine
// finishes or when an asynchronous operation completes. Resumptions are
// delayed calls keyed by the owning behaviour, so a destroyed behaviour drops
// its coroutines with its calls.
//
// A record lives by reference count: the creator during the start, every
// queued continuation, a wait on another coroutine, a wait registered with an
// asynchronous operation or a web request and a running step each hold one. At count 0 it is
// done; it is deleted then, or later by the managed Coroutine handle's
// finalizer when one refers to it. Main thread only, except
// ReleaseCoroutineFromFinalizer.

#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/LinkedList.h"

class AsyncOperation;
class WWW;
class MonoBehaviour;
class Object;

class Coroutine
{
public:
    typedef MonoBoolean (*MoveNextThunk)(MonoObject* enumerator, MonoObject** exception);
    typedef MonoObject* (*CurrentThunk)(MonoObject* enumerator, MonoObject** exception);

    // Count 1 (the creator's), linked into the behaviour's list.
    Coroutine(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startMethod, MonoMethod* moveNext,
              MonoMethod* current);
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;

    // One step: MoveNext, then Current decides the resumption.
    static void Run(Coroutine* coroutine);
    // The delayed-call callback: a step when object is still the owner.
    static void ContinueCoroutine(Object* object, void* coroutine);
    // Drops one reference; the delayed calls' cleanup.
    static void Release(void* coroutine);
    // The managed handle was finalized (on the main thread, through the deferred-release queue).
    static void CleanupCoroutine(void* coroutine);
    // At the runtime's shutdown: finished records whose handles were never
    // finalized go now.
    static void FreeRecordsNoFinalizerWillRelease();

    int GetReferenceCount() const { return m_RefCount; }
    bool IsDone() const { return m_Done; }
    MonoBehaviour* GetBehaviour() const { return m_Behaviour; }
    MonoMethod* GetStartMethod() const { return m_StartMethod; }
    size_t GetStartNameKey() const { return m_StartNameKey; }
    // A managed Coroutine handle points at the record.
    void SetReferencedByManaged() { m_ReferencedByManaged = true; }

    // The owner stops all its coroutines: the record leaves its list and
    // forgets its owner, and gives up a wait on a coroutine or operation.
    void DetachFromBehaviour();

    // Records that exist now (tests: none may leak).
    static size_t GetLiveCount();
    // Of those, the finished ones only a managed handle still holds (main
    // thread). The collector is conservative and may keep such a handle to
    // the process's end, when the runtime's shutdown frees the record.
    static size_t GetAwaitingFinalizerCount();

    ListNode<Coroutine> m_Node;

private:
    ~Coroutine();

    // Current's value chooses the resumption; each takes one reference.
    static void ScheduleResumption(Coroutine* coroutine, MonoObject* current);
    static void QueueContinuation(Coroutine* coroutine, float delay, int mode);
    static void WaitForCoroutine(Coroutine* coroutine, Coroutine* target);
    static void WaitForOperation(Coroutine* coroutine, AsyncOperation* operation);
    static void WaitForWWW(Coroutine* coroutine, WWW* www);
    static void ContinueAfterWWW(Object* object, void* coroutine);
    // The operation's completion: the link to it ends, then a step.
    static void ContinueAfterOperation(Object* object, void* coroutine);
    static void Finish(Coroutine* coroutine);
    bool CallMoveNext(MonoObject** exception);
    MonoObject* CallCurrent(MonoObject** exception);
    int OwnerInstanceID() const;
    // Takes the continuation off the operation when it is still ours; no cleanup runs.
    void ForgetOperation();

    MonoObject* m_Enumerator;
    uint32_t m_EnumeratorHandle;
    MonoMethod* m_StartMethod;
    // The waits' match key: StopCoroutine(name) visits only the waits of coroutines started by that name.
    size_t m_StartNameKey;
    MonoMethod* m_MoveNext;
    MonoMethod* m_Current;
    MoveNextThunk m_MoveNextThunk;
    CurrentThunk m_CurrentThunk;
    MonoBehaviour* m_Behaviour;
    int m_RefCount;
    bool m_ReferencedByManaged;
    bool m_Done;
    Coroutine* m_Waiter;
    Coroutine* m_WaitingFor;
    AsyncOperation* m_WaitingOperation;
    bool m_WaitingForWWW;
};

typedef List<Coroutine> CoroutineList;

// The managed Coroutine handle's finalizer, on the runtime's finalizer
// thread: queues the record for CleanupCoroutine on the main thread.
void ReleaseCoroutineFromFinalizer(Coroutine* coroutine);
// A new managed Coroutine handle pointing at the record (marked referenced).
MonoObject* CreateManagedCoroutine(Coroutine* coroutine);
