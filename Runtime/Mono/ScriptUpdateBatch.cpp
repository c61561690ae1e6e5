#include "Runtime/Mono/ScriptUpdateBatch.h"

#include <unordered_map>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

// ScriptUpdateLoop.Run(targets, calls, count, pass) as native code calls it.
typedef void (*RunLoopThunk)(MonoArray* targets, MonoArray* calls, int32_t count, int32_t pass,
                             MonoObject** exception);
// ScriptSteps.Call(call, target) as native code calls it.
typedef void (*GuardedCallThunk)(MonoObject* call, MonoObject* target, MonoObject** exception);

const int kSlotOfPass[kBehaviourPassCount] = {kScriptUpdate, kScriptFixedUpdate, kScriptLateUpdate};

// The managed side of the loop, looked up in the engine assembly that is loaded.
struct ManagedLoop
{
    MonoImage* image = nullptr;
    MonoClass* targetClass = nullptr;
    MonoClass* callClass = nullptr;
    MonoMethod* createCall = nullptr;
    RunLoopThunk run = nullptr;
    GuardedCallThunk guardedCall = nullptr;
    // Each method's direct call (a handle), made once; 0 where none can be made.
    std::unordered_map<MonoMethod*, uint32_t> directCalls;
};

ManagedLoop s_Loop;
// Counts the engine assemblies the loop was looked up in: arrays and calls
// made for another one are made again.
unsigned s_LoopGeneration = 0;
bool s_Installed = false;

void ForgetDirectCalls()
{
    for (const auto& entry : s_Loop.directCalls)
    {
        if (entry.second != 0)
            mono_gchandle_free(entry.second);
    }
    s_Loop.directCalls.clear();
}

MonoClass* ElementClassOfParameter(MonoMethod* method, int index)
{
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(mono_method_signature(method), &iterator);
    return type != nullptr ? mono_class_get_element_class(mono_class_from_mono_type(type)) : nullptr;
}

// Null while no engine assembly with the loop is loaded.
const ManagedLoop* GetManagedLoop()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoImage* image = manager != nullptr ? manager->GetEngineImage() : nullptr;
    if (image != s_Loop.image)
    {
        ForgetDirectCalls();
        s_Loop = ManagedLoop();
        s_Loop.image = image;
        ++s_LoopGeneration;
        MonoClass* klass = image != nullptr ? mono_class_from_name(image, "KestromEngine", "ScriptUpdateLoop") : nullptr;
        MonoMethod* run = klass != nullptr ? mono_class_get_method_from_name(klass, "Run", 4) : nullptr;
        s_Loop.createCall = klass != nullptr ? mono_class_get_method_from_name(klass, "CreateCall", 1) : nullptr;
        if (run != nullptr && s_Loop.createCall != nullptr)
        {
            s_Loop.targetClass = ElementClassOfParameter(run, 0);
            s_Loop.callClass = ElementClassOfParameter(run, 1);
            s_Loop.run = reinterpret_cast<RunLoopThunk>(mono_method_get_unmanaged_thunk(run));
        }
        MonoClass* steps = image != nullptr ? mono_class_from_name(image, "KestromEngine", "ScriptSteps") : nullptr;
        MonoMethod* guardedCall = steps != nullptr ? mono_class_get_method_from_name(steps, "Call", 2) : nullptr;
        if (guardedCall != nullptr)
            s_Loop.guardedCall = reinterpret_cast<GuardedCallThunk>(mono_method_get_unmanaged_thunk(guardedCall));
    }
    return s_Loop.run != nullptr && s_Loop.targetClass != nullptr && s_Loop.callClass != nullptr ? &s_Loop : nullptr;
}

// The method's direct call, made on first use; null when the runtime cannot make one.
MonoObject* GetDirectCall(MonoMethod* method)
{
    std::unordered_map<MonoMethod*, uint32_t>::iterator found = s_Loop.directCalls.find(method);
    if (found == s_Loop.directCalls.end())
    {
        uint32_t handle = 0;
        MonoReflectionMethod* info = mono_method_get_object(mono_domain_get(), method, nullptr);
        void* arguments[] = {info};
        MonoObject* exception = nullptr;
        MonoObject* call = info != nullptr ? mono_runtime_invoke(s_Loop.createCall, nullptr, arguments, &exception)
                                           : nullptr;
        if (exception != nullptr)
            LogManagedException(exception, 0, "");
        if (call != nullptr)
            handle = mono_gchandle_new(call, false);
        found = s_Loop.directCalls.emplace(method, handle).first;
    }
    return found->second != 0 ? mono_gchandle_get_target(found->second) : nullptr;
}

MonoArray* ArrayOf(uint32_t handle)
{
    return reinterpret_cast<MonoArray*>(mono_gchandle_get_target(handle));
}

} // namespace

class ScriptUpdateBatch : public BehaviourBatch
{
public:
    explicit ScriptUpdateBatch(BehaviourPass pass) : m_Pass(pass) {}
    ~ScriptUpdateBatch() override;
    ScriptUpdateBatch(const ScriptUpdateBatch&) = delete;
    ScriptUpdateBatch& operator=(const ScriptUpdateBatch&) = delete;

    bool Run(BehaviourList& active, bool changed) override;

    // The member at index left the bucket: its entry empties.
    void Remove(int index);
    // The member's Start has run: from now on the loop calls it directly.
    void Promote(int index);
    // A member's instance changed: the next run rebuilds the picture.
    void MarkStale() { m_Stale = true; }

private:
    bool Rebuild(BehaviourList& active);
    void ForgetMembers();
    void FreeArrays();
    bool Reserve(size_t count);
    MonoObject* DirectCallOf(MonoBehaviour& behaviour) const;
    ScriptBatchLink& LinkOf(MonoBehaviour& behaviour) const { return behaviour.GetBatchLink(m_Pass); }

    BehaviourPass m_Pass;
    // In the bucket's order; null where a member left.
    std::vector<MonoBehaviour*> m_Members;
    // The managed picture: each member's instance and direct call (handles of arrays).
    uint32_t m_Targets = 0;
    uint32_t m_Calls = 0;
    size_t m_Capacity = 0;
    bool m_Runnable = false;
    bool m_Stale = false;
    unsigned m_Generation = 0;
};

ScriptUpdateBatch::~ScriptUpdateBatch()
{
    ForgetMembers();
    FreeArrays();
}

void ScriptUpdateBatch::FreeArrays()
{
    for (uint32_t* handle : {&m_Targets, &m_Calls})
    {
        if (*handle != 0)
            mono_gchandle_free(*handle);
        *handle = 0;
    }
    m_Capacity = 0;
}

bool ScriptUpdateBatch::Run(BehaviourList& active, bool changed)
{
    const ManagedLoop* loop = GetManagedLoop();
    if (loop == nullptr)
        return false;
    if (changed || m_Stale || m_Generation != s_LoopGeneration)
    {
        m_Stale = false;
        m_Runnable = Rebuild(active);
    }
    if (!m_Runnable)
        return false;
    MonoObject* exception = nullptr;
    loop->run(ArrayOf(m_Targets), ArrayOf(m_Calls), static_cast<int32_t>(m_Members.size()), m_Pass, &exception);
    // The loop catches what scripts throw; anything else is the loop's own fault.
    if (exception != nullptr)
        LogManagedException(exception, 0, "");
    return true;
}

bool ScriptUpdateBatch::Rebuild(BehaviourList& active)
{
    ForgetMembers();
    if (m_Generation != s_LoopGeneration)
    {
        FreeArrays();
        m_Generation = s_LoopGeneration;
    }
    for (BehaviourList::iterator it = active.begin(); it != active.end(); ++it)
    {
        Behaviour& behaviour = **it;
        // An engine behaviour has no entry it could clear as it leaves.
        if (!behaviour.IsDerivedFrom(ClassID(MonoBehaviour)))
        {
            ForgetMembers();
            return false;
        }
        m_Members.push_back(static_cast<MonoBehaviour*>(&behaviour));
    }
    if (!Reserve(m_Members.size()))
    {
        ForgetMembers();
        return false;
    }
    MonoArray* targets = ArrayOf(m_Targets);
    MonoArray* calls = ArrayOf(m_Calls);
    for (size_t i = 0; i < m_Capacity; ++i)
    {
        MonoBehaviour* member = i < m_Members.size() ? m_Members[i] : nullptr;
        if (member != nullptr)
        {
            ScriptBatchLink& link = LinkOf(*member);
            link.batch = this;
            link.index = static_cast<int>(i);
        }
        mono_array_setref(targets, i, member != nullptr ? member->GetInstance() : nullptr);
        mono_array_setref(calls, i, member != nullptr ? DirectCallOf(*member) : nullptr);
    }
    return true;
}

// Only for an instance of the script's own class once its Start has run:
// the direct call is made for that class and does not start the script.
MonoObject* ScriptUpdateBatch::DirectCallOf(MonoBehaviour& behaviour) const
{
    MonoObject* instance = behaviour.GetInstance();
    MonoMethod* method = behaviour.GetMethodInCache(kSlotOfPass[m_Pass]);
    if (instance == nullptr || method == nullptr || !behaviour.IsStartCalled() ||
        mono_object_get_class(instance) != behaviour.GetClass())
        return nullptr;
    return GetDirectCall(method);
}

bool ScriptUpdateBatch::Reserve(size_t count)
{
    if (count <= m_Capacity && m_Targets != 0)
        return true;
    size_t capacity = m_Capacity < 16 ? 16 : m_Capacity;
    while (capacity < count)
        capacity *= 2;
    MonoArray* targets = mono_array_new(mono_domain_get(), s_Loop.targetClass, capacity);
    MonoArray* calls = mono_array_new(mono_domain_get(), s_Loop.callClass, capacity);
    if (targets == nullptr || calls == nullptr)
        return false;
    FreeArrays();
    m_Targets = mono_gchandle_new(reinterpret_cast<MonoObject*>(targets), false);
    m_Calls = mono_gchandle_new(reinterpret_cast<MonoObject*>(calls), false);
    m_Capacity = capacity;
    return true;
}

void ScriptUpdateBatch::ForgetMembers()
{
    for (MonoBehaviour* member : m_Members)
    {
        if (member != nullptr)
            LinkOf(*member) = ScriptBatchLink();
    }
    m_Members.clear();
}

void ScriptUpdateBatch::Remove(int index)
{
    MonoBehaviour*& member = m_Members[index];
    LinkOf(*member) = ScriptBatchLink();
    member = nullptr;
    mono_array_setref(ArrayOf(m_Targets), index, nullptr);
    mono_array_setref(ArrayOf(m_Calls), index, nullptr);
}

void ScriptUpdateBatch::Promote(int index)
{
    if (MonoBehaviour* member = m_Members[index])
        mono_array_setref(ArrayOf(m_Calls), index, DirectCallOf(*member));
}

namespace
{

BehaviourBatch* CreateScriptUpdateBatch(BehaviourPass pass)
{
    return new ScriptUpdateBatch(pass);
}

} // namespace

void InstallScriptUpdateBatches(bool install)
{
    if (install == s_Installed)
        return;
    s_Installed = install;
    SetBehaviourBatchFactory(install ? &CreateScriptUpdateBatch : nullptr);
    if (!install)
    {
        ForgetDirectCalls();
        s_Loop = ManagedLoop();
    }
}

void LeaveScriptUpdateBatches(MonoBehaviour& behaviour)
{
    for (int pass = 0; pass < kBehaviourPassCount; ++pass)
    {
        ScriptBatchLink& link = behaviour.GetBatchLink(static_cast<BehaviourPass>(pass));
        if (link.batch != nullptr)
            link.batch->Remove(link.index);
    }
}

void RefreshScriptUpdateBatches(MonoBehaviour& behaviour)
{
    for (int pass = 0; pass < kBehaviourPassCount; ++pass)
    {
        ScriptBatchLink& link = behaviour.GetBatchLink(static_cast<BehaviourPass>(pass));
        if (link.batch != nullptr)
            link.batch->MarkStale();
    }
}

void CallScriptThroughEngine(MonoObject* target, int pass)
{
    // The loop passes members' instances only, and only while they are bound.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(static_cast<Object*>(GetWrapperCachedPtr(target)));
    if (behaviour == nullptr || pass < 0 || pass >= kBehaviourPassCount)
        return;
    behaviour->CallUpdateMethod(kSlotOfPass[pass]);
    // The call may have destroyed the component, or taken it out of the bucket.
    if (!MonoBehaviour::IsAlive(target))
        return;
    ScriptBatchLink& link = behaviour->GetBatchLink(static_cast<BehaviourPass>(pass));
    if (link.batch != nullptr)
        link.batch->Promote(link.index);
}

bool CallScriptDirectly(MonoMethod* method, MonoObject* instance, MonoObject** exception)
{
    // The direct calls are the main thread's.
    if (Thread::IsMainThreadKnown() && !Thread::CurrentThreadIsMainThread())
        return false;
    if (GetManagedLoop() == nullptr || s_Loop.guardedCall == nullptr)
        return false;
    MonoObject* call = GetDirectCall(method);
    if (call == nullptr)
        return false;
    s_Loop.guardedCall(call, instance, exception);
    return true;
}

void LogScriptUpdateException(MonoObject* exception, int instanceID)
{
    LogManagedException(exception, instanceID, "");
}
