/*
 * Turns the engine's class list into runtime type registrations. The list supplies name, class ID,
 * base and abstractness, while a separate table indexed by class ID holds what native code binds:
 * size, factory and class hooks. RegisterAllClasses binds the object-model classes, then hands
 * over three callbacks per engine class. Each callback reads the binding table when it runs, so a
 * binding has to be in place by then.
 */
#include "Runtime/BaseClasses/EngineClassList.h"

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

namespace
{

struct ListedClass
{
    const char* name;
    int classID;
    int baseClassID;
    bool isAbstract;
};

const ListedClass kListedClasses[] = {
#define KESTROM_LISTED_CLASS_ROW(name, classID, baseClassID, isAbstract) {#name, classID, baseClassID, isAbstract},
    KESTROM_ENGINE_CLASS_LIST(KESTROM_LISTED_CLASS_ROW) KESTROM_BASE_ONLY_CLASS_LIST(KESTROM_LISTED_CLASS_ROW)
#undef KESTROM_LISTED_CLASS_ROW
};

std::vector<ClassImplementation> s_ClassImplementations;

const ListedClass* FindListedClass(int classID)
{
    for (const ListedClass& listed : kListedClasses)
    {
        if (listed.classID == classID)
            return &listed;
    }
    return nullptr;
}

// A listed class's register callback: its base first, when that is missing.
void RegisterListedClass(int classID)
{
    const ListedClass* listed = FindListedClass(classID);
    // A class may already be registered because a derived class's callback ran first and pulled it
    // in as its base; its own callback then does nothing.
    if (listed == nullptr || Object::ClassIDToRTTI(classID) != nullptr)
        return;
    // A negative base ID marks a root and ends the recursion.
    if (listed->baseClassID >= 0 && Object::ClassIDToRTTI(listed->baseClassID) == nullptr)
        RegisterListedClass(listed->baseClassID);

    const ClassImplementation* implementation = GetClassImplementation(classID);
    // A class with no binding is still registered, with size 0 and no factory, so its name and
    // place in the hierarchy are known.
    ObjectFactory* factory = implementation != nullptr && !listed->isAbstract ? implementation->factory : nullptr;
    size_t size = implementation != nullptr ? implementation->size : 0;
    Object::RegisterClass(classID, listed->baseClassID, listed->name, size, factory, listed->isAbstract);
}

// The callback table holds plain functions without arguments: one of each
// per listed class ID, looking up the class's binding when they run.
template <int kClassID>
void RegisterListedClassCallback()
{
    RegisterListedClass(kClassID);
}

template <int kClassID>
void InitializeListedClassCallback()
{
    const ClassImplementation* implementation = GetClassImplementation(kClassID);
    if (implementation != nullptr && implementation->initializeClass != nullptr)
        implementation->initializeClass();
}

template <int kClassID>
void CleanupListedClassCallback()
{
    const ClassImplementation* implementation = GetClassImplementation(kClassID);
    if (implementation != nullptr && implementation->cleanupClass != nullptr)
        implementation->cleanupClass();
}

void BindObjectModelClasses()
{
    ClassImplementation object;
    object.size = sizeof(Object);
    SetClassImplementation(ClassID(Object), object);
    RegisterClassImplementation<EditorExtension>();
    RegisterClassImplementation<GameManager>();
    RegisterClassImplementation<GlobalGameManager>();
    RegisterClassImplementation<LevelGameManager>();
    RegisterClassImplementation<DelayedCallManager>();
    RegisterClassImplementation<Transform>();
}

} // namespace

void SetClassImplementation(int classID, const ClassImplementation& implementation)
{
    if (classID < 0)
        return;
    // Binding ID 5 in an empty table grows it to 6 entries, leaving 0 to 4 value-initialized.
    // Binding an ID again replaces its entry.
    if (s_ClassImplementations.size() <= static_cast<size_t>(classID))
        s_ClassImplementations.resize(classID + 1);
    s_ClassImplementations[classID] = implementation;
}

const ClassImplementation* GetClassImplementation(int classID)
{
    if (classID < 0 || static_cast<size_t>(classID) >= s_ClassImplementations.size())
        return nullptr;
    // An unbound ID below the table's size gives a value-initialized entry, not null, so callers
    // also test the members. The pointer dangles once a later binding grows the vector.
    return &s_ClassImplementations[classID];
}

bool IsListedClassAbstract(int classID)
{
    const ListedClass* listed = FindListedClass(classID);
    return listed != nullptr && listed->isAbstract;
}

void RegisterAllClasses()
{
    BindObjectModelClasses();
    Object::SetMaxClassID(kEngineMaxClassID);
#define KESTROM_REGISTER_LISTED_CLASS(name, classID, baseClassID, isAbstract)                                     \
    RegisterClassCallbacks(classID, &RegisterListedClassCallback<classID>, &InitializeListedClassCallback<classID>, \
                           &CleanupListedClassCallback<classID>);
    // Base-only classes get no callbacks here; they are registered when a class derived from them
    // finds its base missing.
    KESTROM_ENGINE_CLASS_LIST(KESTROM_REGISTER_LISTED_CLASS)
#undef KESTROM_REGISTER_LISTED_CLASS
}
