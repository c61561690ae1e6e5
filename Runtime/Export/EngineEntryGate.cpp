#include "Runtime/Export/EngineEntryGate.h"

#include <cstring>
#include <thread>

#include "Runtime/BaseClasses/EngineWalk.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{

const char kEnginePrefix[] = "KestromEngine.";

// What an entry does, told by the verb of its name: an entry that makes,
// adds, copies, destroys, re-parents, wakes or puts to sleep (which runs
// scripts' OnEnable and OnDisable and changes the lists a walk reads),
// chooses what a level load keeps, loads or finds engine objects changes
// what a walk listed before it started. A new entry named with one of these
// verbs is refused during walks without being listed anywhere.
const char* const kWorldChangingVerbs[] = {
    "AddComponent", "Clone",          "Create",     "Destroy",    "DetachChildren", "DontDestroyOnLoad",
    "Find",         "Instantiate",    "Load",       "set_active", "set_enabled",    "set_parent",
};

// Of those, the verbs of entries that make objects (a script object's own
// constructor included), refused by a teardown, which lets scripts destroy.
const char* const kMakingVerbs[] = {"AddComponent", "Clone", "Create", "Instantiate", "Load", "::.ctor"};

// Entries whose names hold such a verb but that change no set of objects:
// they read, release the record of their own object, or fill it.
const char* const kNamedSoButChangeNothing[] = {
    "AnimationEvent::Destroy",
    "Application::CanStreamedLevelBeLoaded",
    "Application::CanStreamedLevelBeLoadedByName",
    "Application::get_backgroundLoadingPriority",
    "Application::get_isLoadingLevel",
    "Application::set_backgroundLoadingPriority",
    "AsyncOperation::InternalDestroy",
    "Texture2D::LoadImage",
    "Time::get_timeSinceLevelLoad",
    "WWW::DestroyWWW",
    "iPhoneKeyboard::Destroy",
    // The on-screen keyboard, no engine object.
    "iPhoneKeyboard::set_active",
};

// Whole classes whose entries touch nothing shared: math on their arguments.
const char* const kAnyThreadClasses[] = {
    "Matrix4x4",
    "Quaternion",
};

// Single entries safe on any thread: comparison with null (every `x == null`
// in a field initializer), logging, the making of a record owned by one new
// managed object (a curve or an animation event built in a field
// initializer), and the releases finalizers make, which only queue or free
// what their own object held. A curve's or an event's other entries change
// or read a record the main thread's engine reads too (a copy writes a
// script's curve, a clip copies an event): they stay on the main thread.
const char* const kAnyThreadEntries[] = {
    "AnimationCurve::Cleanup",
    "AnimationCurve::Init",
    "AnimationEvent::.ctor",
    "AnimationEvent::Destroy",
    "AsyncOperation::InternalDestroy",
    "Coroutine::ReleaseCoroutine",
    "Debug::Internal_Log",
    "GUIStyle::Cleanup",
    "GUIStyle::Init",
    // Applied on the main thread; a read on the loading thread leaves it for
    // its object's integration, anywhere else it is refused by the entry.
    "GUIStyle::Internal_ApplyToCache",
    "MonoBehaviour::.ctor",
    "Object::CompareBaseObjects",
    // Every script object's base constructor, also of the engine's own
    // instances (read, copied, on the loading thread), which it leaves
    // alone; what it makes for a script's `new` asks MayEnterEngine itself.
    "ScriptableObject::.ctor",
    "WWW::DestroyWWW",
    "iPhoneKeyboard::Destroy",
};

template <size_t kCount>
bool IsListed(const char* name, const char* const (&list)[kCount])
{
    for (const char* entry : list)
    {
        if (std::strcmp(name, entry) == 0)
            return true;
    }
    return false;
}

template <size_t kCount>
bool IsOfListedClass(const char* name, const char* const (&classes)[kCount])
{
    const char* separator = std::strstr(name, "::");
    if (separator == nullptr)
        return false;
    const size_t length = size_t(separator - name);
    for (const char* klass : classes)
    {
        if (std::strlen(klass) == length && std::strncmp(name, klass, length) == 0)
            return true;
    }
    return false;
}

bool ChangesTheWorld(const char* name)
{
    const char* separator = std::strstr(name, "::");
    const char* method = separator != nullptr ? separator + 2 : name;
    for (const char* verb : kWorldChangingVerbs)
    {
        if (std::strstr(method, verb) != nullptr)
            return !IsListed(name, kNamedSoButChangeNothing);
    }
    return false;
}

bool MakesObjects(const char* fullName)
{
    for (const char* verb : kMakingVerbs)
    {
        if (std::strstr(fullName, verb) != nullptr)
            return true;
    }
    return false;
}

// Whether the walk open on this thread refuses the world-changing entry.
bool WalkRefuses(const EngineWalkScope& walk, const char* fullName)
{
    return walk.Refuses() == EngineWalkRefuses::kEveryChange || fullName == nullptr || MakesObjects(fullName);
}

// A program that never recorded its main thread (a tool, a test) has only one.
bool OnMainThread()
{
    return !Thread::IsMainThreadKnown() || Thread::CurrentThreadIsMainThread();
}

// "KestromEngine.GameObject::Find" as the script wrote it: "GameObject.Find".
std::string ScriptName(const char* fullName)
{
    std::string name = fullName != nullptr ? fullName : "(an engine entry)";
    if (name.compare(0, sizeof(kEnginePrefix) - 1, kEnginePrefix) == 0)
        name.erase(0, sizeof(kEnginePrefix) - 1);
    const size_t separator = name.find("::");
    if (separator != std::string::npos)
        name.replace(separator, 2, ".");
    return name;
}

} // namespace

EngineEntryKind ClassifyEngineEntry(const char* fullName)
{
    const char* name = fullName;
    if (std::strncmp(name, kEnginePrefix, sizeof(kEnginePrefix) - 1) == 0)
        name += sizeof(kEnginePrefix) - 1;
    if (ChangesTheWorld(name))
        return EngineEntryKind::kChangesWorld;
    if (IsOfListedClass(name, kAnyThreadClasses) || IsListed(name, kAnyThreadEntries))
        return EngineEntryKind::kAnyThread;
    return EngineEntryKind::kMainThread;
}

std::atomic<bool> g_EngineClosedToOtherThreads{false};

namespace
{
// Closing may be asked again as the quit goes on (the player closes before
// its teardown, the runtime's clean-up after it) while other threads read
// these: each is atomic on its own.
std::atomic<std::thread::id> s_QuittingThread{std::thread::id()};
std::atomic<bool (*)()> s_AtOtherThreadAtQuit{nullptr};
} // namespace

void CloseEngineToOtherThreads(bool (*atOtherThread)())
{
    s_QuittingThread.store(std::this_thread::get_id(), std::memory_order_release);
    s_AtOtherThreadAtQuit.store(atOtherThread, std::memory_order_release);
    g_EngineClosedToOtherThreads.store(atOtherThread != nullptr, std::memory_order_release);
}

bool EnterEngineAtQuit()
{
    if (std::this_thread::get_id() == s_QuittingThread.load(std::memory_order_acquire))
        return true;
    bool (*atOtherThread)() = s_AtOtherThreadAtQuit.load(std::memory_order_acquire);
    return atOtherThread == nullptr || atOtherThread();
}

bool IsOpenForEveryEngineEntry()
{
    return OnMainThread() && CurrentEngineWalk() == nullptr;
}

namespace
{
bool MayEnterAs(const char* fullName, EngineEntryKind kind)
{
    EngineEntryGate gate;
    gate.fullName = fullName;
    gate.kind = kind;
    return MayEnterEngine(gate);
}
} // namespace

bool MayChangeWorld(const char* fullName)
{
    return MayEnterAs(fullName, EngineEntryKind::kChangesWorld);
}

bool MayEnterMainThreadEntry(const char* fullName)
{
    return MayEnterAs(fullName, EngineEntryKind::kMainThread);
}

bool MayEnterEngineSlow(const EngineEntryGate& gate)
{
    if (!OnMainThread())
    {
        ErrorString(FormatString("%s may only be called from the main thread. Constructors and field initializers of "
                                 "a level's scripts run while it loads, on the loading thread, and finalizers on the "
                                 "runtime's own thread: call it in Awake or Start instead.",
                                 ScriptName(gate.fullName).c_str()));
        return false;
    }
    const EngineWalkScope* walk = CurrentEngineWalk();
    if (walk == nullptr || gate.kind != EngineEntryKind::kChangesWorld || !WalkRefuses(*walk, gate.fullName))
        return true;
    if (walk->Refuses() == EngineWalkRefuses::kMaking)
    {
        ErrorString(FormatString("%s was refused: scripts may not make objects while the engine %s.",
                                 ScriptName(gate.fullName).c_str(), walk->What()));
        return false;
    }
    ErrorString(FormatString("%s was refused: it may not create, add, copy, destroy, re-parent, load or find objects "
                             "while the engine %s. Constructors and field initializers run in the middle of that "
                             "work: call it in Awake or Start instead.",
                             ScriptName(gate.fullName).c_str(), walk->What()));
    return false;
}
