// The class registry: the start-up list, derivation, names, production.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

#include <algorithm>
#include <map>

namespace
{

// Checks the class registry against the class list macros it is meant to reflect, and against
// hand-written cases. ListedBases expands the macros into a map from class ID to base ID, and the
// first tests compare registration and derivation with it, ID by ID. Later tests look up names and
// records, produce objects, and register extra callbacks or records to see which one is kept.
// Registrations made by a test go into the shared registry, so those tests use a vacant ID or an
// entry whose handling they are checking. A separate test covers DynamicBitset.
class ClassRegistryTest : public ObjectModelTest
{
};

// The table's own statement of every class's base, independent of the registry.
std::map<int, int> ListedBases()
{
    std::map<int, int> bases;
// Expands each list entry to one map assignment. The map sorts by ID, whatever order the lists are
// written in.
#define KESTROM_TEST_BASE(name, classID, baseClassID, isAbstract) bases[classID] = baseClassID;
    KESTROM_ENGINE_CLASS_LIST(KESTROM_TEST_BASE)
    KESTROM_BASE_ONLY_CLASS_LIST(KESTROM_TEST_BASE)
#undef KESTROM_TEST_BASE
    return bases;
}

TEST_F(ClassRegistryTest, EveryListedClassAndNothingElseIsRegistered)
{
    std::map<int, int> bases = ListedBases();
    EXPECT_EQ(79u, bases.size()) << "77 listed classes and their two base-only classes";
    // An exclusive bound: the loops below run up to 199.
    EXPECT_EQ(200, Object::GetMaxClassID());

    std::vector<int> registered;
    Object::FindAllDerivedClasses(ClassID(Object), registered, false);
    std::vector<int> listed;
    for (const auto& entry : bases)
        listed.push_back(entry.first);
    // The keys of the map ascend, so equality also requires the registry to return its classes in
    // ascending ID order. Object itself is among them.
    EXPECT_EQ(listed, registered);
    for (int unlisted : {7, 10, 19, 199, 1000})
        EXPECT_EQ(nullptr, Object::ClassIDToRTTI(unlisted)) << unlisted;
}

TEST_F(ClassRegistryTest, AClassDerivesFromItsWholeBaseChainAndNothingElse)
{
    std::map<int, int> bases = ListedBases();
    for (int derived = 0; derived < Object::GetMaxClassID(); ++derived)
    {
        for (int base = 0; base < Object::GetMaxClassID(); ++base)
        {
            bool expected = false;
            // Both IDs are looked up with count first, because bases[link] on a missing ID would
            // insert an entry with base 0 and make that ID look listed from then on.
            if (bases.count(derived) != 0 && bases.count(base) != 0)
            {
                // The walk starts at the class itself, so a listed class derives from itself. For
                // 23 the next link is 25; a negative base ends the chain.
                for (int link = derived; link >= 0 && !expected; link = bases[link])
                    expected = link == base;
            }
            ASSERT_EQ(expected, Object::IsDerivedFromClassID(derived, base)) << derived << " from " << base;
        }
    }
}

TEST_F(ClassRegistryTest, DerivationCasesOfNote)
{
    struct Case
    {
        int derived;
        int base;
        bool derives;
    };
    const Case cases[] = {
        {23, 25, true}, {23, 2, true},  {23, 18, true},   {23, 0, true},   {23, 8, false},
        {89, 27, true}, {82, 180, true}, {98, 6, true},   {98, 3, false},  {0, 18, false},
        // Outside the matrix nothing derives, not even from itself.
        {200, 0, false}, {0, 200, false}, {-1, 0, false}, {4, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.derives, Object::IsDerivedFromClassID(c.derived, c.base)) << c.derived << " from " << c.base;

    DelayedCallManager* manager = Make<DelayedCallManager>();
    EXPECT_TRUE(manager->IsDerivedFrom(ClassID(Object)));
    // The cast gives back the same pointer when the class derives from the target, and null
    // otherwise or for a null argument.
    EXPECT_EQ(manager, dynamic_pptr_cast<GameManager>(manager));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<LevelGameManager>(manager));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<EditorExtension>(manager));
    EXPECT_EQ(nullptr, dynamic_pptr_cast<GameManager>(nullptr));
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesGivesExactlyTheSubclasses)
{
    struct Case
    {
        int base;
        bool onlyNonAbstract;
        std::vector<int> expected;
    };
    // A base belongs to its own result unless it is filtered out as abstract: 25 is missing from
    // the first Renderer case and present in the second. An unregistered ID gives an empty list.
    const Case cases[] = {
        {ClassID(Renderer), true, {23, 26, 96, 137}},
        {ClassID(Renderer), false, {23, 25, 26, 96, 137}},
        {ClassID(Collider), true, {64, 65, 135, 136, 143}},
        {ClassID(LevelGameManager), true, {29, 104, 127, 157}},
        {ClassID(Texture), false, {27, 28, 84, 89}},
        {7, false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> found;
        Object::FindAllDerivedClasses(c.base, found, c.onlyNonAbstract);
        EXPECT_EQ(c.expected, found) << c.base << (c.onlyNonAbstract ? " non-abstract" : " all");
    }
}

TEST_F(ClassRegistryTest, NamesAndBasesByID)
{
    EXPECT_EQ(4, Object::StringToClassID("Transform"));
    // Lookup is case-sensitive, and -1 stands for an unknown name.
    EXPECT_EQ(-1, Object::StringToClassID("transform"));
    EXPECT_EQ(98, Object::StringToClassID(std::string("DelayedCallManager")));
    EXPECT_EQ("Transform", Object::ClassIDToString(4));
    EXPECT_EQ("", Object::ClassIDToString(7));
    EXPECT_EQ(&Object::ClassIDToString(7), &Object::ClassIDToString(1000)) << "one shared empty name";

    // Zero is returned both for the root and for an unregistered ID, so the result alone does not
    // tell them apart. The record's null base, checked below, marks the root.
    EXPECT_EQ(0, Object::GetSuperClassID(ClassID(Object)));
    EXPECT_EQ(0, Object::GetSuperClassID(7));
    EXPECT_EQ(25, Object::GetSuperClassID(ClassID(MeshRenderer)));
    EXPECT_EQ(6, Object::GetSuperClassID(ClassID(DelayedCallManager)));

    const ClassRegistration* manager = Object::ClassIDToRTTI(ClassID(DelayedCallManager));
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(sizeof(DelayedCallManager), manager->size);
    EXPECT_FALSE(manager->isAbstract);
    EXPECT_NE(nullptr, manager->factory);
    EXPECT_TRUE(Object::ClassIDToRTTI(ClassID(GlobalGameManager))->isAbstract);
    EXPECT_EQ(nullptr, Object::ClassIDToRTTI(ClassID(Object))->base);

    EXPECT_EQ("DelayedCallManager", Make<DelayedCallManager>()->GetClassName());
}

TEST_F(ClassRegistryTest, ProducingWhatHasNoFactoryGivesNullWithoutUsingAnID)
{
    int before = Make<EditorExtension>()->GetInstanceID();
    // Abstract, unregistered, and listed but not built yet.
    for (int classID : {int(ClassID(GameManager)), 7, int(ClassID(Rigidbody)), -3})
        EXPECT_EQ(nullptr, Object::Produce(classID, 0, nullptr, CreateNormal)) << classID;
    // New objects get instance IDs that step down by 2. Had any of the four failed calls used one
    // up, the gap would be larger than 2.
    EXPECT_EQ(before - 2, Make<EditorExtension>()->GetInstanceID());
}

TEST_F(ClassRegistryTest, ProducedObjectsReturnTheirMemoryToTheirAllocator)
{
    CountingAllocator allocator;
    Object* object = Object::Produce(ClassID(EditorExtension), 0, &allocator, CreateNormal);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(&allocator, object->GetAllocator());
    EXPECT_EQ(ClassID(EditorExtension), object->GetClassIDVirtual());
    DestroySingleObject(object);
    // One block taken and one returned: the object must go back to the allocator it was produced
    // with, not to the default one.
    EXPECT_EQ(1, allocator.allocations);
    EXPECT_EQ(1, allocator.deallocations);

    Object* defaulted = Make<EditorExtension>();
    EXPECT_EQ(&GetKestromDefaultAllocator(), defaulted->GetAllocator());
}

int s_FirstInitializeRuns = 0;
int s_SecondInitializeRuns = 0;
void FirstInitialize()
{
    ++s_FirstInitializeRuns;
}
void SecondInitialize()
{
    ++s_SecondInitializeRuns;
}

TEST_F(ClassRegistryTest, ADuplicateRegistrationIsLoggedOnceAndTheSecondSetKept)
{
    LogCapture log;
    // ID 199 is below the maximum but belongs to no listed class, so these callbacks disturb no
    // engine class.
    RegisterClassCallbacks(199, nullptr, &FirstInitialize, nullptr);
    RegisterClassCallbacks(199, nullptr, &SecondInitialize, nullptr);
    EXPECT_EQ(1, log.Count("ClassID: 199 is already registered. ClassID's have to be unique"));
    EXPECT_EQ(1u, log.Size());

    // Running the callbacks shows which set was kept: the first counter stays at 0.
    InitializeAllClasses();
    EXPECT_EQ(0, s_FirstInitializeRuns);
    EXPECT_EQ(1, s_SecondInitializeRuns);
}

TEST_F(ClassRegistryTest, ASecondRecordForARegisteredIDIsIgnoredSilently)
{
    LogCapture log;
    // For class records the first registration wins, unlike the callback sets above, where the
    // later one replaces the earlier.
    Object::RegisterClass(ClassID(Transform), ClassID(Object), "Other", 8, nullptr, false);
    EXPECT_EQ("Transform", Object::ClassIDToString(ClassID(Transform)));
    EXPECT_EQ(-1, Object::StringToClassID("Other"));
    EXPECT_EQ(0u, log.Size());
}

int s_BoundInitializeRuns = 0;
void BoundInitialize()
{
    ++s_BoundInitializeRuns;
}

TEST_F(ClassRegistryTest, ABoundInitialiseCallbackRunsOnceThroughTheList)
{
    // Starts from a copy of the current implementation, so that binding the new callback leaves
    // its other members as they were.
    ClassImplementation implementation = *GetClassImplementation(ClassID(EditorExtension));
    implementation.initializeClass = &BoundInitialize;
    SetClassImplementation(ClassID(EditorExtension), implementation);
    InitializeAllClasses();
    EXPECT_EQ(1, s_BoundInitializeRuns);
}

TEST(DynamicBitsetTest, BitsPastTheCountStayClear)
{
    DynamicBitset bits;
    // 40 bits need two 32-bit words. The second holds bits 32 to 39, so its value is 0xFF and the
    // 24 bits past the count are zero.
    bits.resize(40, true);
    EXPECT_EQ(2u, bits.word_count());
    EXPECT_EQ(0xFFu, bits.words()[1]);
    bits.reset(3);
    // Growing fills just the new bits, 40 to 69, with the given value; bits 3 and 39 keep theirs.
    bits.resize(70, false);
    EXPECT_FALSE(bits.test(3));
    EXPECT_TRUE(bits.test(39));
    EXPECT_FALSE(bits.test(40));
    EXPECT_FALSE(bits.test(69));
    // Leaves four bits in the second word, hence 0xF. The dropped bits must be cleared, or they
    // would come back when the set grows again.
    bits.resize(36);
    EXPECT_EQ(0xFu, bits.words()[1]);
    bits.resize(40, true);
    EXPECT_EQ(0xFFu, bits.words()[1]);
    // Unlike resize, assign overwrites the bits already there.
    bits.assign(10, false);
    EXPECT_EQ(0u, bits.words()[0]);
    bits.resize(0);
    EXPECT_EQ(nullptr, bits.words());
    EXPECT_EQ(0u, bits.size());
}

} // namespace
