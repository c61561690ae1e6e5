/*
 * Steps script enumerators on the main thread and arranges when each one resumes. A start creates
 * a record holding one reference and runs its first step; each step calls MoveNext, then Current,
 * and the yielded object picks a delayed call, a wait on another coroutine, an operation callback
 * or a web request. That wait takes its own reference and later leads back into a step, so a
 * record with nothing left to wait for falls to count zero and is taken apart in Release. A
 * managed handle can outlive that moment, in which case the record stays allocated until the
 * finalizer's deferred cleanup or the runtime's shutdown. Stopping works from the owner's side, by
 * cancelling its delayed calls and detaching the records still in its list.
 */
#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/WWW.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// The next frame's update passes: never in the frame the call was queued.
const int kNextFrameUpdate = DelayedCallManager::kRunAfterScripts | DelayedCallManager::kNotBeforeNextFrame;

// Changed only by the constructor and destructor. Relaxed order is enough because no other data is
// published through this count.
std::atomic<size_t> s_LiveCoroutines{0};

// Finished records that wait for their managed handle's finalizer (main
// thread only). The collector is conservative: a handle it still believes
// reachable when the runtime goes down is never finalized, so the runtime's
// shutdown frees what is left here. Never destroyed: while the runtime runs,
// the records stay owned through to the process's end.
std::unordered_set<Coroutine*>& AwaitingFinalizer()
{
    static std::unordered_set<Coroutine*>* const s_Awaiting = new std::unordered_set<Coroutine*>;
    return *s_Awaiting;
}

// Null while there is no MonoManager, so each caller tests the result before using a class from
// it.
const CommonScriptingClasses* CommonClasses()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// One thunk per enumerator method, made when the first coroutine of the
// enumerator class starts; the runtime compiles a wrapper for each.
void* ThunkFor(MonoMethod* method)
{
    // No lock guards this map, so it relies on coroutines being created on the main thread.
    // Entries stay for good, and a null thunk is remembered too; the call then goes through
    // mono_runtime_invoke.
    static std::unordered_map<MonoMethod*, void*> s_Thunks;
    auto found = s_Thunks.find(method);
    if (found != s_Thunks.end())
        return found->second;
    void* thunk = mono_method_get_unmanaged_thunk(method);
    s_Thunks.emplace(method, thunk);
    return thunk;
}

// The engine's guarded step in place of the enumerator's own method, for
// enumerators it can call as such (see ScriptSteps): a thunk straight to the
// script's method would let an abort of the main thread end the player.
MonoMethod* GuardedStep(MonoMethod* own, MonoMethod* CommonScriptingClasses::*guarded, MonoObject* enumerator)
{
    // CreateCoroutine finds the methods by name, so an object may have MoveNext and get_Current
    // without implementing IEnumerator. The guarded methods cannot step such an object, and it
    // keeps its own.
    const CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr || common->*guarded == nullptr || common->iEnumerator == nullptr ||
        !mono_class_is_assignable_from(common->iEnumerator, mono_object_get_class(enumerator)))
        return own;
    return common->*guarded;
}

void LogAgainst(int mode, const std::string& message, int instanceID)
{
    LogAssertMessageString(message, 0, __FILE__, __LINE__, mode, instanceID);
}

} // namespace

// ---- Record -----------------------------------------------------------------------------------

Coroutine::Coroutine(MonoBehaviour& behaviour, MonoObject* enumerator, MonoMethod* startMethod, MonoMethod* moveNext,
                     MonoMethod* current)
    : m_Node(this), m_Enumerator(enumerator), m_EnumeratorHandle(mono_gchandle_new(enumerator, true)),
      m_StartMethod(startMethod),
      m_StartNameKey(startMethod != nullptr ? DelayedCallKeyOfName(mono_method_get_name(startMethod)) : 0),
      m_MoveNext(moveNext), m_Current(current),
      m_MoveNextThunk(reinterpret_cast<MoveNextThunk>(
          ThunkFor(GuardedStep(moveNext, &CommonScriptingClasses::guardedMoveNext, enumerator)))),
      m_CurrentThunk(reinterpret_cast<CurrentThunk>(
          ThunkFor(GuardedStep(current, &CommonScriptingClasses::guardedCurrent, enumerator)))), m_Behaviour(&behaviour), m_RefCount(1),
      m_ReferencedByManaged(false), m_Done(false), m_Waiter(nullptr), m_WaitingFor(nullptr),
      m_WaitingOperation(nullptr), m_WaitingForWWW(false)
{
    // The behaviour's list does not count as a reference; it only lets StopAllCoroutines find the
    // record. The enumerator's handle is pinned because m_Enumerator is a raw pointer in native
    // memory, which the collector would not update if it moved the object.
    behaviour.GetActiveCoroutines().push_back(m_Node);
    s_LiveCoroutines.fetch_add(1, std::memory_order_relaxed);
}

// Private, so a record ends only through Release, CleanupCoroutine or the shutdown sweep. The list
// node and the enumerator's handle were already dealt with in Release.
Coroutine::~Coroutine()
{
    s_LiveCoroutines.fetch_sub(1, std::memory_order_relaxed);
}

size_t Coroutine::GetLiveCount()
{
    return s_LiveCoroutines.load(std::memory_order_relaxed);
}

size_t Coroutine::GetAwaitingFinalizerCount()
{
    return AwaitingFinalizer().size();
}

// Zero once the record is detached, so a message logged after that names no object.
int Coroutine::OwnerInstanceID() const
{
    return m_Behaviour != nullptr ? m_Behaviour->GetInstanceID() : 0;
}

bool Coroutine::CallMoveNext(MonoObject** exception)
{
    // The thunk returns a plain MonoBoolean, while mono_runtime_invoke returns a boxed one that
    // has to be unpacked. With an exception set the result means nothing, and Run looks at the
    // exception first.
    if (m_MoveNextThunk != nullptr)
        return m_MoveNextThunk(m_Enumerator, exception) != 0;
    MonoObject* result = mono_runtime_invoke(m_MoveNext, m_Enumerator, nullptr, exception);
    return *exception == nullptr && IsBoxedTrue(result);
}

MonoObject* Coroutine::CallCurrent(MonoObject** exception)
{
    if (m_CurrentThunk != nullptr)
        return m_CurrentThunk(m_Enumerator, exception);
    return mono_runtime_invoke(m_Current, m_Enumerator, nullptr, exception);
}

// ---- Stepping ---------------------------------------------------------------------------------

void Coroutine::Run(Coroutine* coroutine)
{
    // A step that starts a coroutine runs that one's first step inside it:
    // refused near the end of the stack, the coroutine is dropped.
    // Held from before the guard: the log callback it may run can stop the coroutine.
    ++coroutine->m_RefCount;
    // A refused step queues nothing. Dropping the step's reference then leaves the record to
    // whoever else still holds one, such as the creator during a start.
    if (!MayCallScript("MoveNext", coroutine->OwnerInstanceID()))
    {
        Release(coroutine);
        return;
    }
    MonoObject* exception = nullptr;
    bool more;
    {
        // The inner block ends the guard before the count is read and before any reference is
        // dropped.
        GuardedScriptCall guarded("MoveNext");
        more = coroutine->CallMoveNext(&exception);
    }
    // Read before Release, which may delete the record. Say a queued continuation holds 1 and the
    // step makes it 2: if the script stops the coroutine inside MoveNext, the continuation's
    // reference goes and 1 is left, the step's own, so the record must not be touched again.
    int countDuringStep = coroutine->m_RefCount;
    Release(coroutine);
    // Only the step held it: it was stopped inside MoveNext and is gone now.
    if (countDuringStep == 1)
        return;
    // An exception ends the coroutine: nothing is queued, and Finish is not called, so a waiter is
    // not stepped. Release drops that waiter when this record's count reaches zero.
    if (exception != nullptr)
    {
        LogManagedException(exception, coroutine->OwnerInstanceID(), "");
        return;
    }
    if (!more)
    {
        Finish(coroutine);
        return;
    }
    // The owner was detached during MoveNext, but another reference keeps the record. With no
    // owner there is nothing to key a resumption to, so Current is not asked.
    if (coroutine->m_Behaviour == nullptr)
        return;
    MonoObject* current = coroutine->CallCurrent(&exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, coroutine->OwnerInstanceID(), "");
        return;
    }
    ScheduleResumption(coroutine, current);
}

// The one waiter steps on at once, in this step's chain.
void Coroutine::Finish(Coroutine* coroutine)
{
    Coroutine* waiter = coroutine->m_Waiter;
    if (waiter == nullptr)
        return;
    // Both ends of the link are cleared before the waiter runs, because its step may start a new
    // wait and set these fields again. The reference taken in WaitForCoroutine is dropped only
    // after that step, which keeps the waiter alive through it.
    waiter->m_WaitingFor = nullptr;
    coroutine->m_Waiter = nullptr;
    if (waiter->m_Behaviour != nullptr)
        Run(waiter);
    Release(waiter);
}

namespace
{

// The record a yielded holder of that class holds now; null for another class.
void* HeldRecord(MonoObject* holder, MonoClass* klass, MonoClass* holderClass)
{
    // An emptied holder gives null just as a foreign class does, so ScheduleResumption falls
    // through its remaining tests and ends with a resumption in the next frame.
    return IsSameOrSubclass(klass, holderClass) ? __atomic_load_n(&NativeRecordOfHolder(holder), __ATOMIC_ACQUIRE)
                                                : nullptr;
}

} // namespace

void Coroutine::ScheduleResumption(Coroutine* coroutine, MonoObject* current)
{
    // The choice goes by the yielded object's class, subclasses included. A null yield, or one
    // made while the common classes are unavailable, waits for the next frame.
    const CommonScriptingClasses* common = CommonClasses();
    MonoClass* klass = current != nullptr ? mono_object_get_class(current) : nullptr;
    if (klass == nullptr || common == nullptr)
    {
        QueueContinuation(coroutine, 0.0f, kNextFrameUpdate);
    }
    else if (IsSameOrSubclass(klass, common->waitForSeconds))
    {
        // The delay is read straight from the object's memory as its first field. Since the mode
        // also excludes the current frame, a wait of 0 seconds still resumes no earlier than the
        // next one.
        float seconds = FirstFieldOf<float>(current);
        QueueContinuation(coroutine, seconds, kNextFrameUpdate);
    }
    else if (IsSameOrSubclass(klass, common->waitForFixedUpdate))
    {
        QueueContinuation(coroutine, 0.0f, DelayedCallManager::kRunFixedStep);
    }
    else if (IsSameOrSubclass(klass, common->waitForEndOfFrame))
    {
        QueueContinuation(coroutine, 0.0f, DelayedCallManager::kRunEndOfFrame);
    }
    // A holder's record is read once: another thread may take it (a script's
    // reflection call of its release) between two reads; what it takes is
    // released on this thread only, after this call.
    else if (void* record = HeldRecord(current, klass, common->coroutine))
    {
        WaitForCoroutine(coroutine, static_cast<Coroutine*>(record));
    }
    else if (void* record = HeldRecord(current, klass, common->asyncOperation))
    {
        WaitForOperation(coroutine, static_cast<AsyncOperation*>(record));
    }
    else if (void* record = HeldRecord(current, klass, common->www))
    {
        WaitForWWW(coroutine, static_cast<WWW*>(record));
    }
    else
    {
        // Reached by any other object, such as a boxed number, and by a coroutine, operation or
        // web request handle whose record is gone.
        QueueContinuation(coroutine, 0.0f, kNextFrameUpdate);
    }
}

void Coroutine::QueueContinuation(Coroutine* coroutine, float delay, int mode)
{
    // Without a manager nothing is queued and no reference is taken, so the coroutine ends when
    // its remaining references go.
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr)
        return;
    // This reference belongs to the queued call, which gives it back through its cleanup, Release.
    // The name key is 0 for a coroutine started from an enumerator rather than from a method.
    ++coroutine->m_RefCount;
    calls->CallDelayed(&Coroutine::ContinueCoroutine, PPtr<Object>(coroutine->m_Behaviour), delay, coroutine, 0.0f,
                       &Coroutine::Release, mode, coroutine->m_StartNameKey);
}

void Coroutine::WaitForCoroutine(Coroutine* coroutine, Coroutine* target)
{
    // A finished target will never call Finish again, so registering here would wait for ever. The
    // coroutine steps on at once instead, inside the current call.
    if (target->m_Done)
    {
        ContinueCoroutine(coroutine->m_Behaviour, coroutine);
        return;
    }
    // A record has room for a single waiter. The second one gets an error and no resumption, so it
    // ends once its other references are gone.
    if (target->m_Waiter != nullptr)
    {
        LogAgainst(kLogModeError,
                   "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait "
                   "for another coroutine!",
                   coroutine->OwnerInstanceID());
        return;
    }
    // The two pointers always change as a pair, so that neither record can reach the other after
    // it is freed. The wait's reference is given back by Finish, by the target's Release or by
    // DetachFromBehaviour, whichever comes first.
    target->m_Waiter = coroutine;
    coroutine->m_WaitingFor = target;
    ++coroutine->m_RefCount;
}

void Coroutine::WaitForOperation(Coroutine* coroutine, AsyncOperation* operation)
{
    if (operation->IsDone())
    {
        QueueContinuation(coroutine, 0.0f, kNextFrameUpdate);
        return;
    }
    // The operation holds one callback, and replacing it would strand the coroutine that
    // registered first. Unlike a second waiter on a coroutine, this one is not dropped: it goes on
    // in the next frame without waiting for the operation.
    if (operation->HasCompletionCallback())
    {
        LogAgainst(kLogModeError,
                   "This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                   "operation can only be yielded once.",
                   coroutine->OwnerInstanceID());
        QueueContinuation(coroutine, 0.0f, kNextFrameUpdate);
        return;
    }
    // Two references cross here. The callback holds the record until its cleanup, and the record
    // retains the operation so that m_WaitingOperation stays valid until ContinueAfterOperation or
    // ForgetOperation clears it.
    ++coroutine->m_RefCount;
    operation->SetCompletionCallback(&Coroutine::ContinueAfterOperation, coroutine->m_Behaviour, coroutine,
                                     &Coroutine::Release);
    operation->Retain();
    coroutine->m_WaitingOperation = operation;
}

void Coroutine::ContinueAfterOperation(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The link is cleared before stepping because the step may yield another operation, and
    // WaitForOperation would then store the new one in this same field.
    if (AsyncOperation* operation = coroutine->m_WaitingOperation)
    {
        coroutine->m_WaitingOperation = nullptr;
        operation->Release();
    }
    ContinueCoroutine(object, coroutine);
}

// The wait holds a reference on the record until the request is done or the owner goes.
void Coroutine::WaitForWWW(Coroutine* coroutine, WWW* www)
{
    ++coroutine->m_RefCount;
    // Set before CallWhenDone, so that a callback run from inside that call would still find the
    // flag and clear it.
    coroutine->m_WaitingForWWW = true;
    CallWhenDone(www, &Coroutine::ContinueAfterWWW, coroutine->m_Behaviour, coroutine, &Coroutine::Release);
}

void Coroutine::ContinueAfterWWW(Object* object, void* userData)
{
    // Cleared before the step, which may yield another request and set it again.
    static_cast<Coroutine*>(userData)->m_WaitingForWWW = false;
    ContinueCoroutine(object, userData);
}

void Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A detached record has a null owner, so comparing alone would let a null object match it; the
    // separate null test refuses that case too.
    if (object == nullptr || object != coroutine->m_Behaviour)
    {
        LogAgainst(kLogModeError, "Coroutine continue failure", 0);
        return;
    }
    Run(coroutine);
}

// ---- References -------------------------------------------------------------------------------

void Coroutine::ForgetOperation()
{
    // The callback is removed while the record's own reference still keeps the operation alive;
    // only then is that reference dropped.
    if (m_WaitingOperation == nullptr)
        return;
    m_WaitingOperation->RemoveCompletionCallback(this);
    m_WaitingOperation->Release();
    m_WaitingOperation = nullptr;
}

void Coroutine::Release(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    if (--coroutine->m_RefCount > 0)
        return;
    // From here the count is zero. The flag matters when a managed handle keeps the record,
    // because a later yield on that handle then sees a finished coroutine.
    coroutine->m_Done = true;
    // A waiter still linked here was not resumed by Finish, for example because this coroutine
    // threw or was stopped. It is dropped, not stepped: if A waits for B and the wait is A's only
    // reference, B's end takes A from 1 to 0 as well, and so on up the chain. The links are cut
    // first so the nested Release does not write back into this record.
    if (Coroutine* waiter = coroutine->m_Waiter)
    {
        coroutine->m_Waiter = nullptr;
        waiter->m_WaitingFor = nullptr;
        Release(waiter);
    }
    // The opposite direction: this record was itself waiting. Its target must forget it, or the
    // target's Finish would run a record that no longer exists.
    if (Coroutine* target = coroutine->m_WaitingFor)
    {
        target->m_Waiter = nullptr;
        coroutine->m_WaitingFor = nullptr;
    }
    coroutine->m_Node.RemoveFromList();
    coroutine->ForgetOperation();
    // The enumerator is let go now even if the record stays for its finalizer, so a handle kept by
    // a script does not keep the enumerator's objects alive. Zeroing both fields marks it as gone.
    if (coroutine->m_EnumeratorHandle != 0)
    {
        // Owners destroyed after the runtime went down have no handles left to free.
        if (IsMonoInitialized())
            mono_gchandle_free(coroutine->m_EnumeratorHandle);
        coroutine->m_EnumeratorHandle = 0;
        coroutine->m_Enumerator = nullptr;
    }
    // Once the runtime is down no finalizer will ever release it.
    if (!coroutine->m_ReferencedByManaged || !IsMonoInitialized())
        delete coroutine;
    else
        AwaitingFinalizer().insert(coroutine);
}

void Coroutine::CleanupCoroutine(void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // A record no longer marked as referenced is left to its reference count.
    if (!coroutine->m_ReferencedByManaged)
        return;
    // The handle died before the coroutine did, as when a script ignores what StartCoroutine
    // returned. Clearing the mark is enough: the last Release will then delete the record itself.
    if (coroutine->m_RefCount > 0)
    {
        coroutine->m_ReferencedByManaged = false;
        return;
    }
    // Release unlinks a record when its count reaches zero, so a linked node here breaks that
    // rule. It is reported and unlinked, since the owner's list would otherwise keep a pointer to
    // freed memory.
    if (coroutine->m_Node.IsInList())
    {
        ErrorString("coroutine->m_Node.is_attached()");
        coroutine->m_Node.RemoveFromList();
    }
    // Erased before the delete so that the shutdown sweep cannot delete the same record again.
    AwaitingFinalizer().erase(coroutine);
    delete coroutine;
}

void Coroutine::FreeRecordsNoFinalizerWillRelease()
{
    // These records already gave up their enumerator handles in Release, so deleting them makes no
    // call into the runtime. The destructor does not touch the set, which makes it fine to delete
    // while iterating.
    std::unordered_set<Coroutine*>& awaiting = AwaitingFinalizer();
    for (Coroutine* coroutine : awaiting)
        delete coroutine;
    awaiting.clear();
}

void Coroutine::DetachFromBehaviour()
{
    // Unlinking comes first because StopAllCoroutines loops until the list is empty. The owner is
    // kept in a local since cancelling a web request still needs it after m_Behaviour is cleared.
    m_Node.RemoveFromList();
    MonoBehaviour* owner = m_Behaviour;
    m_Behaviour = nullptr;
    if (Coroutine* target = m_WaitingFor)
    {
        // Cut the link before dropping the wait's reference: Release may delete this record, and
        // the target must not be left pointing at it. For the same reason no member is used after
        // the call.
        target->m_Waiter = nullptr;
        m_WaitingFor = nullptr;
        Release(this);
    }
    else if (m_WaitingOperation != nullptr)
    {
        // The continuation's reference goes now, so the operation must not run its cleanup later.
        m_WaitingOperation->RemoveCompletionCallback(this);
        // m_WaitingOperation is left set on purpose: if the count reaches zero, ForgetOperation
        // inside Release drops the reference held on the operation.
        Release(this);
    }
    else if (m_WaitingForWWW)
    {
        // Ending the wait releases the request and drops the wait's reference (its cleanup).
        m_WaitingForWWW = false;
        CancelCallWhenDone(owner, this);
    }
}

void ReleaseCoroutineFromFinalizer(Coroutine* coroutine)
{
    // Only the pointer is passed on here. The count, the list and the set of waiting records have
    // no locks, so the finalizer thread must not change them.
    DeferRelease(&Coroutine::CleanupCoroutine, coroutine);
}

MonoObject* CreateManagedCoroutine(Coroutine* coroutine)
{
    // If no handle can be made, the record stays unmarked and its reference count alone decides
    // when it is deleted. It is marked before the handle points at it, so a finalizer never meets
    // an unmarked record through a fresh handle.
    const CommonScriptingClasses* common = CommonClasses();
    MonoObject* handle = common != nullptr ? CreateManagedObject(common->coroutine) : nullptr;
    if (handle == nullptr)
        return nullptr;
    coroutine->SetReferencedByManaged();
    NativeRecordOfHolder(handle) = coroutine;
    return handle;
}

// ---- MonoBehaviour's coroutines ---------------------------------------------------------------

Coroutine* MonoBehaviour::TryCreateAndRunCoroutine(MonoObject* returnValue, MonoMethod* method)
{
    const CommonScriptingClasses* common = CommonClasses();
    if (returnValue == nullptr || method == nullptr || common == nullptr)
        return nullptr;
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    // The declared return type must be exactly IEnumerator. A method declared with another type is
    // not started as a coroutine, even if the object it returned could be enumerated.
    if (returnType == nullptr || mono_class_from_mono_type(returnType) != common->iEnumerator)
        return nullptr;
    Coroutine* coroutine = CreateCoroutine(returnValue, method, mono_method_get_name(method));
    if (coroutine == nullptr)
        return nullptr;
    Coroutine::Run(coroutine);
    // The count is copied because Release may delete the record. If the first step yields for a
    // frame, the creator's 1 plus the queued call's 1 gives 2, and the pointer is returned; if the
    // enumerator ends at once, the count is 1, Release frees the record and the answer is null.
    // The returned pointer carries no reference of its own.
    int count = coroutine->GetReferenceCount();
    Coroutine::Release(coroutine);
    return count > 1 ? coroutine : nullptr;
}

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, MonoMethod* startMethod, const char* startName)
{
    MonoClass* klass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = FindMethodByName(klass, "MoveNext", false);
    // Searched by suffix because an explicit interface implementation carries the interface's name
    // in front, as in System.Collections.IEnumerator.get_Current, which C# iterators generate.
    MonoMethod* current = FindInstanceMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        std::string message = startName != nullptr ? FormatString("Coroutine '%s' couldn't be started!", startName)
                                                   : std::string("Coroutine couldn't be started!");
        LogAgainst(kLogInfo, message, GetInstanceID());
        return nullptr;
    }
    return new Coroutine(*this, enumerator, startMethod, moveNext, current);
}

MonoObject* MonoBehaviour::StartCoroutineManaged(MonoObject* enumerator)
{
    if (!IsActive())
    {
        LogAgainst(kLogModeError,
                   FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                GetName()),
                   GetInstanceID());
        return nullptr;
    }
    // There is no start method, so the name key is 0 and WasStartedByMethodNamed refuses the
    // record: StopCoroutine by name does not end a coroutine started this way.
    Coroutine* coroutine = CreateCoroutine(enumerator, nullptr, nullptr);
    if (coroutine == nullptr)
        return nullptr;
    Coroutine::Run(coroutine);
    // Only the creator's reference is left, so the first step was also the last. The script gets
    // null, and yielding that null simply waits a frame.
    if (coroutine->GetReferenceCount() <= 1)
    {
        Coroutine::Release(coroutine);
        return nullptr;
    }
    // Another reference is known to exist, so the record survives this and can still be given a
    // handle.
    Coroutine::Release(coroutine);
    return CreateManagedCoroutine(coroutine);
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    if (!IsActive())
    {
        LogAgainst(kLogModeError,
                   FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                name, GetName()),
                   GetInstanceID());
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        LogAgainst(kLogModeError, FormatString("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutineChecked(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutineByName(name, argument);
    return coroutine != nullptr ? CreateManagedCoroutine(coroutine) : nullptr;
}

namespace
{

bool WasStartedByMethodNamed(void* callUserData, void* name)
{
    // The key narrows the search and the full name comparison settles it, so two names that share
    // a key are not confused. The user data is the record that QueueContinuation passed along.
    MonoMethod* startMethod = static_cast<Coroutine*>(callUserData)->GetStartMethod();
    return startMethod != nullptr && std::strcmp(mono_method_get_name(startMethod), static_cast<char*>(name)) == 0;
}

} // namespace

void MonoBehaviour::StopCoroutine(const char* name)
{
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayedWithKey(PPtr<Object>(this), &Coroutine::ContinueCoroutine,
                                        DelayedCallKeyOfName(name), &WasStartedByMethodNamed,
                                        const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_ActiveCoroutines.empty())
        return;
    // Queued calls go first, and their cleanup can already end many records and unlink them. What
    // remains is in another kind of wait or held by a running step.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCallDelayed(PPtr<Object>(this), &Coroutine::ContinueCoroutine, nullptr, nullptr);
    // The front is fetched afresh each time because one detach can release other records in the
    // list, such as a waiter, which would invalidate a stored position. Each detach unlinks its
    // own node, so the loop ends.
    while (!m_ActiveCoroutines.empty())
        m_ActiveCoroutines.front()->DetachFromBehaviour();
}
