// The physics internal calls and the managed physics classes, driven from
// the test scripts over the real kit: ray casts, collision ignoring, rigid
// bodies, collider shapes, the configurable joint's set-up, and the physics
// messages as scripts receive them (the managed Collision included).

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/PhysicsBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/PhysicsBindingsTestSupport.h"

namespace
{

// The physics classes join the engine's before the program's runtime starts it.
class PhysicsClassesEnvironment : public ::testing::Environment
{
public:
    // Google Test runs this before the first test's fixture. It also owns the environment object
    // registered below and deletes it.
    void SetUp() override { RegisterPhysicsClassesForScriptTests(); }
};
::testing::Environment* const s_PhysicsClasses = ::testing::AddGlobalTestEnvironment(new PhysicsClassesEnvironment);

const char* const kImmediateDestructionRefused =
    "Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use "
    "Destroy instead.";

TEST_F(PhysicsBindings, TheManagedFormsMatchTheirNativeMirrors)
{
    EXPECT_TRUE(PhysicsScriptLayoutsMatch());
    // With 8-byte pointers the collider reference at offset 40 fills the last bytes of the hit: 40
    // + 8 = 48, with no padding behind it.
    EXPECT_EQ(48u, sizeof(ScriptRaycastHit));
    EXPECT_EQ(40u, offsetof(ScriptRaycastHit, collider));
    EXPECT_EQ(40u, sizeof(ScriptContactPoint));
    EXPECT_EQ(16u, offsetof(ScriptCollision, rigidbody));

    CommonScriptingClasses wrong = ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses();
    // Shows that the check can fail: the raycast hit class stands where the contact point class
    // belongs, so the field offsets no longer agree. The change is made to a local copy, and the
    // manager's own classes are checked again at the end.
    wrong.contactPoint = wrong.raycastHit;
    {
        LogCapture log;
        EXPECT_FALSE(CheckPhysicsScriptLayouts(wrong));
        EXPECT_TRUE(log.Contains("ContactPoint.m_ThisCollider is not at offset 40"));
    }
    EXPECT_TRUE(CheckPhysicsScriptLayouts(ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses()));
}

TEST_F(PhysicsBindings, RaycastsHitTheNearestColliderInTheMaskAtAnyRange)
{
    BoxCollider& near = Add<BoxCollider>(MakeAt("Near", Vector3f(0.0f, 0.0f, 5.0f)));
    GameObject& farObject = MakeAt("Far", Vector3f(1e6f, 0.0f, 0.0f));
    // The near box keeps the layer it was made with, so a layer mask can tell the two boxes apart.
    farObject.SetLayer(8);
    BoxCollider& far = Add<BoxCollider>(farObject);
    Step();

    // The whole report is compared as one string, so a single changed answer fails the test and
    // shows up beside the others.
    EXPECT_EQ("near:True hit:True zero:False cleared:True far:True farHit:True short:False masked:False ray:True",
              Call("Raycasts", {Wrap(near), Wrap(far)}));
}

TEST_F(PhysicsBindings, AColliderRaycastAnswersWithTheVeryObjectCalled)
{
    BoxCollider& box = Add<BoxCollider>(MakeAt("Box", Vector3f(0.0f, 0.0f, 5.0f)));
    EXPECT_EQ("True True", Call("ColliderRaycast", {Wrap(box)}));
    // Deactivating leaves the collider and its wrapper in existence, so the two False answers come
    // from the inactive state and not from a missing object.
    box.GetGameObject()->Deactivate(kNormalDeactivate);
    EXPECT_EQ("False False", Call("ColliderRaycast", {Wrap(box)}));
}

TEST_F(PhysicsBindings, IgnoreCollisionChecksBothCollidersAndLetsABallThroughTheFloor)
{
    GameObject& floorObject = MakeFloor("Floor");
    BoxCollider& floor = ComponentOf<BoxCollider>(floorObject);
    GameObject& ball = MakeBall("Ball", 2.0f);
    SphereCollider& sphere = ComponentOf<SphereCollider>(ball);

    // Mono's invoke takes value types by address and objects as the reference itself, hence
    // &ignore next to the wrappers.
    MonoBoolean ignore = 1;
    // Null is tried on one side at a time, because a check of the first argument alone would pass
    // if both were null.
    EXPECT_EQ("NullReferenceException ''", Call("IgnoreCollision", {nullptr, Wrap(floor), &ignore}));
    EXPECT_EQ("NullReferenceException ''", Call("IgnoreCollision", {Wrap(floor), nullptr, &ignore}));

    GameObject& asleep = MakeAt("Asleep", Vector3f(5.0f, 0.0f, 0.0f));
    BoxCollider& inactive = Add<BoxCollider>(asleep);
    // Unlike a null argument, an inactive collider raises no exception: the script call finishes
    // with "done" and the failure appears in the log.
    asleep.Deactivate(kNormalDeactivate);
    {
        LogCapture log;
        EXPECT_EQ("done", Call("IgnoreCollision", {Wrap(floor), Wrap(inactive), &ignore}));
        EXPECT_TRUE(log.Contains(
            "Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision"));
    }

    // Set before the first step, so the pair is already ignored when the ball reaches the floor.
    EXPECT_EQ("done", Call("IgnoreCollision", {Wrap(sphere), Wrap(floor), &ignore}));
    Step(60);
    // The floor box spans y from -0.5 to 0.5 and the ball starts straight above it at 2, so it can
    // get below -2 only by passing through.
    EXPECT_LT(ComponentOf<Transform>(ball).GetPosition().y, -2.0f) << "the ball fell through the floor";
}

TEST_F(PhysicsBindings, RigidbodySettingsRoundTrip)
{
    GameObject& gameObject = MakeAt("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider>(gameObject);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    EXPECT_EQ("1,2,3 4,5,6 2.5 0.25 0.75 False True True False", Call("RigidbodyRoundTrip", {Wrap(body)}));

    // The managed property is a single bool over per-axis constraints, so a partly frozen body
    // must read as false.
    body.SetConstraints(Rigidbody::kFreezeRotationZ);
    EXPECT_FALSE(CallBool("FreezeRotation", {Wrap(body)})) << "only Z is frozen";
    body.SetConstraints(Rigidbody::kFreezeRotation);
    EXPECT_TRUE(CallBool("FreezeRotation", {Wrap(body)}));
}

TEST_F(PhysicsBindings, AScriptRequiringABodyGetsOneAddedOnce)
{
    // The object starts without a Rigidbody, so the one body in the answer comes from adding the
    // script.
    GameObject& gameObject = MakeAt("Needer", Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ("added bodies 1", Call("AddBodyNeeder", {Wrap(gameObject)}));
}

TEST_F(PhysicsBindings, ValuesTheKitRefusesAreReportedAndChangeNothing)
{
    GameObject& gameObject = MakeAt("Body", Vector3f(1.0f, 2.0f, 3.0f));
    BoxCollider& box = Add<BoxCollider>(gameObject);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    ConfigurableJoint& joint = Add<ConfigurableJoint>(gameObject);
    LogCapture log;
    // The first value is the position given to MakeAt, which shows that the refused position did
    // not replace it.
    EXPECT_EQ("1,2,3 0,0,0 1", Call("BadValues", {Wrap(body), Wrap(box), Wrap(joint)}));
    // Together with the four texts below this pins one error to each refusal; an extra or repeated
    // report fails even when all the texts are found.
    EXPECT_EQ(4, log.CountOfType(LogType_Error));
    for (const char* refusal : {"the position must be finite", "a velocity of at most 1e5", "the mass must lie in 1e-7",
                                "a descriptor the kit cannot honour"})
        EXPECT_TRUE(log.Contains(refusal)) << refusal;
    // The kit's box dimensions are half sizes, so 0.5 on each axis means a box of side 1.
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.5f), box.GetShapeIfExists()->GetDimensions())
        << "a negative size reaches the kit as its absolute half size";
}

TEST_F(PhysicsBindings, CallsWithoutTheirObjectRaiseTheNullReferenceException)
{
    GameObject& gameObject = MakeAt("Body", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody& body = Add<Rigidbody>(gameObject);
    // The wrapper has to be taken while the body lives. Afterwards the managed object remains
    // without its native half, which is the state under test.
    MonoObject* wrapper = Wrap(body);
    DestroyObjectHighLevel(&body);
    const std::string raised = "NullReferenceException''";
    // Six exceptions are expected in one answer, so the script must go on after each one it
    // catches.
    EXPECT_EQ(raised + " " + raised + " " + raised + " " + raised + " " + raised + " " + raised,
              Call("MissingSelf", {wrapper}));
}

TEST_F(PhysicsBindings, MovePositionBringsAKinematicBodyThereInTheNextStep)
{
    GameObject& gameObject = MakeAt("Mover", Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider>(gameObject);
    Rigidbody& body = Add<Rigidbody>(gameObject);
    // Kinematic before the move is asked for, so the step carries the body to the target and
    // neither gravity nor contacts disturb the result.
    body.SetIsKinematic(true);
    float x = 3.0f;
    Call("MovePosition", {Wrap(body), &x});
    // Reading the transform before the step tells MovePosition apart from setting the position,
    // which would show at once.
    EXPECT_FLOAT_EQ(0.0f, ComponentOf<Transform>(gameObject).GetPosition().x) << "not before the step";
    Step();
    EXPECT_NEAR(3.0f, ComponentOf<Transform>(gameObject).GetPosition().x, 1e-5f);
    // The transform and the body are read separately, since the step has to bring both to the
    // target.
    EXPECT_NEAR(3.0f, body.GetPosition().x, 1e-5f);
}

TEST_F(PhysicsBindings, ColliderShapesTakeTheirSizesScaledCentresAndAxes)
{
    GameObject& boxObject = MakeAt("Box", Vector3f(0.0f, 0.0f, 0.0f));
    // Uneven factors, one of them negative, show per axis how scale enters. With size 1,2,3 the
    // half sizes are 1*2/2 = 1, 2*3/2 = 3 and 3*4/2 = 6: the dimensions drop the sign.
    ComponentOf<Transform>(boxObject).SetLocalScale(Vector3f(2.0f, -3.0f, 4.0f));
    BoxCollider& box = Add<BoxCollider>(boxObject);
    float x = 1.0f, y = 2.0f, z = 3.0f;
    Call("SizeBox", {Wrap(box), &x, &y, &z});
    ASSERT_NE(nullptr, box.GetShapeIfExists());
    EXPECT_EQ(Vector3f(1.0f, 3.0f, 6.0f), box.GetShapeIfExists()->GetDimensions()) << "the scaled half size";
    // The centre keeps the sign that the size loses: a local y of 1 times the scale of -3 gives
    // -3.
    EXPECT_NEAR(-3.0f, box.GetShapeIfExists()->GetGlobalPose().position.y, 1e-5f) << "the scaled centre";

    CapsuleCollider& capsule = Add<CapsuleCollider>(MakeAt("Capsule", Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ("0 1,0,0 0.25 3 True", Call("Capsule", {Wrap(capsule)}));
    physkit::Shape* shape = capsule.GetShapeIfExists();
    ASSERT_NE(nullptr, shape);
    physkit::Pose pose = shape->GetGlobalPose();
    // A capsule shape runs along its own y axis, so turning that axis by the shape's pose shows
    // where it points in the world. The check takes the absolute value because both ends are
    // alike.
    Vector3f axis = RotateVectorByQuat(pose.rotation, Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(1.0f, std::fabs(axis.x), 1e-5f) << "direction 0 lies along x";
    EXPECT_NEAR(1.0f, pose.position.x, 1e-5f);
    // The managed trigger setting has to arrive as a flag on the kit's shape, not just on the
    // collider.
    EXPECT_TRUE(shape->GetFlag(physkit::kShapeTriggerOnEnter));

    SphereCollider& sphere = Add<SphereCollider>(MakeAt("Sphere", Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ("2 0,0,1 0,0,1", Call("Sphere", {Wrap(sphere)}));
    EXPECT_FLOAT_EQ(2.0f, sphere.GetShapeIfExists()->GetRadius());
    EXPECT_EQ("0,-9.81,0", Call("Gravity", {}));
}

TEST_F(PhysicsBindings, TheGamesPlaneJointSetUpFromAScriptKeepsThePushedBodyInItsPlane)
{
    GameObject& gameObject = MakeAt("Flyer", Vector3f(0.0f, 0.0f, 0.0f));
    Add<SphereCollider>(gameObject);
    MonoObject* body = CallObject("SetUpPlaneBody", {Wrap(gameObject)});
    // The script returns the managed body; the cast gives null for an object of another class, and
    // the ASSERT then stops before it is used.
    Rigidbody* rigidbody = dynamic_pptr_cast<Rigidbody>(MonoObjectToObject(body));
    ASSERT_NE(nullptr, rigidbody);
    EXPECT_EQ(Rigidbody::kInterpolate, rigidbody->GetInterpolation());
    EXPECT_NE(nullptr, rigidbody->GetInterpolationInfo()) << "it joined the interpolation list";
    Step(100);
    Transform& transform = ComponentOf<Transform>(gameObject);
    EXPECT_NEAR(0.0f, transform.GetPosition().z, 1e-3f);
    // Without this the z check would also pass for a body that stayed where it was.
    EXPECT_GT(transform.GetPosition().y, 1.0f) << "it moved in its plane";
    // A turn about z maps the z axis onto itself, so its z component stays 1. The tolerance of
    // 1e-3 allows a tilt of about 2.6 degrees.
    Vector3f up = RotateVectorByQuat(transform.GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(1.0f, up.z, 1e-3f) << "it turns about z only";
}

// ---- Messages -----------------------------------------------------------------------------------

TEST_F(PhysicsBindings, TwoCollisionsFromOneRecordAreEachOthersMirror)
{
    GameObject& ballObject = MakeAt("Ball", Vector3f(0.0f, 2.0f, 0.0f));
    SphereCollider& ball = Add<SphereCollider>(ballObject);
    Rigidbody& body = Add<Rigidbody>(ballObject);
    BoxCollider& floor = Add<BoxCollider>(MakeAt("Floor", Vector3f(0.0f, 0.0f, 0.0f)));
    // Zeroed first, so bodies[1] stays null: that is how the record says that the floor has no
    // Rigidbody.
    CollisionRecord record = {};
    record.bodies[0] = &body;
    record.colliders[0] = &ball;
    record.colliders[1] = &floor;
    record.relativeVelocity = Vector3f(1.0f, 2.0f, 3.0f);
    record.points.push_back({{&ball, &floor}, Vector3f(0.0f, 0.5f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)});

    // The side names the receiver, 0 for the ball and 1 for the floor. The same record is
    // converted twice with nothing else changed, so every difference below comes from the side.
    record.side = 0;
    const ScriptCollision& toBall = Fields(ConvertCollision(&record));
    record.side = 1;
    const ScriptCollision& toFloor = Fields(ConvertCollision(&record));
    EXPECT_EQ(toBall.relativeVelocity, -toFloor.relativeVelocity);
    // A collision describes the other party: the ball is told of the floor's missing body, the
    // floor of the ball's body.
    EXPECT_EQ(nullptr, toBall.rigidbody) << "the floor has no body";
    EXPECT_EQ(Wrap(body), toFloor.rigidbody);
    EXPECT_EQ(Wrap(floor), toBall.collider);
    EXPECT_EQ(Wrap(ball), toFloor.collider);
    ASSERT_EQ(1u, mono_array_length(toBall.contacts));
    ASSERT_EQ(1u, mono_array_length(toFloor.contacts));
    const ScriptContactPoint& ballPoint = mono_array_get(toBall.contacts, ScriptContactPoint, 0);
    const ScriptContactPoint& floorPoint = mono_array_get(toFloor.contacts, ScriptContactPoint, 0);
    // Seen from the other side the normal turns round and the two colliders swap, while the point
    // in the world stays the same.
    EXPECT_EQ(ballPoint.normal, -floorPoint.normal);
    EXPECT_EQ(ballPoint.point, floorPoint.point);
    EXPECT_EQ(Wrap(ball), ballPoint.thisCollider);
    EXPECT_EQ(Wrap(floor), ballPoint.otherCollider);
    EXPECT_EQ(Wrap(floor), floorPoint.thisCollider);
    EXPECT_EQ(Wrap(ball), floorPoint.otherCollider);
    EXPECT_EQ(nullptr, ConvertCollision(nullptr));
}

TEST_F(PhysicsBindings, ScriptsHearTriggersCollisionsAndJointBreaksInTheirForms)
{
    GameObject& floorObject = MakeFloor("Floor");
    MonoBehaviour& floorListener = AddScriptTo(floorObject, "PhysicsListener");
    // Disabled on purpose: collision messages must reach this listener all the same, as checked
    // below.
    floorListener.SetEnabled(false);
    GameObject& triggerObject = MakeAt("Trigger", Vector3f(0.0f, 2.0f, 0.0f));
    // The trigger spans y from 1.5 to 2.5, between the ball's start at 4 and the floor, so the
    // ball passes through it before it lands.
    Add<BoxCollider>(triggerObject).SetIsTrigger(true);
    GameObject& ball = MakeBall("Ball", 4.0f);
    EXPECT_EQ(0, ComponentOf<Rigidbody>(ball).GetActor()->GetGroup()) << "no script wants contacts yet";
    AddScriptTo(ball, "PhysicsListener");
    // The actor's group follows the scripts on the object: adding a listener to an existing body
    // has to move it from 0 to 2.
    EXPECT_EQ(2, ComponentOf<Rigidbody>(ball).GetActor()->GetGroup()) << "its script wants every contact";
    // Drops the calls recorded during set-up, so what is heard next comes from the steps.
    TakeCalls();

    // Stay follows the trigger and the first contact, so waiting for it gathers those messages in
    // the same string.
    std::string heard = StepUntilHeard("OnCollisionStay", 100);
    EXPECT_NE(std::string::npos, heard.find("PhysicsListener.OnTriggerEnter Trigger")) << heard;
    EXPECT_NE(std::string::npos,
              heard.find("PhysicsListener.OnCollisionEnter Floor body:none transform:Floor contacts:True this:Ball"))
        << heard;
    EXPECT_NE(std::string::npos,
              heard.find("PhysicsListener.OnCollisionEnter Ball body:Ball transform:Ball contacts:True this:Floor"))
        << "a disabled script still hears collisions: " << heard;
    // The rest of the coroutine needs a frame; physics steps alone do not bring it.
    NextFrame();
    EXPECT_NE(std::string::npos, TakeCalls().find("PhysicsListener.stay later")) << "OnCollisionStay ran as a coroutine";

    // Throws the ball upwards off the floor so that the contact ends.
    ComponentOf<Rigidbody>(ball).SetVelocity(Vector3f(0.0f, 20.0f, 0.0f));
    heard = StepUntilHeard("OnCollisionExit", 10);
    EXPECT_NE(std::string::npos, heard.find("PhysicsListener.OnCollisionExit Floor body:none")) << heard;

    // A hinge holds the ball against gravity, far beyond its strength.
    Add<HingeJoint>(ball).SetBreakForce(0.001f);
    Step(2);
    EXPECT_NE(std::string::npos, TakeCalls().find("PhysicsListener.OnJointBreak True"));
}

TEST_F(PhysicsBindings, DestroyingTheOtherSideInOnCollisionEnterIsDeferred)
{
    GameObject& floorObject = MakeFloor("Floor");
    AddScriptTo(floorObject, "Destroyer");
    GameObject& ball = MakeBall("Ball", 1.2f);
    AddScriptTo(ball, "Victim");
    // Kept as a number because the reference must not be used once the frame has destroyed the
    // ball.
    int ballID = ball.GetInstanceID();
    TakeCalls();

    std::string heard = StepUntilHeard("Destroyer.OnCollisionEnter", 50);
    EXPECT_NE(std::string::npos, heard.find("Destroyer.OnCollisionEnter Ball")) << heard;
    // The script still sees the object after asking for its destruction, and the victim gets its
    // own message with both sides alive.
    EXPECT_NE(std::string::npos, heard.find("Destroyer.still True")) << "deferred: " << heard;
    EXPECT_NE(std::string::npos, heard.find("Victim.OnCollisionEnter Floor alive:True mine:True")) << heard;
    // The frame carries out the destruction that the callback asked for, after which the ID finds
    // nothing.
    RunFrame();
    EXPECT_EQ(nullptr, Object::IDToPointer(ballID));
    Step(3);
    // Covers the frame as well as the three steps, since the calls were last taken while waiting
    // for the collision.
    EXPECT_EQ("", TakeCalls()) << "no later message names the ball";
}

TEST_F(PhysicsBindings, DestroyImmediateInOnCollisionEnterIsRefused)
{
    // The script is the same Destroyer as in the test above; here the object's name differs and
    // the ball carries no Victim.
    GameObject& floorObject = MakeFloor("Immediate");
    AddScriptTo(floorObject, "Destroyer");
    GameObject& ball = MakeBall("Ball", 1.2f);
    int ballID = ball.GetInstanceID();
    TakeCalls();

    LogCapture log;
    std::string heard = StepUntilHeard("Destroyer.OnCollisionEnter", 50);
    EXPECT_NE(std::string::npos, heard.find("Destroyer.still True")) << heard;
    // Exactly one refusal: the capture began after set-up, so the count belongs to these steps.
    EXPECT_EQ(1, log.Count(kImmediateDestructionRefused));
    RunFrame();
    // Looked up after a frame, to show that a refused request is not carried out later as a
    // deferred one.
    EXPECT_NE(nullptr, Object::IDToPointer(ballID));
}

// An entry the engine logs in the middle of its work (a collider made while
// its body wakes) reaches the log callback only once that work is over, as
// the script's activation returns: putting the body to sleep there once
// freed its actor under the shape being made for it; after the wake it is
// an ordinary change, and it holds.
TEST_F(PhysicsBindings, ALogCallbackHearsTheWakingBodysEntryOnceTheWakeIsOver)
{
    EXPECT_EQ("True False", Call("WakeWithALogCallbackPuttingToSleep", {}));
}

// The same collision in a scene the data tool built: the file's game
// objects wake with their bodies, colliders and scripts.
TEST_F(PhysicsBindings, ASceneBuiltByTheDataToolCollidesAndDestroysAsItsScriptsSay)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folderTemplate[] = "/tmp/kestrom-physics-scene-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string previousBasePath = GetBasePath();
    // The scene is loaded by a relative name, so the base path points at the temporary folder
    // until the old one is put back at the end.
    SetBasePath(folder);
    std::filesystem::copy_file(std::string(KESTROM_SCRIPT_FIXTURE_DIR) + "/physics.assets", folder + "/physics.assets");
    {
        // The inner scope ends the manager's life before the base path changes back and the folder
        // is removed.
        PathNamePersistentManager manager(2);
        manager.RaiseInstanceIDCounters();
        std::vector<SInt32> localIdentifiers, instanceIDs;
        // Zero means success. The call fills in the instance IDs, and the objects are looked up by
        // them after the integration below.
        ASSERT_EQ(0, manager.LoadFileCompletelyThreaded("physics.assets", localIdentifiers, instanceIDs, -1, true));
        manager.IntegrateAllThreadedObjects();
        std::vector<Object*> loaded;
        for (int instanceID : instanceIDs)
            loaded.push_back(Object::IDToPointer(instanceID));
        // Indices 0 and 5 rely on the order of objects in the fixture file. at() throws on a
        // shorter list, and the cast gives null if another class sits there.
        GameObject* floor = dynamic_pptr_cast<GameObject>(loaded.at(0));
        GameObject* ball = dynamic_pptr_cast<GameObject>(loaded.at(5));
        ASSERT_NE(nullptr, floor);
        ASSERT_NE(nullptr, ball);
        ASSERT_NE(nullptr, ComponentOf<Rigidbody>(*ball).GetActor()) << "the body woke into the scene";
        const int ballID = ball->GetInstanceID();
        TakeCalls();

        std::string heard = StepUntilHeard("Destroyer.OnCollisionEnter", 50);
        EXPECT_NE(std::string::npos, heard.find("Destroyer.still True")) << heard;
        EXPECT_NE(std::string::npos, heard.find("Victim.OnCollisionEnter Floor alive:True mine:True")) << heard;
        RunFrame();
        EXPECT_EQ(nullptr, Object::IDToPointer(ballID));

        DestroyObjectHighLevel(floor);
        for (int instanceID : instanceIDs)
        {
            // Looks the objects up again by ID because pointers in loaded may be stale by now: the
            // ball is gone, and so is the floor. An ID without an object gives null and is
            // skipped.
            if (Object* left = Object::IDToPointer(instanceID))
                DestroySingleObject(left);
        }
    }
    SetBasePath(previousBasePath);
    std::error_code error;
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // does not fail the test.
    std::filesystem::remove_all(folder, error);
}

} // namespace
