/*
 * Turns per-class callbacks into class records, then flattens the base links of those records into
 * a bit matrix so that a derivation test needs no walk up the chain. Callbacks are gathered first
 * in a table indexed by class ID; BuildClassRegistry runs the register ones, which fill gRTTI and
 * the name map through Object::RegisterClass, and sizes and fills the matrix from the result.
 * InitializeAllClasses and CleanupAllClasses later run over the same table. The lookups and
 * Object::Produce read only the records, which outlive the callback table.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"

#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <map>
#include <memory>

namespace
{

struct ClassCallbacks
{
    ClassCallback* registerClass = nullptr;
    ClassCallback* initializeClass = nullptr;
    ClassCallback* cleanupClass = nullptr;

    bool IsEmpty() const { return !registerClass && !initializeClass && !cleanupClass; }
};

// Orders names by their text. Comparing the pointers would find a name only through the very
// pointer stored as key.
struct CStringLess
{
    bool operator()(const char* left, const char* right) const { return std::strcmp(left, right) < 0; }
};

// Records never move once inserted: base pointers and the name map's keys point into them.
std::map<int, ClassRegistration> gRTTI;
std::map<const char*, int, CStringLess> s_ClassNameToID;
DynamicBitset s_DerivationMatrix;
DynamicBitset s_RegisteredClasses;
// Created by the first registration; CleanupAllClasses discards it.
std::unique_ptr<std::vector<ClassCallbacks>> s_ClassCallbacks;

const std::string& EmptyClassName()
{
    static const std::string s_Empty;
    return s_Empty;
}

// A class counts as derived from itself, since the walk starts at the record itself. It ends at
// the record whose base is null.
bool DerivesFrom(const ClassRegistration* derived, const ClassRegistration* base)
{
    for (const ClassRegistration* record = derived; record != nullptr; record = record->base)
    {
        if (record == base)
            return true;
    }
    return false;
}

// Yields an exclusive bound: a highest registered ID of 180 gives 181. A nonzero ms_MaxClassID set
// beforehand takes precedence over that.
int DetermineMaxClassID()
{
    int highestPlusOne = gRTTI.empty() ? 0 : gRTTI.rbegin()->first + 1;
    int maxClassID = Object::GetMaxClassID();
    if (maxClassID == 0)
        return highestPlusOne;
    // The matrix then has no rows for the highest classes; the bit test keeps
    // them out, answering that they derive from nothing.
    if (maxClassID < highestPlusOne)
        AssertString("ms_MaxClassID < (--gRTTI.end ())->first + 1");
    return maxClassID;
}

// Row is the derived class, column the base. With a bound of 200, Transform (4) under Component
// (2) sets bit 4 * 200 + 2 = 802, and bit 804 for itself. IDs without a record keep an empty row
// and column.
void BuildDerivationTables(int maxClassID)
{
    std::vector<const ClassRegistration*> records(maxClassID);
    for (int classID = 0; classID < maxClassID; ++classID)
        records[classID] = Object::ClassIDToRTTI(classID);

    s_DerivationMatrix.assign(static_cast<size_t>(maxClassID) * maxClassID, false);
    s_RegisteredClasses.assign(maxClassID, false);
    for (int derived = 0; derived < maxClassID; ++derived)
    {
        if (records[derived] == nullptr)
            continue;
        s_RegisteredClasses.set(derived);
        for (int base = 0; base < maxClassID; ++base)
        {
            if (records[base] != nullptr && DerivesFrom(records[derived], records[base]))
                s_DerivationMatrix.set(static_cast<size_t>(derived) * maxClassID + base);
        }
    }
}

} // namespace

int Object::ms_MaxClassID = 0;
const uint32_t* Object::ms_DerivationMatrixWords = nullptr;

void RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                            ClassCallback* cleanupClass)
{
    if (classID < 0)
    {
        ErrorString(FormatString("ClassID: %d can not be registered", classID));
        return;
    }
    if (!s_ClassCallbacks)
        s_ClassCallbacks.reset(new std::vector<ClassCallbacks>());
    std::vector<ClassCallbacks>& table = *s_ClassCallbacks;
    // IDs are sparse, so the table grows to the highest one seen; the gaps hold null callbacks,
    // which the run skips. The entry reference below is taken only after this, because resizing
    // may move the elements.
    if (table.size() < static_cast<size_t>(classID) + 1)
        table.resize(classID + 1);

    ClassCallbacks& entry = table[classID];
    if (!entry.IsEmpty())
    {
        LogAssertMessageString(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classID),
                               0, __FILE__, __LINE__, kLogModeFatal);
    }
    entry.registerClass = registerClass;
    entry.initializeClass = initializeClass;
    entry.cleanupClass = cleanupClass;
}

// Indexed, not iterated: the table stays valid even if a callback registers more.
static void RunEveryClassCallback(ClassCallback* ClassCallbacks::*which)
{
    for (size_t classID = 0; s_ClassCallbacks && classID < s_ClassCallbacks->size(); ++classID)
    {
        ClassCallback* callback = (*s_ClassCallbacks)[classID].*which;
        if (callback != nullptr)
            callback();
    }
}

void BuildClassRegistry()
{
    if (!s_ClassCallbacks)
        return;
    // Must come first: the bound is read from the highest record, and the matrix from the base
    // links.
    RunEveryClassCallback(&ClassCallbacks::registerClass);

    int maxClassID = DetermineMaxClassID();
    Object::ms_MaxClassID = maxClassID;
    BuildDerivationTables(maxClassID);
    // Taken after the build, because assigning the bitset may replace the storage this pointer
    // refers to.
    Object::ms_DerivationMatrixWords = s_DerivationMatrix.words();
}

void InitializeAllClasses()
{
    RunEveryClassCallback(&ClassCallbacks::initializeClass);
}

void CleanupAllClasses()
{
    RunEveryClassCallback(&ClassCallbacks::cleanupClass);
    // With the table gone, a later run of callbacks does nothing.
    s_ClassCallbacks.reset();
}

// ---- Object's registry queries ----------------------------------------------------

void Object::RegisterClass(int classID, int baseClassID, const char* name, size_t size, ObjectFactory* factory,
                           bool isAbstract)
{
    // The first registration wins. Repeats are normal, as each class enters its base first and
    // many share one.
    if (gRTTI.count(classID) != 0)
        return;
    ClassRegistration& record = gRTTI[classID];
    // The base has to be registered by now; an unknown ID gives null and ends the chain here, as
    // -1 does for Object.
    record.base = ClassIDToRTTI(baseClassID);
    record.factory = factory;
    record.classID = classID;
    record.name = name;
    record.size = size;
    record.isAbstract = isAbstract;
    // The key points into the record's own string, so it does not depend on the caller's buffer.
    s_ClassNameToID[record.name.c_str()] = classID;
}

const ClassRegistration* Object::ClassIDToRTTI(int classID)
{
    std::map<int, ClassRegistration>::const_iterator found = gRTTI.find(classID);
    return found != gRTTI.end() ? &found->second : nullptr;
}

int Object::StringToClassID(const char* name)
{
    std::map<const char*, int, CStringLess>::const_iterator found = s_ClassNameToID.find(name);
    return found != s_ClassNameToID.end() ? found->second : -1;
}

int Object::StringToClassID(const std::string& name)
{
    return StringToClassID(name.c_str());
}

const std::string& Object::ClassIDToString(int classID)
{
    const ClassRegistration* record = ClassIDToRTTI(classID);
    return record != nullptr ? record->name : EmptyClassName();
}

// Zero stands for an unknown class and for one without a base, but is also the ID of Object, so it
// does not tell these cases apart.
int Object::GetSuperClassID(int classID)
{
    const ClassRegistration* record = ClassIDToRTTI(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

// Appends to result without clearing it, in ascending class ID.
void Object::FindAllDerivedClasses(int classID, std::vector<int>& result, bool onlyNonAbstract)
{
    for (std::map<int, ClassRegistration>::const_iterator it = gRTTI.begin(); it != gRTTI.end(); ++it)
    {
        if (onlyNonAbstract && it->second.isAbstract)
            continue;
        if (IsDerivedFromClassID(it->first, classID))
            result.push_back(it->first);
    }
}

Object* Object::Produce(int classID, int instanceID, BaseAllocator* allocator, ObjectCreationMode mode)
{
    const ClassRegistration* record = ClassIDToRTTI(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    if (allocator == nullptr)
        allocator = &GetKestromDefaultAllocator();

    Object* object = record->factory(allocator, mode);
    if (object == nullptr)
        return nullptr;

    // A given ID is kept, and registered only in the two modes tested here; in any other mode the
    // object carries its ID unregistered.
    if (instanceID != 0)
    {
        object->m_InstanceID = instanceID;
        if (mode == CreateNormal)
            object->RegisterInstanceID();
        else if (mode == CreateUnderObjectLock)
            object->RegisterInstanceIDNoLock();
        return object;
    }
    // Without a given ID one is always allocated; the NoLock variant is for callers that already
    // hold the object lock.
    if (mode == CreateUnderObjectLock)
        object->AllocateAndAssignInstanceIDNoLock();
    else
        object->AllocateAndAssignInstanceID();
    return object;
}
