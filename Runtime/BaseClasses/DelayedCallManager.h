#pragma once
// The delayed-call manager runs native callbacks later: once after a delay or
// repeatedly at a rate, each call tied to an engine object so that it dies
// with the object. The player loop runs it several times per frame, each run
// with a mask that selects which calls may run at that point of the frame.
// Scripts' Invoke, InvokeRepeating, coroutine waits and first Start calls,
// delayed destruction and web-download waits are all delayed calls.
//
// Callbacks may schedule and cancel calls freely while a run walks the table,
// including the call the run visits next. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class MemoryPool;

typedef void DelayedCall(Object* object, void* userData);
// Releases userData when a call ends for good (ran once, cancelled, cleared, object gone).
typedef void CleanupUserData(void* userData);
typedef bool ShouldCancelCall(void* callUserData, void* cancelUserData);

// The map's node storage: one pool of one-node blocks, made at first use and
// used by one map alone, so scheduling several calls a frame never goes to
// the general heap.
class DelayedCallNodePool
{
public:
    DelayedCallNodePool();
    ~DelayedCallNodePool();
    DelayedCallNodePool(const DelayedCallNodePool&) = delete;
    DelayedCallNodePool& operator=(const DelayedCallNodePool&) = delete;

    void* Allocate(size_t size);
    void Deallocate(void* memory, size_t size);

private:
    std::unique_ptr<MemoryPool> m_Pool;
};

template <class T>
class DelayedCallNodeAllocator
{
public:
    typedef T value_type;

    explicit DelayedCallNodeAllocator(DelayedCallNodePool* pool) : m_Pool(pool) {}
    template <class U>
    DelayedCallNodeAllocator(const DelayedCallNodeAllocator<U>& other) : m_Pool(other.m_Pool)
    {
    }

    T* allocate(size_t count) { return static_cast<T*>(m_Pool->Allocate(count * sizeof(T))); }
    void deallocate(T* memory, size_t count) { m_Pool->Deallocate(memory, count * sizeof(T)); }

    template <class U>
    bool operator==(const DelayedCallNodeAllocator<U>& other) const
    {
        return m_Pool == other.m_Pool;
    }
    template <class U>
    bool operator!=(const DelayedCallNodeAllocator<U>& other) const
    {
        return m_Pool != other.m_Pool;
    }

    DelayedCallNodePool* m_Pool;
};

class DelayedCallManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DelayedCallManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Mode bits: a call may run in a run whose mask shares a bit with its mode.
    enum
    {
        kRunFixedStep = 1,          // end of every fixed-timestep step
        kRunAfterScripts = 2,       // after the Update pass and after the LateUpdate pass
        kRunStartOfFrame = 4,       // once per frame, after input
        kNotBeforeNextFrame = 8,    // a condition, not a run: never in the frame it was scheduled
        kRunAfterLevelLoad = 16,    // after a level or the main data was loaded
        kRunEndOfFrame = 32,        // after rendering
    };

    DelayedCallManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // A delay of 0 means due at once. A repeat rate of 0 is a single call; a
    // negative rate stays due and must be cancelled (or limited by
    // kNotBeforeNextFrame). cleanup may be null. Delays and rates come from
    // scripts: one that is no finite number is refused with a logged error
    // (the clean-up runs at once) and false returned. matchKey files the call
    // under a key of the caller's (a hash of a method name, say) that
    // CancelCallDelayedWithKey finds without visiting the object's other calls.
    bool CallDelayed(DelayedCall* callback, PPtr<Object> object, float delay, void* userData, float repeatRate,
                     CleanupUserData* cleanup, int mode, size_t matchKey = 0);
    // Removes the object's calls of that callback for which shouldCancel(call's
    // userData, cancelUserData) holds, or all of them when it is null.
    void CancelCallDelayed(PPtr<Object> object, DelayedCall* callback, ShouldCancelCall* shouldCancel,
                           void* cancelUserData);
    // The same among the calls filed under matchKey only: it costs the calls
    // under that key, however many other calls of the callback the object has.
    // A key says which calls may match, shouldCancel still decides.
    void CancelCallDelayedWithKey(PPtr<Object> object, DelayedCall* callback, size_t matchKey,
                                  ShouldCancelCall* shouldCancel, void* cancelUserData);
    void CancelCallDelayed2(PPtr<Object> object, DelayedCall* firstCallback, DelayedCall* secondCallback);
    void CancelAllCallDelayed(PPtr<Object> object);
    // Ends every call, running the clean-ups in time order.
    void ClearAll();

    // One run: every due call whose mode shares a bit with modeMask.
    virtual void Update(int modeMask);

    size_t GetScheduledCallCount() const { return m_CallObjects.size(); }

protected:
    ~DelayedCallManager() override;

private:
    struct DelayedCallRecord
    {
        float time;           // due at or after this time
        int frameIndex;       // -1, or the first frame it may run on (kNotBeforeNextFrame)
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCall* callback;
        CleanupUserData* cleanup;
        PPtr<Object> object;
        int mode;
        int timeStamp;        // the run count when scheduled: never runs in that run
        size_t matchKey;      // the caller's key for cancelling by key
        uint64_t sequence;    // insertion count: (time, sequence) is the table's order
    };

    typedef DelayedCallNodeAllocator<std::pair<const float, DelayedCallRecord>> NodeAllocator;
    // Equal times keep their scheduling order: calls due together run first in, first out.
    typedef std::multimap<float, DelayedCallRecord, std::less<float>, NodeAllocator> CallMap;
    typedef CallMap::iterator iterator;
    // Every scheduled call by (object instance ID, callback, match key,
    // sequence), so a cancel visits only the calls it may remove, not the
    // whole table nor all of the object's calls: destroying many objects that
    // each have a call pending, and cancelling an object's many invokes one
    // name at a time, stay linear.
    struct CallKey
    {
        int instanceID;
        uintptr_t callback;
        size_t matchKey;
        uint64_t sequence;
        bool operator<(const CallKey& other) const;
    };
    typedef DelayedCallNodeAllocator<std::pair<const CallKey, iterator>> IndexAllocator;
    typedef std::map<CallKey, iterator, std::less<CallKey>, IndexAllocator> CallIndex;
    typedef std::vector<CallIndex::iterator> MatchedCalls;

    static bool MayRun(const DelayedCallRecord& call, int modeMask, int timeStamp, int frame);
    static void RunCleanup(const DelayedCallRecord& call);
    static int NextFrameIndex(int mode);
    static CallKey KeyOf(const DelayedCallRecord& call);
    // The one way into and out of the table: keeps the index in step and
    // m_NextIterator valid whatever is erased.
    void InsertCall(DelayedCallRecord call);
    void EraseCall(iterator call);
    void EraseCall(iterator call, CallIndex::iterator indexEntry);
    // Adds to matched the index entries from first on that stay within
    // inRange and satisfy matches.
    template <class InRange, class Predicate>
    void CollectCalls(const CallKey& first, InRange inRange, Predicate matches, MatchedCalls& matched);
    // The object's calls of the callback (under matchKey only, when given)
    // that shouldCancel selects.
    void CollectCallsOf(PPtr<Object> object, DelayedCall* callback, const size_t* matchKey,
                        ShouldCancelCall* shouldCancel, void* cancelUserData, MatchedCalls& matched);
    void CancelCalls(MatchedCalls& matched);
    void RunCall(iterator call);

    // The pools outlive the containers that draw on them.
    DelayedCallNodePool m_NodePool;
    DelayedCallNodePool m_IndexNodePool;
    CallMap m_CallObjects;
    CallIndex m_CallIndex;
    iterator m_NextIterator;
    int m_TimeStamp;
    uint64_t m_NextSequence;
};

// The match key of calls filed by a name: Invoke's method name, the name a
// coroutine was started by.
size_t DelayedCallKeyOfName(const char* name);

// The manager at manager-context index 9; it exists once the global managers do.
DelayedCallManager& GetDelayedCallManager();
// The same, or null while the global managers do not exist (a component
// loaded by a tool).
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object after delay seconds (at the next run for a delay of 0 or
// below), through the installed destruction routine, when it still exists then.
void DestroyObjectDelayed(Object* object, float delay);
// A delay for destruction that is due at the next delayed-call pass.
constexpr float kDestroyAtNextRun = -100.0f;

// The destruction that a due DestroyObjectDelayed runs: the high-level
// destruction of game objects and components installs itself here. Until then
// a plain DestroySingleObject is used.
typedef void DelayedDestructionFunction(Object* object);
void SetDelayedDestructionFunction(DelayedDestructionFunction* function);
// Destroys the object now through that function.
void RunDelayedDestruction(Object* object);
