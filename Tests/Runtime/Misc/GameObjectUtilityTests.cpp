// Component requirements: the tables, adding components with what they
// require, script requirements, removal checks, and the small queries.

#include "Runtime/BaseClasses/Tags.h"
#include "Tests/Runtime/Misc/ComponentRuleTestSupport.h"

namespace
{
// The first %s takes the component's class name and the second the game object's name. Tests fill
// both through FormatString and compare the whole text, so a change of wording has to be made here
// as well.
const char* const kDuplicateText =
    "Can't add component '%s' to %s because such a component is already added to the game object!";
} // namespace

// ---- Tables ----------------------------------------------------------------------------------------

TEST_F(ComponentRuleTest, RequirementRowsCoverDerivedClasses)
{
    // A row holds direct requirements alone. HingeJoint lists Rigidbody but not the Transform that
    // Rigidbody needs in its turn; that second step is the business of adding, not of the lookup.
    struct Case
    {
        int classID;
        std::vector<int> required;
    };
    // ConfigurableJoint and HingeJoint expect the same answer as Joint, and SkinnedMeshRenderer or
    // BoxCollider need a Transform like the other visible or solid parts. The rows with empty
    // braces expect an empty list, and the bare number 999 shows that an ID without a requirement
    // row is answered quietly too.
    const Case cases[] = {
        {ClassID(HingeJoint), {ClassID(Rigidbody)}},
        {ClassID(ConfigurableJoint), {ClassID(Rigidbody)}},
        {ClassID(Joint), {ClassID(Rigidbody)}},
        {ClassID(ConstantForce), {ClassID(Rigidbody)}},
        {ClassID(Rigidbody), {ClassID(Transform)}},
        {ClassID(MeshRenderer), {ClassID(Transform)}},
        {ClassID(SkinnedMeshRenderer), {ClassID(Transform)}},
        {ClassID(BoxCollider), {ClassID(Transform)}},
        {ClassID(CharacterController), {ClassID(Transform)}},
        {ClassID(GUIText), {ClassID(Transform)}},
        {ClassID(AudioSource), {ClassID(Transform)}},
        {ClassID(GUILayer), {ClassID(Camera)}},
        {ClassID(FlareLayer), {ClassID(Camera)}},
        {ClassID(Transform), {}},
        {ClassID(MonoBehaviour), {}},
        {999, {}},
    };
    for (const Case& c : cases)
    {
        // Names the class in a failure message, since the expectation below is the same line for
        // each row.
        SCOPED_TRACE(Object::ClassIDToString(c.classID));
        EXPECT_EQ(c.required, FindRequiredComponentsForComponent(c.classID));
    }

    // Permission to appear more than once is not read off Joint: HingeJoint and ConfigurableJoint
    // say yes here, while Joint itself says no in the next loop.
    for (int classID : {ClassID(HingeJoint), ClassID(ConfigurableJoint), ClassID(AudioSource),
                        ClassID(MonoBehaviour), ClassID(NetworkView)})
        EXPECT_TRUE(DoesComponentAllowMultipleInclusion(classID)) << classID;
    // A range-for over a braced list needs elements of one type. The casts give the class IDs the
    // same type as the plain 999, so the list can be deduced.
    for (int classID : {int(ClassID(Rigidbody)), int(ClassID(BoxCollider)), int(ClassID(Transform)),
                        int(ClassID(Joint)), 999})
        EXPECT_FALSE(DoesComponentAllowMultipleInclusion(classID)) << classID;
}

// ---- Adding ---------------------------------------------------------------------------------------------

TEST_F(ComponentRuleTest, RequiredComponentsAreAddedFirst)
{
    // The object from MakeGameObject already owns a Transform, which is why it heads the list
    // below without being asked for.
    GameObject& body = MakeGameObject("Body");
    std::string error;
    // One call adds two components. The missing Rigidbody goes in before the joint that needs it,
    // so the joint finds it at a lower index.
    ASSERT_NE(nullptr, AddComponent(body, ClassID(HingeJoint), nullptr, &error)) << error;
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Rigidbody), ClassID(HingeJoint)}),
              ClassIDsOf(body));

    // Joints may come more than once; a second rigid body may not.
    ASSERT_NE(nullptr, AddComponent(body, ClassID(HingeJoint), nullptr, &error));
    // The duplicate check applies to a component that an earlier call brought in as a requirement
    // just as it does to one added by hand.
    EXPECT_EQ(nullptr, AddComponent(body, ClassID(Rigidbody), nullptr, &error));
    EXPECT_EQ(FormatString(kDuplicateText, "Rigidbody", "Body"), error);
    // Transform, Rigidbody and two joints make 4. The second joint used the Rigidbody already
    // there, and the refused one left nothing behind.
    EXPECT_EQ(4, body.GetComponentCount());

    // Without a Transform the rigid body's own requirement comes first of all.
    GameObject* bare = CreateGameObject("Bare", nullptr);
    // The requirements are followed to their end: HingeJoint wants a Rigidbody, which wants a
    // Transform, and the object has neither. The deepest need is added first, so the order comes
    // out the same as for Body.
    ASSERT_NE(nullptr, AddComponent(*bare, ClassID(HingeJoint), nullptr, &error));
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Rigidbody), ClassID(HingeJoint)}),
              ClassIDsOf(*bare));
    EXPECT_TRUE(bare->IsActive());
    // This object was made directly with CreateGameObject, so the test destroys it itself.
    DestroyObjectHighLevel(bare);
}

TEST_F(ComponentRuleTest, OnlyTheSameClassCountsAsADuplicate)
{
    GameObject& shape = MakeGameObject("Shape");
    std::string error;
    ASSERT_NE(nullptr, AddComponent(shape, ClassID(BoxCollider), nullptr, &error));
    EXPECT_EQ(nullptr, AddComponent(shape, ClassID(BoxCollider), nullptr, &error));
    EXPECT_EQ(FormatString(kDuplicateText, "BoxCollider", "Shape"), error);
    // BoxCollider and SphereCollider are both colliders, yet they may share an object. The check
    // compares the class itself and not a common base.
    EXPECT_NE(nullptr, AddComponent(shape, ClassID(SphereCollider), nullptr, &error));
    // Here the existing component is the Transform that came with the object, so nothing in this
    // test added it explicitly.
    EXPECT_EQ(nullptr, AddComponent(shape, ClassID(Transform), nullptr, &error));
    EXPECT_EQ(FormatString(kDuplicateText, "Transform", "Shape"), error);
}

TEST_F(ComponentRuleTest, RefusalsGiveTheirReasonAndChangeNothing)
{
    // All rows share this one object. A refusal that left something behind would therefore also
    // upset the component count of the rows after it.
    GameObject& target = MakeGameObject("Target");
    struct Case
    {
        int classID;
        const char* expected;
    };
    // The rows cover three separate reasons: the class is no component at all, it is an abstract
    // component, or it is a component for which no object can be produced. Each has its own
    // wording.
    const Case cases[] = {
        {ClassID(GameObject), "Can't add component because 'GameObject' is not derived from Component."},
        {ClassID(Texture2D), "Can't add component because 'Texture2D' is not derived from Component."},
        {ClassID(Collider),
         "Cannot add component of type 'Collider' because it is abstract. Add component of type "
         "that is derived from 'Collider' instead."},
        {ClassID(Light), "Can't add component because the component 'Light' can't be produced."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // The starting text makes a missing write visible: were the refusal to leave the string
        // alone, it would still read "before" and not match.
        std::string error = "before";
        EXPECT_EQ(nullptr, AddComponent(target, c.classID, nullptr, &error));
        EXPECT_EQ(c.expected, error);
        // The 1 is the Transform. Had a requirement been added before the class was refused, the
        // count would be 2.
        EXPECT_EQ(1, target.GetComponentCount());
        // No error text: the same refusal, silently.
        LogCapture log;
        // The error pointer is optional. Passing null gives the same null result, and the reason
        // is not sent to the log in its place.
        EXPECT_EQ(nullptr, AddComponent(target, c.classID, nullptr, nullptr));
        EXPECT_EQ(0u, log.Size());
    }
}

TEST_F(ComponentRuleTest, AFailedRequirementIsLoggedAndStopsTheAdd)
{
    GameObject& body = MakeGameObject("Body");
    // The switch makes the production of a Rigidbody fail. The joint class itself is fine, so the
    // refusal below can come from its requirement alone.
    g_FailRigidbodyProduction = true;
    LogCapture log;
    std::string error = "untouched";
    EXPECT_EQ(nullptr, AddComponent(body, ClassID(HingeJoint), nullptr, &error));
    // The caller's text is for the component that was asked for. A requirement that fails reports
    // to the log instead, so a caller who gets null may find the error string unchanged.
    EXPECT_EQ("untouched", error);
    EXPECT_EQ(1, log.Count("Can't add component because the component 'Rigidbody' can't be produced."));
    // The joint is not added without its Rigidbody; the object keeps just the Transform it started
    // with.
    EXPECT_EQ((std::vector<int>{ClassID(Transform)}), ClassIDsOf(body));
}

TEST_F(ComponentRuleTest, AddingByNameFindsClassesAndScripts)
{
    // The class lives in namespace Game but is looked up below as plain "Mover". The script asset
    // made next is what the name leads to, and the component must end up bound to it.
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    m_Services.AddScript(&mover);
    GameObject& target = MakeGameObject("Target");
    struct Case
    {
        const char* name;
        int addedClassID; // 0: refused
        const char* expected;
    };
    // Engine classes are found with or without the "KestromEngine." prefix, and the messages give
    // the name without it. "Mover" is no engine class, so it is found through its script and
    // yields a MonoBehaviour. The rows share one target, which gathers the three successful
    // additions.
    const Case cases[] = {
        {"KestromEngine.Camera", ClassID(Camera), ""},
        {"Rigidbody", ClassID(Rigidbody), ""},
        {"Mover", ClassID(MonoBehaviour), ""},
        {"GameObject", 0, "Can't add component because 'GameObject' is not derived from Component."},
        {"KestromEngine.GameObject", 0,
         "Can't add component because 'GameObject' is not derived from Component."},
        {"NoSuchThing", 0, "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"KestromEngine.NoSuchThing", 0, "Can't add component because class 'NoSuchThing' doesn't exist!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        Component* added = AddComponentByName(target, c.name, &error);
        // Refused rows carry 0 and stop here, because the checks after this block need a
        // component.
        if (c.addedClassID == 0)
        {
            EXPECT_EQ(nullptr, added);
            EXPECT_EQ(c.expected, error);
            continue;
        }
        ASSERT_NE(nullptr, added) << error;
        EXPECT_EQ(c.addedClassID, added->GetClassIDVirtual());
    }
    // The "Mover" row added the one MonoBehaviour on this object, so the query by class ID is
    // enough to find it and the cast holds.
    TestScript* script = static_cast<TestScript*>(target.QueryComponent(ClassID(MonoBehaviour)));
    ASSERT_NE(nullptr, script);
    EXPECT_EQ(m_Services.FindScriptByClassName("Mover"), script->script);
}

TEST_F(ComponentRuleTest, CreateGameObjectAddsTheListedComponents)
{
    LogCapture log;
    // The argument list has no count and ends at the nullptr, which must not be left out. "Bogus"
    // stands in the middle on purpose: the names after it have to be handled still.
    GameObject* robot = CreateGameObject("Robot", "Transform", "Rigidbody", "Bogus", "HingeJoint", nullptr);
    ASSERT_NE(nullptr, robot);
    EXPECT_EQ(std::string("Robot"), robot->GetName());
    EXPECT_TRUE(robot->IsActive());
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Rigidbody), ClassID(HingeJoint)}),
              ClassIDsOf(*robot));
    // An unknown name costs one log line. The object is returned all the same, with its other
    // components in the order listed.
    EXPECT_EQ(1, log.Count("Can't add component because class 'Bogus' doesn't exist!"));
    DestroyObjectHighLevel(robot);
}

// A game object read without a Transform gets one through the utilities.
TEST_F(ComponentRuleTest, LoadedGameObjectsWithoutATransformGetOne)
{
    GameObject* loaded = CreateGameObject("Loaded", nullptr);
    // AddComponent would bring in the missing Transform by itself. Producing the Rigidbody and
    // attaching it with AddComponentInternal passes the requirement step by, which gives the
    // incomplete state that CheckConsistency has to repair.
    Component* body = static_cast<Component*>(Object::Produce(ClassID(Rigidbody), 0, nullptr, CreateNormal));
    loaded->AddComponentInternal(body);
    LogCapture log;
    loaded->CheckConsistency();
    EXPECT_EQ(1, log.Count("Transform component could not be found on game object. Adding one!"));
    // The repair appends the Transform, so it comes after the Rigidbody here. Code must not assume
    // that a Transform sits at index 0.
    EXPECT_EQ((std::vector<int>{ClassID(Rigidbody), ClassID(Transform)}), ClassIDsOf(*loaded));
    DestroyObjectHighLevel(loaded);
}

// ---- Scripts ----------------------------------------------------------------------------------------------

TEST_F(ComponentRuleTest, ScriptsThatCannotBeAddedSayWhy)
{
    GameObject& target = MakeGameObject("Target");
    // Three classes share the name "Broken", so the messages differ by reason and not by name.
    // They differ in what the checks look at: the interface attribute, the base class and the
    // generic flag.
    FakeClass& plain = m_Services.AddClass("", "Broken", m_Services.monoBehaviour);
    FakeClass& interfaceClass = m_Services.AddClass("", "Broken", nullptr);
    interfaceClass.attributes = kScriptingClassInterface;
    FakeClass& generic = m_Services.AddClass("", "Broken", m_Services.monoBehaviour);
    generic.generic = true;

    // A row describes a script asset: the class behind it, the kind it reports and whether it
    // counts as an editor script. The text is the reason expected from that combination.
    struct Case
    {
        const FakeClass* scriptClass;
        int kind;
        bool editorScript;
        const char* expected;
    };
    // One kind can lead to different reasons. kScriptIsAbstractOrInterface speaks of an interface
    // when the class has that attribute and of an abstract class otherwise. Kind 2 gives the
    // editor folder message when editorScript is set and the base class message when it is not.
    // Even kScriptIsBehaviour is refused if the class is null or generic.
    const Case cases[] = {
        {&plain, kScriptClassNotFound, false,
         "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
         "defined in "
         "the script!"},
        {&plain, 2, true,
         "Can't add script behaviour Broken because it is an editor script. To attach a script it needs to "
         "be outside "
         "the 'Editor' folder."},
        {&plain, kScriptNotCompiled, false,
         "Script Broken has not finished compilation yet. Please wait until compilation of the script has "
         "finished "
         "and try again."},
        {&interfaceClass, kScriptIsAbstractOrInterface, false,
         "Can't add script behaviour Broken. The script can't be an interface!"},
        {&plain, kScriptIsAbstractOrInterface, false,
         "Can't add script behaviour Broken. The script class can't be abstract!"},
        {&plain, 2, false,
         "Can't add script behaviour Broken. The script needs to derive from MonoBehaviour!"},
        {nullptr, kScriptIsBehaviour, false,
         "Can't add script behaviour 'Broken'. The script needs to derive from MonoBehaviour!"},
        {&generic, kScriptIsBehaviour, false,
         "Can't add script behaviour 'Broken'. Generic MonoBehaviours are not supported."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        TestScriptAsset& script = m_Services.AddScript(c.scriptClass, c.kind);
        // The row with a null class still expects 'Broken' in its message, so that name has to
        // come from the asset and not from the class.
        script.SetName("Broken");
        script.editorScript = c.editorScript;
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(target, ClassID(MonoBehaviour), &script, &error));
        EXPECT_EQ(c.expected, error);
    }
    std::string error;
    // A null script for a MonoBehaviour is a refusal with its own text, not a request for an empty
    // component.
    EXPECT_EQ(nullptr, AddComponent(target, ClassID(MonoBehaviour), nullptr, &error));
    EXPECT_EQ("Can't add script behaviour because the script couldn't be found.", error);
    // Without a scripting host no script can be found.
    SetScriptComponentServices(nullptr);
    // The asset exists and is handed over, yet the answer is the same as for a null script,
    // because with no services set nothing can tell the class behind it.
    EXPECT_EQ(nullptr, AddComponent(target, ClassID(MonoBehaviour), &m_Services.AddScript(&plain), &error));
    EXPECT_EQ("Can't add script behaviour because the script couldn't be found.", error);
    // After all the refused scripts the object still has its Transform and nothing else.
    EXPECT_EQ(1, target.GetComponentCount());
}

TEST_F(ComponentRuleTest, ScriptRequirementsAddEngineClassesAndScripts)
{
    const FakeClass& rigidbody =
        m_Services.AddEngineClass("Rigidbody", ClassID(Rigidbody), m_Services.engineComponent);
    FakeClass& collider =
        m_Services.AddEngineClass("Collider", ClassID(Collider), m_Services.engineComponent);
    // BoxCollider is given Collider as its managed base. That link lets a box stand in for the
    // Collider requirement in the second half of this test.
    m_Services.AddEngineClass("BoxCollider", ClassID(BoxCollider), &collider);
    FakeClass& helper = m_Services.AddClass("Game", "Helper", m_Services.monoBehaviour);
    // Orphan has no script asset, unlike Helper and Mover, so a requirement for it names a class
    // that no component can be made from.
    FakeClass& orphan = m_Services.AddClass("Game", "Orphan", m_Services.monoBehaviour);
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    mover.hasRequiredList = true;
    // The list mixes an empty entry, an engine class, a class with a script, one without, and an
    // abstract engine class. The null entry and Orphan are passed over without a log line;
    // Collider is the one that leaves a message.
    mover.required = {nullptr, &rigidbody, &helper, &orphan, &collider};
    TestScriptAsset& helperScript = m_Services.AddScript(&helper);
    TestScriptAsset& moverScript = m_Services.AddScript(&mover);

    GameObject& robot = MakeGameObject("Robot");
    LogCapture log;
    TestScript& added = AddScript(robot, moverScript);
    EXPECT_EQ(&moverScript, added.script);
    // Requirements go in before the script that asks for them, in list order: Rigidbody, then
    // Helper, then Mover itself. Both scripts show the same class ID, so the next check looks at
    // index 2 to tell them apart.
    EXPECT_EQ((std::vector<int>{ClassID(Transform), ClassID(Rigidbody), ClassID(MonoBehaviour),
                                ClassID(MonoBehaviour)}),
              ClassIDsOf(robot));
    EXPECT_EQ(&helperScript, static_cast<TestScript*>(robot.GetComponentPtrAtIndex(2))->script);
    // The abstract requirement cannot be met; the script is added all the same.
    ASSERT_EQ(1u, log.Size());
    // Collider cannot be added as it stands, so the message offers concrete classes to choose from
    // and names the object they are missing on.
    EXPECT_EQ(
        "Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or "
        "'SphereCollider' or 'CapsuleCollider' or 'CharacterController' to the game object 'Robot' first.",
        log.Entries()[0].message);

    // Requirements already met by a component that matches the type are not added again.
    GameObject& box = MakeGameObject("Box");
    std::string error;
    // The box is added by hand and meets the Collider requirement through its base class, while
    // the Rigidbody below is matched by its own class. The error seen on Robot must therefore not
    // appear again.
    ASSERT_NE(nullptr, AddComponent(box, ClassID(BoxCollider), nullptr, &error));
    ASSERT_NE(nullptr, AddComponent(box, ClassID(Rigidbody), nullptr, &error));
    log.Clear();
    AddScript(box, moverScript);
    EXPECT_EQ(0u, log.Size());
    // The two scripts are Helper, which was still missing and so was added, and Mover.
    EXPECT_EQ(2, box.CountDerivedComponents(ClassID(MonoBehaviour)));
}

// ---- Removing ---------------------------------------------------------------------------------------------

TEST_F(ComponentRuleTest, ComponentsOthersDependOnCannotBeRemoved)
{
    GameObject& body = MakeGameObject("Body");
    std::string error;
    // This call also creates the Rigidbody that the next line looks up.
    Component* joint = AddComponent(body, ClassID(HingeJoint), nullptr, &error);
    Component* rigidbody = body.QueryComponent(ClassID(Rigidbody));
    Transform* transform = body.QueryComponent<Transform>();

    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint depends on it", error);
    // The message lists dependants one by one, not by class. Two hinges on the same Rigidbody
    // therefore give "HingeJoint, HingeJoint".
    AddComponent(body, ClassID(HingeJoint), nullptr, &error);
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    EXPECT_EQ("Can't remove Rigidbody because HingeJoint, HingeJoint depends on it", error);
    // The Rigidbody needs the Transform, but the answer names no dependant. A Transform is refused
    // on its own account, with advice to destroy the game object instead.
    EXPECT_FALSE(CanRemoveComponent(*transform, &error));
    EXPECT_EQ(
        "Can't destroy Transform component. If you want to destroy the game object please call 'Destroy' on "
        "the game object instead. Destroying the transform component is not allowed.",
        error);
    // Nothing needs the joint. A positive answer also empties the error string, which still held
    // the Transform message from the call before.
    EXPECT_TRUE(CanRemoveComponent(*joint, &error));
    EXPECT_EQ("", error);

    // A second component of the same class stays behind for the dependants.
    Component* spare = static_cast<Component*>(Object::Produce(ClassID(Rigidbody), 0, nullptr, CreateNormal));
    body.AddComponentInternal(spare);
    // Both joints are still there. The answer changes because the spare would go on meeting their
    // need.
    EXPECT_TRUE(CanRemoveComponent(*rigidbody, &error));

    // Not on a game object (any more): no, without a reason.
    body.RemoveComponentAtIndex(body.GetComponentIndex(spare));
    error = "before";
    EXPECT_FALSE(CanRemoveComponent(*spare, &error));
    EXPECT_EQ("before", error);
    // The ID is read while the spare still exists, since the pointer must not be used after the
    // destruction.
    int spareID = spare->GetInstanceID();
    DestroyObjectHighLevel(spare);
    EXPECT_FALSE(IsAlive(spareID));
}

TEST_F(ComponentRuleTest, ScriptsCountAsDependantsAndAsDependencies)
{
    const FakeClass& rigidbodyClass =
        m_Services.AddEngineClass("Rigidbody", ClassID(Rigidbody), m_Services.engineComponent);
    FakeClass& helper = m_Services.AddClass("", "Helper", m_Services.monoBehaviour);
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    mover.hasRequiredList = true;
    mover.required = {&rigidbodyClass, &helper};
    TestScriptAsset& helperScript = m_Services.AddScript(&helper);
    TestScriptAsset& moverScript = m_Services.AddScript(&mover);

    GameObject& robot = MakeGameObject("Robot");
    AddScript(robot, moverScript);
    Component* rigidbody = robot.QueryComponent(ClassID(Rigidbody));
    // Transform is at 0, Rigidbody at 1, Helper at 2 and Mover at 3, because the requirements were
    // added in list order ahead of Mover.
    TestScript* helperComponent = static_cast<TestScript*>(robot.GetComponentPtrAtIndex(2));
    ASSERT_EQ(&helperScript, helperComponent->script);

    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
    // A script appears under its class name with "(Script)" after it and without the namespace
    // Game. Engine components and scripts are guarded by the same question.
    EXPECT_EQ("Can't remove Rigidbody because Mover (Script) depends on it", error);
    EXPECT_FALSE(CanRemoveComponent(*helperComponent, &error));
    EXPECT_EQ("Can't remove Helper (Script) because Mover (Script) depends on it", error);
    // A second Helper frees the first one, just as a spare does for an engine component: Mover
    // needs one of the kind, not that particular one.
    AddScript(robot, helperScript);
    EXPECT_TRUE(CanRemoveComponent(*helperComponent, &error));
}

// Hundreds of one script on one object, as tweens that end together: while
// another of its kind stays, destroying one asks no script's requirements,
// so destroying them all costs their number, not its square. The last one a
// script depends on is still refused.
TEST_F(ComponentRuleTest, DestroyingManyScriptsOfOneObjectAsksRequirementsForTheLastOfTheKindAlone)
{
    const int kTweens = 300;
    FakeClass& tween = m_Services.AddClass("", "Tween", m_Services.monoBehaviour);
    // The list is switched on but left empty, so Tween is a script whose requirements can be asked
    // for although it needs nothing.
    tween.hasRequiredList = true;
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    mover.hasRequiredList = true;
    mover.required = {&tween};
    TestScriptAsset& tweenScript = m_Services.AddScript(&tween);
    TestScriptAsset& moverScript = m_Services.AddScript(&mover);
    GameObject& tweened = MakeGameObject("Tweened");
    std::vector<int> tweenIDs;
    // IDs are kept instead of pointers, because most of these components are gone by the time the
    // checks look them up.
    for (int i = 0; i < kTweens; ++i)
        tweenIDs.push_back(AddScript(tweened, tweenScript).GetInstanceID());
    AddScript(tweened, moverScript);
    // The 2 are the Transform and the mover. The mover found its Tween requirement already met and
    // added none.
    ASSERT_EQ(kTweens + 2, tweened.GetComponentCount());

    // Adding components may ask for requirements too, so the count starts afresh just before the
    // destruction being measured.
    m_Services.requirementAsks = 0;
    // The tweens go in the order they were made. 299 of them leave another behind; the 300th is
    // the last of its kind and is refused because of the mover.
    for (int id : tweenIDs)
        DestroyObjectHighLevel(Object::IDToPointer(id));
    // The three are the Transform, the last tween and the mover.
    EXPECT_EQ(3, tweened.GetComponentCount()) << "the last tween stays for the mover";
    EXPECT_TRUE(IsAlive(tweenIDs.back()));
    // One question per destroyed tween would already give about 300, so a limit of 4 tells a
    // constant cost from one that grows with the number of tweens.
    EXPECT_LE(m_Services.requirementAsks, 4) << "asked only when the last tween went";
}

// ---- Queries
// -----------------------------------------------------------------------------------------------

TEST_F(ComponentRuleTest, TagsAndTheMainCamera)
{
    GameObject& untagged = MakeGameObject("Untagged");
    GameObject& firstPlayer = MakeGameObject("First");
    GameObject& secondPlayer = MakeGameObject("Second");
    GameObject& hiddenPlayer = MakeGameObject("Hidden");
    firstPlayer.SetTag(kPlayerTag);
    secondPlayer.SetTag(kPlayerTag);
    hiddenPlayer.SetTag(kPlayerTag);
    // Hidden keeps the player tag but is inactive, so neither search below may return it.
    hiddenPlayer.Deactivate(kNormalDeactivate);
    (void)untagged;

    // kUntagged is not a tag to search by. Untagged exists and is active, yet the answer is null.
    EXPECT_EQ(nullptr, FindGameObjectWithTag(kUntagged));
    EXPECT_EQ(&firstPlayer, FindGameObjectWithTag(kPlayerTag));
    std::vector<GameObject*> players;
    FindGameObjectsWithTag(kPlayerTag, players);
    // The whole list is compared, so it also fixes the order: First before Second, as they were
    // made.
    EXPECT_EQ((std::vector<GameObject*>{&firstPlayer, &secondPlayer}), players);

    EXPECT_EQ(nullptr, FindMainCamera());
    GameObject& offCamera = MakeGameObject("Off");
    GameObject& onCamera = MakeGameObject("On");
    std::string error;
    Behaviour* off = static_cast<Behaviour*>(AddComponent(offCamera, ClassID(Camera), nullptr, &error));
    Behaviour* on = static_cast<Behaviour*>(AddComponent(onCamera, ClassID(Camera), nullptr, &error));
    offCamera.SetTag(kMainCameraTag);
    onCamera.SetTag(kMainCameraTag);
    // Both cameras carry the main camera tag, and the disabled one was made first. The search has
    // to go past it to the enabled one instead of stopping at the first tag it meets.
    off->SetEnabled(false);
    EXPECT_EQ(on, FindMainCamera());
    on->SetEnabled(false);
    // The two game objects are still active and tagged. Disabling the camera components is enough
    // to leave no main camera.
    EXPECT_EQ(nullptr, FindMainCamera());
}

TEST_F(ComponentRuleTest, DescriptionsAndDisplayNames)
{
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    FakeClass& helper = m_Services.AddClass("", "Helper", m_Services.monoBehaviour);
    GameObject& main = MakeGameObject("Main");
    std::string error;
    Component* camera = AddComponent(main, ClassID(Camera), nullptr, &error);
    TestScript& moverComponent = AddScript(main, m_Services.AddScript(&mover));
    TestScript& helperComponent = AddScript(main, m_Services.AddScript(&helper));
    TestScript& unbound = AddScript(main, m_Services.AddScript(&helper));
    // AddComponent refuses a null script, so the component is made with a valid one that is taken
    // away afterwards.
    unbound.script = nullptr;

    EXPECT_EQ("null", GetObjectDescription(nullptr));
    // The form is the object's name followed by the full class name in brackets. A game object
    // describes itself the same way, a class without a namespace gets no leading dot, and a script
    // component without a script leaves the brackets empty.
    EXPECT_EQ("Main (KestromEngine.Camera)", GetObjectDescription(camera));
    EXPECT_EQ("Main (KestromEngine.GameObject)", GetObjectDescription(&main));
    EXPECT_EQ("Main (Game.Mover)", GetObjectDescription(&moverComponent));
    EXPECT_EQ("Main (Helper)", GetObjectDescription(&helperComponent));
    EXPECT_EQ("Main ()", GetObjectDescription(&unbound));

    EXPECT_EQ("Camera", GetComponentDisplayName(*camera));
    EXPECT_EQ("Mover (Script)", GetComponentDisplayName(moverComponent));
    // With no script there is no class name to show, so the display name falls back to the engine
    // class and drops "(Script)".
    EXPECT_EQ("MonoBehaviour", GetComponentDisplayName(unbound));

    EXPECT_EQ(&moverComponent, CastToMonoBehaviour(&moverComponent));
    // The cast checks the object's class and answers null for a component that is no script, so
    // callers can use it as a test. Null goes in and comes out as null.
    EXPECT_EQ(nullptr, CastToMonoBehaviour(camera));
    EXPECT_EQ(nullptr, CastToMonoBehaviour(nullptr));
}

TEST_F(ComponentRuleTest, ComponentsAreFoundByClassOrByScript)
{
    const FakeClass& rigidbodyClass =
        m_Services.AddEngineClass("Rigidbody", ClassID(Rigidbody), m_Services.engineComponent);
    FakeClass& mover = m_Services.AddClass("Game", "Mover", m_Services.monoBehaviour);
    // FastMover derives from Mover, and the robot gets just a FastMover. A search for Mover can
    // then succeed only through the base class.
    FakeClass& fastMover = m_Services.AddClass("Game", "FastMover", &mover);
    FakeClass& other = m_Services.AddClass("Game", "Other", m_Services.monoBehaviour);
    TestScriptAsset& moverScript = m_Services.AddScript(&mover);
    TestScriptAsset& otherScript = m_Services.AddScript(&other);

    GameObject& robot = MakeGameObject("Robot");
    std::string error;
    Component* rigidbody = AddComponent(robot, ClassID(Rigidbody), nullptr, &error);
    TestScript& fast = AddScript(robot, m_Services.AddScript(&fastMover));

    EXPECT_EQ(rigidbody, FindComponentByClassOrScript(robot, ClassID(Rigidbody), nullptr));
    // Each component matches the base class Component, so the first one on the object is returned,
    // which is the Transform.
    EXPECT_EQ(robot.QueryComponent<Transform>(),
              FindComponentByClassOrScript(robot, ClassID(Component), nullptr));
    EXPECT_EQ(&fast, FindComponentByClassOrScript(robot, ClassID(MonoBehaviour), &moverScript));
    EXPECT_EQ(nullptr, FindComponentByClassOrScript(robot, ClassID(MonoBehaviour), &otherScript));
    // Without a script there is nothing to match. The call does not fall back to the first
    // MonoBehaviour, although the robot has one.
    EXPECT_EQ(nullptr, FindComponentByClassOrScript(robot, ClassID(MonoBehaviour), nullptr));

    EXPECT_TRUE(ComponentMatchesManagedClass(fast, AsScriptingClass(&mover)));
    // The match climbs the whole chain from FastMover through Mover and MonoBehaviour to the
    // engine's component class.
    EXPECT_TRUE(ComponentMatchesManagedClass(fast, AsScriptingClass(m_Services.engineComponent)));
    EXPECT_FALSE(ComponentMatchesManagedClass(fast, AsScriptingClass(&other)));
    // The Rigidbody has no script behind it. It matches because the managed class was registered
    // with its class ID, and the Transform below fails for the same reason.
    EXPECT_TRUE(ComponentMatchesManagedClass(*rigidbody, AsScriptingClass(&rigidbodyClass)));
    EXPECT_FALSE(
        ComponentMatchesManagedClass(*robot.QueryComponent<Transform>(), AsScriptingClass(&rigidbodyClass)));
}

TEST_F(ComponentRuleTest, MessagesReachEveryActiveGameObjectOnce)
{
    Transform& first = MakeTransform("First");
    Transform& second = MakeTransform("Second");
    Transform& third = MakeTransform("Third");
    Transform& fourth = MakeTransform("Fourth");
    TestComponent& firstListener = AddListener(first, "first");
    (void)firstListener;
    AddListener(second, "second");
    TestComponent& thirdListener = AddListener(third, "third");
    AddListener(fourth, "fourth");
    // Second is inactive when the message goes out, so its listener must not show up in the
    // journal.
    second.GetGameObject()->Deactivate(kNormalDeactivate);
    // Run-time IDs count down: ascending order is the reverse of making.
    int firstID = first.GetGameObject()->GetInstanceID();
    // The third listener destroys First in the middle of the send. The lambda keeps the ID and
    // looks the object up when it runs. Since Third is reached before First, the sender has to
    // cope with a target that has vanished before its turn.
    thirdListener.onLayersChanged = [firstID](TestComponent&)
    { DestroyObjectHighLevel(Object::IDToPointer(firstID)); };
    // Building the scene may have written entries of its own, so the journal starts empty for the
    // send.
    SceneJournal().clear();

    MessageData none;
    SendMessageToEveryActiveGameObject(kOnLayersChanged, none);
    std::vector<std::string> delivered;
    // The journal may also record the destruction of First, so other entries are left out before
    // the comparison.
    for (const std::string& entry : SceneJournal())
    {
        if (entry.find("OnLayersChanged") != std::string::npos)
            delivered.push_back(entry);
    }
    // Fourth comes first, then Third. Second was inactive and First was gone by the time its turn
    // came, so neither appears.
    EXPECT_EQ((std::vector<std::string>{"fourth:OnLayersChanged", "third:OnLayersChanged"}), delivered);
    EXPECT_FALSE(IsAlive(firstID));
}

TEST_F(ComponentRuleTest, ResetAndAwakeFromLoadRunsInOrder)
{
    Transform& transform = MakeTransform("Moved");
    TestComponent& listener = AddListener(transform, "listener");
    transform.SetLocalPosition(Vector3f(1, 2, 3));
    // Moving the transform may already have told the listener, so its record is emptied to leave
    // only what the reset causes.
    listener.masks.clear();
    ResetAndAwakeFromLoad(transform);
    EXPECT_EQ(Vector3f(0, 0, 0), transform.GetLocalPosition());
    // The listener hears of the reset once, with one mask for position, rotation and scale
    // together, rather than once for each part.
    EXPECT_EQ((std::vector<int>{kPositionRotationScaleChanged}), listener.masks);
}
