// Hierarchies as deep as scripts make them (transform.parent in a loop): a
// chain of a million game objects through every walk over fathers, children
// and subtrees. A walk that recursed per level would end the process on a
// stack overflow, and one that cost more than the objects it touches would
// not finish in the time a test has. And as wide: a father of a million
// children detaching them and destroyed with them, which took minutes while
// each child left the list on its own, moving the rest of it.

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Runtime/Graphics/SceneTestSupport.h"

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace
{

// A million levels; under a sanitizer, whose walks cost several times more,
// 100,000 (a million took 77 s under AddressSanitizer and over 12 minutes
// under ThreadSanitizer), still far deeper than any recursion per level
// could go.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const int kDepth = 100000;
#else
const int kDepth = 1000000;
#endif

struct Chain
{
    int rootID = 0;
    int leafID = 0;
    GameObject& Root() const { return *dynamic_pptr_cast<GameObject>(Object::IDToPointer(rootID)); }
    Transform& RootTransform() const { return *Root().QueryComponent<Transform>(); }
    Transform& Leaf() const
    {
        return *dynamic_pptr_cast<GameObject>(Object::IDToPointer(leafID))->QueryComponent<Transform>();
    }
};

// The number of transforms from root down its first children.
int ChainLength(Transform& root)
{
    int length = 0;
    for (Transform* transform = &root; transform != nullptr; transform = transform->GetChild(0))
        ++length;
    return length;
}

class DeepHierarchy : public SceneTest
{
protected:
    // Built as a script builds it: each new game object placed at height i in
    // the world, then hung under the last with its world pose kept, so its
    // local position is one unit up.
    Chain BuildChain()
    {
        Chain chain;
        Transform* last = nullptr;
        for (int i = 0; i < kDepth; ++i)
        {
            // The root is the fixture's: it destroys the hierarchy through it.
            GameObject* gameObject =
                i == 0 ? &MakeGameObject("Link") : CreateGameObject("Link", "Transform", nullptr);
            Transform& transform = *gameObject->QueryComponent<Transform>();
            transform.SetPosition(Vector3f(0, float(i), 0));
            if (last != nullptr)
                EXPECT_TRUE(transform.SetParent(last, kWorldPositionStays));
            else
                chain.rootID = gameObject->GetInstanceID();
            last = &transform;
        }
        chain.leafID = last->GetGameObject()->GetInstanceID();
        return chain;
    }

public:
    using SceneTest::AddListener;
};

struct DeepCase
{
    const char* what;
    std::function<void(DeepHierarchy&, const Chain&)> act;
};

void ExpectWorldPoseOfLeaf(const Chain& chain, float x)
{
    Transform& leaf = chain.Leaf();
    Vector3f position = leaf.GetPosition();
    EXPECT_NEAR(x, position.x, 1e-3f);
    EXPECT_NEAR(float(kDepth - 1), position.y, 1.0f);
    Vector3f scale = leaf.GetWorldScaleLossy();
    EXPECT_NEAR(1.0f, scale.y, 1e-4f);
    EXPECT_NEAR(1.0f, std::fabs(leaf.GetRotation().w), 1e-4f);
    Vector3f local = leaf.InverseTransformPoint(position);
    EXPECT_NEAR(0.0f, local.y, 1.0f);
    EXPECT_NEAR(position.y, leaf.GetLocalToWorldMatrix()[13], 1.0f);
    EXPECT_NEAR(-position.y, leaf.GetWorldToLocalMatrix()[13], 1.0f);
}

} // namespace

// One chain goes through the cases in turn (building it is the costly part);
// each leaves it whole for the next, and the last destroys it.
TEST_F(DeepHierarchy, EveryWalkFinishesAtAMillionLevels)
{
    const DeepCase cases[] = {
        {"the leaf's world pose, scale and matrices",
         [](DeepHierarchy&, const Chain& chain) { ExpectWorldPoseOfLeaf(chain, 0.0f); }},
        {"moving the root tells the leaf",
         [](DeepHierarchy& test, const Chain& chain)
         {
             TestComponent& listener = test.AddListener(chain.Leaf(), "leaf");
             chain.RootTransform().SetPosition(Vector3f(10, 0, 0));
             EXPECT_EQ(std::vector<int>{kPositionChanged}, listener.masks);
             ExpectWorldPoseOfLeaf(chain, 10.0f);
             listener.masks.clear();
             MessageData data(7, kMessageDataInt);
             chain.RootTransform().BroadcastMessageAny(kOnTransformChanged, data);
             EXPECT_EQ(std::vector<int>{7}, listener.masks);
         }},
        {"a cycle through the leaf is refused",
         [](DeepHierarchy&, const Chain& chain)
         {
             EXPECT_FALSE(chain.RootTransform().SetParent(&chain.Leaf()));
             EXPECT_EQ(nullptr, chain.RootTransform().GetParent());
         }},
        {"the lower half moves to the top and back",
         [](DeepHierarchy&, const Chain& chain)
         {
             Transform* middle = &chain.RootTransform();
             for (int i = 0; i < kDepth / 2; ++i)
                 middle = middle->GetChild(0);
             Transform* upperEnd = middle->GetParent();
             ASSERT_TRUE(middle->SetParent(nullptr));
             EXPECT_EQ(kDepth / 2, ChainLength(*middle));
             EXPECT_EQ(kDepth / 2, ChainLength(chain.RootTransform()));
             EXPECT_NEAR(float(kDepth - 1), chain.Leaf().GetPosition().y, 1.0f);
             ASSERT_TRUE(middle->SetParent(upperEnd));
             EXPECT_EQ(kDepth, ChainLength(chain.RootTransform()));
         }},
        {"collecting the references of the hierarchy",
         [](DeepHierarchy&, const Chain& chain)
         {
             std::set<SInt32> collected;
             CollectPPtrs(chain.Root(), collected);
             // Each level's game object, transform, and the leaf's listener.
             EXPECT_EQ(size_t(2 * kDepth + 1), collected.size());
         }},
        {"deactivating and activating every level, leaf first",
         [](DeepHierarchy&, const Chain& chain)
         {
             std::vector<GameObject*> levels;
             for (Transform* transform = &chain.RootTransform(); transform != nullptr;
                  transform = transform->GetChild(0))
                 levels.push_back(transform->GetGameObject());
             for (bool active : {false, true})
                 for (auto level = levels.rbegin(); level != levels.rend(); ++level)
                     active ? (*level)->Activate() : (*level)->Deactivate(kNormalDeactivate);
             EXPECT_TRUE(chain.Root().IsActive());
             ExpectWorldPoseOfLeaf(chain, 10.0f);
         }},
        {"cloning, then destroying the copy",
         [](DeepHierarchy&, const Chain& chain)
         {
             GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(chain.Root()));
             ASSERT_NE(nullptr, copy);
             EXPECT_EQ(kDepth, ChainLength(*copy->QueryComponent<Transform>()));
             int copyID = copy->GetInstanceID();
             DestroyObjectHighLevel(copy);
             EXPECT_EQ(nullptr, Object::IDToPointer(copyID));
         }},
        {"destroying the root",
         [](DeepHierarchy&, const Chain& chain)
         {
             DestroyObjectHighLevel(&chain.Root());
             EXPECT_EQ(nullptr, Object::IDToPointer(chain.leafID));
         }},
    };
    Chain chain = BuildChain();
    for (const DeepCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        testCase.act(*this, chain);
    }
}

TEST_F(DeepHierarchy, AMillionChildrenAreDetachedAndDestroyedWithTheirFather)
{
    const int width = kDepth;
    Transform& father = *MakeGameObject("Father").QueryComponent<Transform>();
    father.SetPosition(Vector3f(0, 5, 0));
    std::vector<int> childIDs;
    childIDs.reserve(width);
    for (int i = 0; i < width; ++i)
    {
        GameObject* child = CreateGameObject("Child", "Transform", nullptr);
        ASSERT_TRUE(child->QueryComponent<Transform>()->SetParent(&father, 0));
        childIDs.push_back(child->GetInstanceID());
    }
    auto transformOf = [](int instanceID)
    { return dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID))->QueryComponent<Transform>(); };

    father.DetachChildren();
    EXPECT_EQ(0, father.GetChildrenCount());
    for (int instanceID : {childIDs.front(), childIDs.back()})
    {
        EXPECT_EQ(nullptr, transformOf(instanceID)->GetParent());
        EXPECT_NEAR(5.0f, transformOf(instanceID)->GetPosition().y, 1e-4f) << "the world pose stays";
    }

    for (int instanceID : childIDs)
        ASSERT_TRUE(transformOf(instanceID)->SetParent(&father));
    ASSERT_EQ(width, father.GetChildrenCount());
    EXPECT_EQ(transformOf(childIDs[width / 2]), father.GetChild(width / 2));
    DestroyObjectHighLevel(father.GetGameObject());
    for (int instanceID : {childIDs.front(), childIDs[width / 2], childIDs.back()})
        EXPECT_EQ(nullptr, Object::IDToPointer(instanceID));
}
