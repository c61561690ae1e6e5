#pragma once
// Object: the root of every engine object (game objects, components, assets,
// settings managers). An object knows the allocator that made it, carries its
// instance ID, a 16-bit flag word and the link to its managed wrapper.
//
// Objects are made only by their class's factory (Object::Produce) and end
// only through DestroySingleObject, which returns the memory to the object's
// own allocator. Casts between engine classes test the class registry's
// derivation matrix (dynamic_pptr_cast); the language's RTTI is not used.
//
// Sections: creation modes - class declaration macros - Object - the object
// lock and destruction - typed casts.

#include "Runtime/BaseClasses/ClassIDs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BaseAllocator;
struct ClassRegistration;
struct ScriptingObject;

// The four serialization visitors. Each persistent class instantiates its one
// Transfer template for all of them (DECLARE_OBJECT_SERIALIZE).
class TypeTreeTransfer;
class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
// The data tool's fifth visitor: fills an object from its text source.
class JSONReadTransfer;

// How Object::Produce registers a new object (see Produce).
// The hide flags of the objects the engine makes for itself (built-in
// textures and shaders, run-time meshes and materials): hidden, never saved,
// not editable.
constexpr int kEngineObjectHideFlags = 13;

enum ObjectCreationMode
{
    CreateNormal = 0,            // no lock held; registered under the object lock
    CreateFromLoadingThread = 1, // ID known; the persistent manager registers it later
    CreateUnderObjectLock = 2,   // the caller holds the object lock
};

// Why AwakeFromLoad runs.
enum AwakeFromLoadMode
{
    kAwakeFromCreate = 0,         // created with defaults
    kAwakeFromMainThreadLoad = 1, // loaded on the main thread
    kAwakeFromThreadedLoad = 3,   // loaded on the loading thread
    kAwakeFromCopy = 4,           // serialized data was copied in (cloning)
    kAwakeFromActivation = 8,     // its game object was activated
};

class Object;
typedef Object* ObjectFactory(BaseAllocator* allocator, ObjectCreationMode mode);

// Inside the class body of every engine class below Object:
//   class Transform : public Component { DECLARE_OBJECT_CLASS(Transform, Component) ... };
// The class ID is ClassID(ClassName) (ClassIDs.h). Ends in the public section.
#define DECLARE_OBJECT_CLASS(ClassName, BaseClassName)                      \
public:                                                                     \
    typedef BaseClassName Super;                                            \
    static int GetClassIDStatic() { return ClassID(ClassName); }            \
    static const char* GetClassStringStatic() { return #ClassName; }       \
    int GetClassIDVirtual() const override { return ClassID(ClassName); } \
                                                                            \
public:

// Inside the class body of every persistent class: the class's one Transfer
// routine (defined by the class, running Super::Transfer first) and the four
// serialization slots that run it. The slots are defined in the class's
// source by IMPLEMENT_OBJECT_SERIALIZE (ObjectSerialize.h).
#define DECLARE_OBJECT_SERIALIZE()                                      \
public:                                                                 \
    template <class TransferFunction>                                   \
    void Transfer(TransferFunction& transfer);                          \
    void TransferTypeTree(TypeTreeTransfer& transfer) override;         \
    void TransferWrite(BinaryWriteTransfer& transfer) override;         \
    void TransferRead(BinaryReadTransfer& transfer) override;           \
    void TransferRemapPPtr(PPtrRemapTransfer& transfer) override;       \
    void TransferJSONRead(JSONReadTransfer& transfer) override;         \
                                                                        \
public:

class Object
{
public:
    static int GetClassIDStatic() { return ClassID(Object); }
    static const char* GetClassStringStatic() { return "Object"; }

    // The mode is for subclasses; Object keeps only the allocator.
    Object(BaseAllocator* allocator, ObjectCreationMode mode);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // ---- Identity and flags --------------------------------------------------

    int GetInstanceID() const { return m_InstanceID; }
    BaseAllocator* GetAllocator() const { return m_Allocator; }

    bool IsPersistent() const { return (m_Flags & kPersistentFlag) != 0; }
    void SetIsPersistent(bool persistent);
    int GetHideFlags() const { return (m_Flags & kHideFlagsMask) >> kHideFlagsShift; }
    // An 8-bit scratch mark for marking algorithms; the rest of the word is kept.
    uint32_t GetTemporaryFlags() const { return (m_Flags & kTemporaryFlagsMask) >> kTemporaryFlagsShift; }
    void SetTemporaryFlags(uint32_t flags);

    // ---- Overridable operations, in slot order -------------------------------

    virtual void AwakeFromLoad(AwakeFromLoadMode mode) {}
    virtual void AwakeFromLoadThreaded() {}
    // Repairs references after loading.
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    // Defaults derived from the surroundings.
    virtual void SmartReset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    // Runs on the destination of a copy of serialized data, before AwakeFromLoad(kAwakeFromCopy).
    virtual void ClearTransientState();
    // The asset garbage collector marks such an object reached without following its references.
    virtual bool ShouldSkipReferenceTracking() const { return false; }
    virtual int GetClassIDVirtual() const { return ClassID(Object); }
    // Keeps the low 4 bits of flags.
    virtual void SetHideFlags(int flags);
    // Bytes of large data the object holds.
    virtual size_t GetRuntimeMemorySize() const { return 0; }
    virtual bool IsScriptComponent() const { return false; }

    // Serialization slots: empty here; DECLARE_OBJECT_SERIALIZE overrides all
    // but TransferReadSwapped, which no class implements (data in the other
    // byte order keeps its constructed values).
    virtual void TransferTypeTree(TypeTreeTransfer& transfer) {}
    virtual void TransferWrite(BinaryWriteTransfer& transfer) {}
    virtual void TransferReadSwapped(BinaryReadTransfer& transfer) {}
    virtual void TransferRead(BinaryReadTransfer& transfer) {}
    virtual void TransferRemapPPtr(PPtrRemapTransfer& transfer) {}
    // The data tool builds serialized files from text sources through this one.
    virtual void TransferJSONRead(JSONReadTransfer& transfer) {}

    // Object and EditorExtension transfer no fields; a class's Transfer runs
    // Super::Transfer first, so streams list the most basic fields first.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }

    // ---- Class registry (ClassRegistry.cpp) ---------------------------------

    static void RegisterClass(int classID, int baseClassID, const char* name, size_t size,
                              ObjectFactory* factory, bool isAbstract);
    static const ClassRegistration* ClassIDToRTTI(int classID);
    static int StringToClassID(const char* name);
    static int StringToClassID(const std::string& name);
    static const std::string& ClassIDToString(int classID);
    static int GetSuperClassID(int classID);
    static void FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract);
    static Object* Produce(int classID, int instanceID, BaseAllocator* allocator, ObjectCreationMode mode);

    // Rows and columns of the derivation matrix; set before classes register.
    static void SetMaxClassID(int maxClassID) { ms_MaxClassID = maxClassID; }
    static int GetMaxClassID() { return ms_MaxClassID; }

    // One multiply-add and one bit test; IDs outside the matrix derive from nothing.
    static bool IsDerivedFromClassID(int derivedClassID, int baseClassID)
    {
        unsigned maxClassID = static_cast<unsigned>(ms_MaxClassID);
        if (static_cast<unsigned>(derivedClassID) >= maxClassID || static_cast<unsigned>(baseClassID) >= maxClassID)
            return false;
        unsigned bit = static_cast<unsigned>(derivedClassID) * maxClassID + static_cast<unsigned>(baseClassID);
        return (ms_DerivationMatrixWords[bit >> 5] >> (bit & 31)) & 1;
    }
    bool IsDerivedFrom(int classID) const { return IsDerivedFromClassID(GetClassIDVirtual(), classID); }
    const std::string& GetClassName() const { return ClassIDToString(GetClassIDVirtual()); }

    // ---- Instance IDs and the registry of live objects (BaseObject.cpp) -----

    // Gives the object the next run-time ID (-12, -14, ...) and registers it.
    Object* AllocateAndAssignInstanceID();
    Object* AllocateAndAssignInstanceIDNoLock();
    // Registers the object under the ID it carries; an ID already present keeps its first entry.
    void RegisterInstanceID();
    void RegisterInstanceIDNoLock();
    // No lock, no loading: main thread only.
    static Object* IDToPointer(int instanceID);
    static Object* IDToPointerLocked(int instanceID);
    // In memory, or the persistent manager can load it.
    static bool IsObjectAvailable(int instanceID);
    // Sets to 0 every ID of the array that is live; the caller holds the object lock.
    static void RemoveLoadedInstanceIDs(int* instanceIDs, int count);
    // Counts the live objects derived from classID, appending them when a list is given.
    static int FindObjectsOfType(int classID, std::vector<Object*>* result);
    static int FindInstanceIDsOfType(int classID, std::vector<int>* result);
    // After the global managers are loaded: later run-time IDs start at -10002.
    static void LowerRuntimeInstanceIDCounter();

    // Introspection of the registry of live objects, for tests and statistics.
    static size_t GetLiveObjectCount();
    static size_t GetInstanceIDMapBucketCount();

    // ---- The managed wrapper -------------------------------------------------

    // With a wrapper: keeps it through a strong pinned handle. With null:
    // releases the cached wrapper and clears its pointer to this object.
    void SetCachedScriptingObject(ScriptingObject* wrapper);
    ScriptingObject* GetCachedScriptingObject() const { return m_CachedScriptingObject; }
    uint32_t GetScriptingGCHandle() const { return m_ScriptingGCHandle; }
    // The asset garbage collector weakens wrappers, collects, then strengthens
    // them: a wrapper that survived means scripts still reference the object.
    void MakeScriptingReferenceWeak();
    bool MakeScriptingReferenceStrong();

protected:
    // Erases the ID from the registry and releases the wrapper. Objects end
    // only through DestroySingleObject.
    virtual ~Object();

private:
    friend void DeleteObjectInternal(Object* object);

    enum
    {
        kPersistentFlag = 1 << 0,
        kHideFlagsShift = 1,
        kHideFlagsMask = 0xF << kHideFlagsShift,
        kTemporaryFlagsShift = 5,
        kTemporaryFlagsMask = 0xFF << kTemporaryFlagsShift,
    };

    void InsertIntoRegistry();

    BaseAllocator* m_Allocator;
    int32_t m_InstanceID;
    uint16_t m_Flags;
    uint32_t m_ScriptingGCHandle;
    ScriptingObject* m_CachedScriptingObject;

    static int ms_MaxClassID;
    static const uint32_t* ms_DerivationMatrixWords;
    friend void BuildClassRegistry();
};

// ---- The object lock and destruction ----------------------------------------

// The recursive object lock guards ID assignment, the registry of live objects
// and deletion. Callers that create or integrate several objects take it once.
void LockObjectCreation();
void UnlockObjectCreation();

// Destroys one object now: unhooks a persistent object from its file, then runs
// the destructors and frees the memory under the object lock. Null does nothing.
void DestroySingleObject(Object* object);
// Destructor plus deallocation through the object's allocator; the caller holds the lock.
void DeleteObjectInternal(Object* object);

// Scripts that a call runs may destroy what the caller holds: the caller
// finds it again by the instance ID it took before the call. True when that
// ID still names this very object. Main thread only.
inline bool IsStillAlive(int instanceID, const Object* object)
{
    return object != nullptr && Object::IDToPointer(instanceID) == object;
}

// Set while physics dispatches trigger and contact callbacks: immediate
// destruction is refused then.
void SetDisableImmediateDestruction(bool disable);
bool GetDisableImmediateDestruction();

// ---- Typed casts --------------------------------------------------------------

// The object as a T when it is of class T or derives from it, else null. An
// object of T's exact class passes even when T is outside the class registry.
template <class T>
T* dynamic_pptr_cast(Object* object)
{
    if (object == nullptr)
        return nullptr;
    int classID = object->GetClassIDVirtual();
    if (classID == T::GetClassIDStatic() || Object::IsDerivedFromClassID(classID, T::GetClassIDStatic()))
        return static_cast<T*>(object);
    return nullptr;
}

template <>
inline Object* dynamic_pptr_cast<Object>(Object* object)
{
    return object;
}
