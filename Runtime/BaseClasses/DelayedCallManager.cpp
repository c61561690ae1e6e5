#include "Runtime/BaseClasses/DelayedCallManager.h"

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <new>
#include <string>
#include <vector>

namespace
{

const size_t kNodePoolBubbleSize = 32768;
// A delay of 0 would be due only once the clock has moved; -1 is due at once.
const float kDueAtOnceDelay = -1.0f;
// Delayed destruction runs at the end of fixed steps and after the script passes.
const int kDestroyObjectDelayedMode = DelayedCallManager::kRunFixedStep | DelayedCallManager::kRunAfterScripts;

DelayedDestructionFunction* s_DelayedDestructionFunction = nullptr;

} // namespace

// ---- Node storage -------------------------------------------------------------------

DelayedCallNodePool::DelayedCallNodePool()
{
}

DelayedCallNodePool::~DelayedCallNodePool()
{
}

void* DelayedCallNodePool::Allocate(size_t size)
{
    if (!m_Pool)
        m_Pool.reset(new MemoryPool(false, "mempoolalloc", size, kNodePoolBubbleSize));
    if (size <= m_Pool->GetBlockSize())
    {
        void* block = m_Pool->Allocate(size);
        if (block != nullptr)
            return block;
    }
    // Only a request the pool cannot serve (out of memory) reaches the heap.
    return ::operator new(size);
}

void DelayedCallNodePool::Deallocate(void* memory, size_t size)
{
    if (m_Pool && size <= m_Pool->GetBlockSize())
        m_Pool->Deallocate(memory);
    else
        ::operator delete(memory);
}

// ---- The manager ----------------------------------------------------------------------

DelayedCallManager::DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode),
      m_CallObjects(NodeAllocator(&m_NodePool)),
      m_CallIndex(IndexAllocator(&m_IndexNodePool)),
      m_TimeStamp(0),
      m_NextSequence(0)
{
    m_NextIterator = m_CallObjects.end();
}

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

// Scheduled calls are run-time state: nothing of the manager is stored.
template <class TransferFunction>
void DelayedCallManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(DelayedCallManager)

int DelayedCallManager::NextFrameIndex(int mode)
{
    return (mode & kNotBeforeNextFrame) != 0 ? GetGameClockFrameCount() + 1 : -1;
}

bool DelayedCallManager::CallDelayed(DelayedCall* callback, PPtr<Object> object, float delay, void* userData,
                                     float repeatRate, CleanupUserData* cleanup, int mode, size_t matchKey)
{
    // A due time that is no number sorts nowhere: a run would stop at it for
    // good and no later call would ever come due.
    if (!std::isfinite(delay) || !std::isfinite(repeatRate))
    {
        LogAssertMessageString(FormatString("A delay of %g seconds, repeating every %g seconds, is not a finite "
                                            "number of seconds: the delayed call is not scheduled.",
                                            delay, repeatRate),
                               0, __FILE__, __LINE__, kLogModeError, object.GetInstanceID());
        if (cleanup != nullptr && userData != nullptr)
            cleanup(userData);
        return false;
    }
    if (delay == 0.0f)
        delay = kDueAtOnceDelay;
    DelayedCallRecord call;
    // A time past the float range never comes; the largest float stands for it.
    const double due = GetGameClockTime() + delay;
    call.time = static_cast<float>(std::max<double>(std::min<double>(due, FLT_MAX), -FLT_MAX));
    call.frameIndex = NextFrameIndex(mode);
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.object = object;
    call.mode = mode;
    call.timeStamp = m_TimeStamp;
    call.matchKey = matchKey;
    InsertCall(call);
    return true;
}

void DelayedCallManager::RunCleanup(const DelayedCallRecord& call)
{
    if (call.cleanup != nullptr && call.userData != nullptr)
        call.cleanup(call.userData);
}

bool DelayedCallManager::CallKey::operator<(const CallKey& other) const
{
    if (instanceID != other.instanceID)
        return instanceID < other.instanceID;
    if (callback != other.callback)
        return callback < other.callback;
    if (matchKey != other.matchKey)
        return matchKey < other.matchKey;
    return sequence < other.sequence;
}

DelayedCallManager::CallKey DelayedCallManager::KeyOf(const DelayedCallRecord& call)
{
    return CallKey{call.object.GetInstanceID(), reinterpret_cast<uintptr_t>(call.callback), call.matchKey,
                   call.sequence};
}

void DelayedCallManager::InsertCall(DelayedCallRecord call)
{
    call.sequence = m_NextSequence++;
    // A multimap inserts after every entry with an equal time, so the rising
    // sequence orders equal times as the map does.
    iterator entry = m_CallObjects.insert(std::make_pair(call.time, call));
    m_CallIndex.insert(std::make_pair(KeyOf(call), entry));
}

void DelayedCallManager::EraseCall(iterator call)
{
    EraseCall(call, m_CallIndex.find(KeyOf(call->second)));
}

void DelayedCallManager::EraseCall(iterator call, CallIndex::iterator indexEntry)
{
    if (m_NextIterator == call)
        ++m_NextIterator;
    m_CallIndex.erase(indexEntry);
    m_CallObjects.erase(call);
}

template <class InRange, class Predicate>
void DelayedCallManager::CollectCalls(const CallKey& first, InRange inRange, Predicate matches,
                                      MatchedCalls& matched)
{
    for (CallIndex::iterator entry = m_CallIndex.lower_bound(first);
         entry != m_CallIndex.end() && inRange(entry->first); ++entry)
    {
        if (matches(entry->second->second))
            matched.push_back(entry);
    }
}

void DelayedCallManager::CollectCallsOf(PPtr<Object> object, DelayedCall* callback, const size_t* matchKey,
                                        ShouldCancelCall* shouldCancel, void* cancelUserData, MatchedCalls& matched)
{
    const CallKey first = {object.GetInstanceID(), reinterpret_cast<uintptr_t>(callback),
                           matchKey != nullptr ? *matchKey : 0, 0};
    CollectCalls(
        first,
        [&](const CallKey& key) {
            return key.instanceID == first.instanceID && key.callback == first.callback &&
                   (matchKey == nullptr || key.matchKey == first.matchKey);
        },
        [&](const DelayedCallRecord& call) {
            return shouldCancel == nullptr || shouldCancel(call.userData, cancelUserData);
        },
        matched);
}

// Matching entries leave the map before any clean-up runs, so a clean-up that
// touches the table never meets a half-walked map; the clean-ups run in time
// order, as a walk of the whole table would meet them.
void DelayedCallManager::CancelCalls(MatchedCalls& matched)
{
    if (matched.empty())
        return;
    if (matched.size() > 1)
    {
        std::sort(matched.begin(), matched.end(), [](CallIndex::iterator left, CallIndex::iterator right) {
            const float leftTime = left->second->first;
            const float rightTime = right->second->first;
            return leftTime < rightTime || (!(rightTime < leftTime) && left->first.sequence < right->first.sequence);
        });
    }
    std::vector<DelayedCallRecord> cancelled;
    cancelled.reserve(matched.size());
    for (CallIndex::iterator entry : matched)
    {
        cancelled.push_back(entry->second->second);
        EraseCall(entry->second, entry);
    }
    for (const DelayedCallRecord& call : cancelled)
        RunCleanup(call);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> object, DelayedCall* callback,
                                           ShouldCancelCall* shouldCancel, void* cancelUserData)
{
    MatchedCalls matched;
    CollectCallsOf(object, callback, nullptr, shouldCancel, cancelUserData, matched);
    CancelCalls(matched);
}

void DelayedCallManager::CancelCallDelayedWithKey(PPtr<Object> object, DelayedCall* callback, size_t matchKey,
                                                  ShouldCancelCall* shouldCancel, void* cancelUserData)
{
    MatchedCalls matched;
    CollectCallsOf(object, callback, &matchKey, shouldCancel, cancelUserData, matched);
    CancelCalls(matched);
}

void DelayedCallManager::CancelCallDelayed2(PPtr<Object> object, DelayedCall* firstCallback,
                                            DelayedCall* secondCallback)
{
    MatchedCalls matched;
    CollectCallsOf(object, firstCallback, nullptr, nullptr, nullptr, matched);
    if (secondCallback != firstCallback)
        CollectCallsOf(object, secondCallback, nullptr, nullptr, nullptr, matched);
    CancelCalls(matched);
}

void DelayedCallManager::CancelAllCallDelayed(PPtr<Object> object)
{
    const CallKey first = {object.GetInstanceID(), 0, 0, 0};
    MatchedCalls matched;
    CollectCalls(
        first, [&](const CallKey& key) { return key.instanceID == first.instanceID; },
        [](const DelayedCallRecord&) { return true; }, matched);
    CancelCalls(matched);
}

void DelayedCallManager::ClearAll()
{
    // The member map is empty before the first clean-up runs; a run in
    // progress stops at its next step.
    CallMap cleared(m_CallObjects.get_allocator());
    cleared.swap(m_CallObjects);
    CallIndex clearedIndex(m_CallIndex.get_allocator());
    clearedIndex.swap(m_CallIndex);
    m_NextIterator = m_CallObjects.end();
    for (iterator call = cleared.begin(); call != cleared.end(); ++call)
        RunCleanup(call->second);
}

bool DelayedCallManager::MayRun(const DelayedCallRecord& call, int modeMask, int timeStamp, int frame)
{
    return (call.mode & modeMask) != 0 && call.timeStamp != timeStamp && frame >= call.frameIndex;
}

// The entry is out of the map (a repeating call replaced by its next
// repetition) before its callback runs, so a callback that cancels its own
// object's calls also cancels its own next repetition. It leaves before the
// object is resolved too: resolving may load and wake the object, which may
// touch the table.
void DelayedCallManager::RunCall(iterator entry)
{
    DelayedCallRecord call = entry->second;
    EraseCall(entry);

    Object* object = call.object.Resolve();
    if (object == nullptr)
    {
        RunCleanup(call);
        return;
    }
    if (!call.repeat)
    {
        call.callback(object, call.userData);
        RunCleanup(call);
        return;
    }
    // The rate is added to the due time, not to the clock, so a repeating call keeps its rate without drift.
    const float previousTime = call.time;
    call.time += call.repeatRate;
    // A rate too small for the float clock at this time leaves the due time
    // where it was: two such calls would take turns in this run without end.
    // The copy then waits for the next run.
    if (call.repeatRate > 0.0f && !(call.time > previousTime))
        call.timeStamp = m_TimeStamp;
    if ((call.mode & kNotBeforeNextFrame) != 0)
        call.frameIndex = NextFrameIndex(call.mode);
    InsertCall(call);
    call.callback(object, call.userData);
}

void DelayedCallManager::Update(int modeMask)
{
    float now = static_cast<float>(GetGameClockTime());
    int frame = GetGameClockFrameCount();
    int timeStamp = ++m_TimeStamp;

    iterator call = m_CallObjects.begin();
    while (call != m_CallObjects.end() && call->first <= now)
    {
        m_NextIterator = std::next(call);
        if (MayRun(call->second, modeMask, timeStamp, frame))
            RunCall(call);
        call = m_NextIterator;
    }
    m_NextIterator = m_CallObjects.end();
}

size_t DelayedCallKeyOfName(const char* name)
{
    return std::hash<std::string>()(name != nullptr ? name : "");
}

DelayedCallManager& GetDelayedCallManager()
{
    return *static_cast<DelayedCallManager*>(GetManagerFromContext(ManagerContext::kDelayedCallManager));
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerPtrFromContext(ManagerContext::kDelayedCallManager));
}

// ---- Delayed destruction --------------------------------------------------------------

void SetDelayedDestructionFunction(DelayedDestructionFunction* function)
{
    s_DelayedDestructionFunction = function;
}

void RunDelayedDestruction(Object* object)
{
    if (s_DelayedDestructionFunction != nullptr)
        s_DelayedDestructionFunction(object);
    else
        DestroySingleObject(object);
}

static void DestroyObjectWhenDue(Object* object, void* userData)
{
    RunDelayedDestruction(object);
}

void DestroyObjectDelayed(Object* object, float delay)
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
    if (manager == nullptr)
    {
        ErrorString("Delayed destruction needs the DelayedCallManager");
        return;
    }
    static_cast<DelayedCallManager*>(manager)->CallDelayed(&DestroyObjectWhenDue, PPtr<Object>(object), delay,
                                                            nullptr, 0.0f, nullptr, kDestroyObjectDelayedMode);
}
