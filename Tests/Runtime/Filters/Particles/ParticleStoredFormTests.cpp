// The stored forms of the particle, line and trail classes: versions, field
// order and alignment in their type trees, a binary round trip of every
// class, and the registered ones written by the data tool and read back.

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The bit in a type tree node's metaFlags that the table below compares with its alignedAfter
// column.
const TransferMetaFlags kAlignAfter = TransferMetaFlags(0x4000);

class ParticleStoredFormTest : public ParticleTest
{
protected:
    // Written, read into a fresh object and written again: the same bytes.
    void ExpectRoundTrip(Object& object)
    {
        // A field that is written but not read back leaves the default in the copy, and the second
        // set of bytes then differs from the first. The copy has no game object of its own and
        // belongs to m_Made.
        std::vector<UInt8> bytes, again;
        WriteObjectToVector(object, bytes);
        Object* copy = m_Made.Produce(object.GetClassIDVirtual());
        // A fatal failure here leaves only this helper, so the caller's loop goes on to the next
        // class.
        ASSERT_NE(nullptr, copy) << object.GetClassName();
        ReadObjectFromVector(*copy, bytes);
        WriteObjectToVector(*copy, again);
        EXPECT_EQ(bytes, again) << object.GetClassName();
    }
    MadeObjects m_Made;

    void TearDown() override
    {
        // The copies are destroyed before the base TearDown removes the game objects and the
        // managers.
        m_Made.DestroySurvivors();
        ParticleTest::TearDown();
    }
};
} // namespace

TEST_F(ParticleStoredFormTest, TypeTreesCarryVersionsOrderAndAlignment)
{
    GameObject& system = MakeObject("System", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    GameObject& meshSystem = MakeObject("Mesh system", {"MeshParticleEmitter", "WorldParticleCollider"});
    GameObject& trails = MakeObject("Ribbons", {"TrailRenderer", "LineRenderer"});
    // A class may appear twice to check two of its fields. The same field name can differ between
    // classes: m_OneShot is followed by an alignment in the ellipsoid emitter but not in the mesh
    // emitter, where m_Systematic carries it. Moving an alignment shifts the bytes of whatever is
    // stored after it.
    const struct
    {
        Object* object;
        int version;
        const char* field;      // a field and whether an alignment follows it
        bool alignedAfter;
    } cases[] = {
        {&Get<EllipsoidParticleEmitter>(system), 2, "m_OneShot", true},
        {&Get<EllipsoidParticleEmitter>(system), 2, "m_Emit", true},
        {&Get<MeshParticleEmitter>(meshSystem), 2, "m_OneShot", false},
        {&Get<MeshParticleEmitter>(meshSystem), 2, "m_Systematic", true},
        {&Get<ParticleAnimator>(system), 1, "Does Animate Color?", true},
        {&Get<ParticleRenderer>(system), 2, "UV Animation", false},
        {&Get<WorldParticleCollider>(meshSystem), 1, "m_SendCollisionMessage", true},
        {&Get<TrailRenderer>(trails), 1, "m_Autodestruct", false},
        {&Get<LineRenderer>(trails), 1, "m_UseWorldSpace", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.object->GetClassName() + " " + c.field);
        TypeTree root;
        GenerateTypeTree(*c.object, root);
        EXPECT_EQ(c.version, root.version);
        // The path is the stored name, spaces and question marks included, and it need not look
        // like a member name. Renaming one breaks the lookup.
        const TypeTree* node = FindTypeTreeNodeByPath(root, c.field);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(c.alignedAfter, (node->metaFlags & kAlignAfter) != 0);
    }
    TypeTree emitter;
    GenerateTypeTree(Get<EllipsoidParticleEmitter>(system), emitter);
    // Pins the last field of the ellipsoid emitter, so a field added after it fails here even if
    // every entry of the table still holds.
    EXPECT_EQ("m_MinEmitterRange", emitter.children.back().fieldName);
    const TypeTree* tiles = FindTypeTreeNodeByPath(emitter, "m_Ellipsoid");
    ASSERT_NE(nullptr, tiles);
}

TEST_F(ParticleStoredFormTest, EveryClassRoundTrips)
{
    GameObject& system = MakeObject("System", {"EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    GameObject& meshSystem = MakeObject("Mesh system", {"MeshParticleEmitter", "WorldParticleCollider"});
    GameObject& ribbons = MakeObject("Ribbons", {"TrailRenderer", "LineRenderer"});
    // Values are set away from those of a fresh object, because a field that is never read back
    // would go unnoticed if both objects held the same default.
    Get<EllipsoidParticleEmitter>(system).SetEllipsoid(Vector3f(1, 2, 3));
    Get<ParticleAnimator>(system).SetColorAnimation(2, ColorRGBA32(1, 2, 3, 4));
    Get<ParticleAnimator>(system).SetAutodestruct(true);
    Get<ParticleRenderer>(system).SetUVAnimation(4, 2, 3.0f);
    Get<MeshParticleEmitter>(meshSystem).SetNormalVelocity(1, 2);
    Get<WorldParticleCollider>(meshSystem).SetCollidesWith(0x55);
    Get<TrailRenderer>(ribbons).GetColors().keys[3] = ColorRGBA32(9, 8, 7, 6);
    // Three points make the array's length part of the comparison as well as its contents.
    Get<LineRenderer>(ribbons).SetPositions({Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)});
    Object* objects[] = {&Get<EllipsoidParticleEmitter>(system), &Get<ParticleAnimator>(system),
                         &Get<ParticleRenderer>(system),         &Get<MeshParticleEmitter>(meshSystem),
                         &Get<WorldParticleCollider>(meshSystem), &Get<TrailRenderer>(ribbons),
                         &Get<LineRenderer>(ribbons)};
    for (Object* object : objects)
        ExpectRoundTrip(*object);
}

// ---- Through the data tool ------------------------------------------------------------------------

namespace
{
// One game object with five components, each an entry in the same list. Objects refer to each
// other by name, while the test loads them by id. Colours are packed with red in the lowest byte:
// 4278190335 is 0xFF0000FF, red 255 and alpha 255. Fields that are left out, such as the emitter's
// energies, are not checked by the test.
const char* const kSource = R"({
  "output": "level",
  "objects": [
    { "name": "Sparks", "class": "GameObject", "id": 1, "fields": {
        "m_Name": "Sparks", "m_IsActive": true,
        "m_Component": [ { "first": 4, "second": "SparksTransform" }, { "first": 15, "second": "SparksEmitter" },
                         { "first": 12, "second": "SparksAnimator" }, { "first": 26, "second": "SparksRenderer" },
                         { "first": 96, "second": "SparksTrail" } ] } },
    { "name": "SparksTransform", "class": "Transform", "id": 2, "fields": {
        "m_GameObject": "Sparks", "m_LocalRotation": { "x": 0, "y": 0, "z": 0, "w": 1 },
        "m_LocalScale": { "x": 1, "y": 1, "z": 1 } } },
    { "name": "SparksEmitter", "class": "EllipsoidParticleEmitter", "id": 3, "fields": {
        "m_GameObject": "Sparks", "m_Enabled": true, "m_Emit": true, "minSize": 0.2, "maxSize": 0.4,
        "minEmission": 5, "maxEmission": 7, "Simulate in Worldspace?": false, "m_OneShot": true,
        "m_Ellipsoid": { "x": 2, "y": 3, "z": 4 }, "m_MinEmitterRange": 0.5 } },
    { "name": "SparksAnimator", "class": "ParticleAnimator", "id": 4, "fields": {
        "m_GameObject": "Sparks", "colorAnimation[2]": { "rgba": 4278190335 }, "damping": 0.5,
        "autodestruct": true } },
    { "name": "SparksRenderer", "class": "ParticleRenderer", "id": 5, "fields": {
        "m_GameObject": "Sparks", "m_Enabled": true, "m_StretchParticles": 3,
        "UV Animation": { "x Tile": 2, "y Tile": 4, "cycles": 2 } } },
    { "name": "SparksTrail", "class": "TrailRenderer", "id": 6, "fields": {
        "m_GameObject": "Sparks", "m_Enabled": true, "m_Time": 2, "m_StartWidth": 0.5, "m_EndWidth": 0.25,
        "m_Colors": { "m_Color[4]": { "rgba": 255 } }, "m_Autodestruct": true } }
  ]
})";

// Builds on the data tool's fixture and not on ParticleTest, since Build, LoadAs and the stored
// objects come from there.
class ParticleDataTest : public DataToolTest
{
};
} // namespace

TEST_F(ParticleDataTest, RegisteredClassesReadBackWhatTheToolWrote)
{
    // The mesh emitter, the world collider and the line renderer are absent from the source,
    // because they are kept off the class list and only entered for tests.
    ASSERT_TRUE(Build({{"level.json", kSource}})) << ::testing::PrintToString(m_Errors);
    EllipsoidParticleEmitter* emitter = LoadAs<EllipsoidParticleEmitter>("level", 3);
    // Each pointer is checked with a fatal assertion, so a class that fails to load ends the test
    // before it is used.
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(0.4f, emitter->GetMaxSize());
    EXPECT_EQ(7.0f, emitter->GetMaxEmission());
    EXPECT_FALSE(emitter->GetUseWorldSpace());
    EXPECT_TRUE(emitter->GetOneShot());

    ParticleAnimator* animator = LoadAs<ParticleAnimator>("level", 4);
    ASSERT_NE(nullptr, animator);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), animator->GetColorAnimation(2));
    EXPECT_EQ(0.5f, animator->GetDamping());
    // The stored form holds a plain true, which reads back as the armed state and not as one
    // further on.
    EXPECT_EQ(ParticleAnimator::kAutodestructArmed, animator->GetAutodestructState());

    ParticleRenderer* renderer = LoadAs<ParticleRenderer>("level", 5);
    ASSERT_NE(nullptr, renderer);
    EXPECT_EQ(kParticleBackStretch, renderer->GetStretchMode());
    // The frame count is 2 x 4 tiles = 8. The two cycles repeat the frames and do not add to the
    // count.
    EXPECT_EQ(8, renderer->GetUVFrameCount());

    TrailRenderer* trail = LoadAs<TrailRenderer>("level", 6);
    ASSERT_NE(nullptr, trail);
    // A packed value of 255 fills only the lowest byte, so red is 255 and alpha is 0.
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 0), trail->GetColors().keys[4]);
    EXPECT_EQ(1, trail->GetAutodestructState());
    // The loaded objects came from the stored file and not from MakeObject, so no list of game
    // objects covers them and they are destroyed here.
    DestroyStoredObjects();
}
