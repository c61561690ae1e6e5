#pragma once
// The physics kit: the rigid-body library the physics integration drives, as
// the engine calls it - an SDK object with numbered parameters, scenes that
// own actors, actors that carry shapes, materials by index, descriptors that
// start from the kit's defaults and can be saved from a live object, a user
// data pointer on every actor and shape, collision groups, shape pair flags,
// simulate/fetch, raycasts, bounds and an error stream. Bullet works behind
// it; no Bullet type appears here, and engine classes hold these handles.
//
// Where Bullet differs from this shape the implementation says so at the
// place. The main ones:
// - A scene is one Bullet world stepped on the caller's thread; simulate(dt)
//   is one step of exactly dt, simulate(0) only refreshes the bounds.
// - Filtering is per shape: group pairs, ignored shape pairs and triggers
//   apply to object pairs, to the children of compound bodies and to CCD
//   sweeps. A trigger shape is an object of its own, without contact
//   response, kept at its actor's pose.
// - An actor's pose is its origin, not its centre of mass; every pose that
//   crosses this interface is the origin's. Behind it, an actor whose one
//   solid shape sits at its centre of mass (any static actor of one solid
//   shape) is that plain Bullet shape; one of several solid shapes is a
//   Bullet compound, which costs far more in contact.
// - Materials combine per contact by mode (0 average, 1 min, 2 multiply,
//   3 max; the higher mode of the two wins, an unknown mode averages). Bullet
//   has one friction: the dynamic friction acts, static and anisotropic
//   friction are kept and read back without effect.
// - Linear and angular damping are applied by the kit as v / (1 + d dt)
//   before each step, since Bullet's own clamps d to [0, 1].
// - Refused through the error stream, changing nothing: velocities on a
//   kinematic body, mass on a static actor, non-finite values, mass <= 0,
//   negative damping, and values past the kit's ranges (kMaxBodyMass and
//   the others below). No NaN enters a scene.
//
// Main thread only: the scenes never step on a thread of their own.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

namespace physkit
{

class Actor;
class Controller;
class ConvexMesh;
class HeightField;
class Joint;
class MemoryStream;
class Material;
class Scene;
class Sdk;
class Shape;
class TriangleMesh;
struct CCDSkeleton;

// ---- Values -------------------------------------------------------------------------------------

// A rigid placement: rotate, then translate.
struct Pose
{
    Quaternionf rotation = Quaternionf::identity();
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
};

// A position within kMaxCoordinate and a finite rotation of usable length:
// a zero quaternion is no rotation, and Bullet's matrix of it is NaN. Every
// pose the kit takes is one.
bool IsUsablePose(const Pose& pose);

enum ErrorCode
{
    kErrorInvalidParameter = 1,
    kErrorInvalidOperation = 2,
    kErrorOutOfMemory = 3,
    kErrorInternal = 4,
    // Informational chatter of the kit; callers usually drop it.
    kErrorDebugInfo = 206,
};

// Where the kit reports: the engine implements it.
class ErrorStream
{
public:
    virtual ~ErrorStream() {}
    virtual void ReportError(int code, const char* message, const char* file, int line) = 0;
    // Answer 0 to go on.
    virtual int ReportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

// SDK parameters the engine uses, by the kit's numbers.
enum SdkParameter
{
    kParamPenaltyPenetration = 1, // kept, no effect (Bullet has no penalty depth)
    kParamSleepLinearVelocitySquared = 2,
    kParamSleepAngularVelocitySquared = 3,
    kParamBounceThreshold = 4, // negative: relative speed below -value does not bounce
    kParamMaxAngularVelocity = 7,
    kParamContinuousCollision = 8,
    kParamCCDEpsilon = 73,
    kParamCount = 100,
};

enum ShapeType
{
    kShapeSphere = 1,
    kShapeBox = 2,
    kShapeCapsule = 3,
    // A vehicle wheel on a body's actor (see WheelShapeFlags).
    kShapeWheel = 4,
    // A cooked convex mesh, and a cooked triangle mesh (static and
    // kinematic actors only: Bullet does not collide two triangle meshes).
    kShapeConvex = 5,
    kShapeMesh = 6,
    // A grid of height samples (static actors: see HeightField).
    kShapeHeightField = 7,
};

// Mesh flag 1 asks for smoothed sphere contacts on a mesh or height-field
// shape; Bullet has no such mode, so the flag is kept and read back without
// effect.
enum MeshShapeFlags
{
    kMeshSmoothSphereCollisions = 1,
};

// A wheel is a suspension ray along its local -Y from its pose, of the
// suspension travel plus the radius, not a solid: it touches what the ray
// meets (its own actor and triggers aside), pushes its body up with its
// spring and damper, and grips with its two tire force functions. The
// wheel turns freely about its local X (no motor or brake torque), so
// rolling along its local Z slips only while its spin catches up, at the
// rate its inverse mass allows.
enum WheelShapeFlags
{
    // The lateral function is fed the sideways slip velocity, not the slip angle.
    kWheelLateralSlipVelocity = 2,
    // The longitudinal function is fed the slip velocity, not the slip ratio.
    kWheelLongitudalSlipVelocity = 4,
};

// A tire's force against its slip s: rising from 0 to extremumValue at
// extremumSlip, then towards asymptoteValue at asymptoteSlip and flat
// beyond, straight between those points, times stiffnessFactor (newtons).
// A tire never grips harder than it takes to stop the slip within a step,
// nor harder than its load (the suspension's push) presses it down.
struct TireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    // Finite, 0 < extremumSlip < asymptoteSlip, values and stiffness above 0.
    bool IsValid() const;
    float Evaluate(float slip) const;
};

enum ShapeFlags
{
    kShapeTriggerOnEnter = 1,
    kShapeTriggerOnLeave = 2,
    kShapeTriggerOnStay = 4,
    kShapeTriggerFlags = 7,
    kShapeDisableRaycasting = 64,
    kShapeDynamicDynamicCCD = 0x2000,
};

enum BodyFlags
{
    kBodyDisableGravity = 1,
    kBodyFrozenPositionX = 2,
    kBodyFrozenPositionY = 4,
    kBodyFrozenPositionZ = 8,
    kBodyFrozenRotationX = 16,
    kBodyFrozenRotationY = 32,
    kBodyFrozenRotationZ = 64,
    kBodyFrozenFlags = 126,
    kBodyKinematic = 128,
};

enum MaterialFlags
{
    kMaterialAnisotropic = 1,
    kMaterialDisableFriction = 16,
};

// Pair flags of two actor groups: which contact reports the pair asks for.
enum ContactPairFlags
{
    kNotifyOnStartTouch = 2,
    kNotifyOnEndTouch = 4,
    kNotifyOnTouch = 8,
};

// Shape pair flag: the two shapes never collide.
enum ShapePairFlags
{
    kShapePairIgnore = 1,
};

enum ShapesType
{
    kStaticShapes = 1,
    kDynamicShapes = 2,
    kAllShapes = 3,
};

// ---- Descriptors (each starts in the kit's default state) ---------------------------------------

struct MaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    Vector3f dirOfAnisotropy = Vector3f(1.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
    int frictionCombineMode = 0;
    int restitutionCombineMode = 0;

    bool IsValid() const;
};

struct SpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;
};
bool IsSpring(const SpringDesc& spring);

struct ShapeDesc
{
    ShapeType type = kShapeSphere;
    // Box: half extents. Sphere: radius. Capsule: radius and the height of
    // the cylinder between the caps, along local Y.
    Vector3f dimensions = Vector3f(1.0f, 1.0f, 1.0f);
    float radius = 1.0f;
    float height = 1.0f;
    // Capsule flag 1: a swept point along the axis (a ray of the height).
    uint32_t capsuleFlags = 0;
    Pose localPose;
    uint32_t flags = 0;
    int group = 0;
    int materialIndex = 0;
    float skinWidth = -1.0f;
    CCDSkeleton* ccdSkeleton = nullptr;
    void* userData = nullptr;
    // Convex and mesh shapes: the cooked mesh (kept alive by the shape
    // while it exists), the mesh flags, and a paging mode kept for the
    // calling pattern.
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    int meshPagingMode = 0;
    // Height-field shapes: the field (kept alive by the shape), the height
    // of a sample value of 1, the spacing of rows (along X) and columns
    // (along Z), the bits added above a sample's 7-bit material index, and
    // the material index that would mark holes (kept; the kit makes none).
    HeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    int materialIndexHighBits = 0;
    int holeMaterial = 0;
    // Wheel shapes (radius above): travel 0 or more; spring and damper 0 or
    // more, the spring aiming at targetValue (0 fully extended, 1 fully
    // compressed); inverse wheel mass above 0.
    float suspensionTravel = 1.0f;
    SpringDesc suspension;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    TireFunctionDesc longitudalTireForceFunction;
    TireFunctionDesc lateralTireForceFunction;

    // Finite pose, group 0-31, a known type, material index other than
    // 0xFFFF, skin width -1 or not negative, valid dimensions, the mesh
    // of a convex or mesh shape given, the field of a height-field shape
    // given with finite scales (the height scale may be 0).
    bool IsValid() const;
};

// The ranges the kit takes. Beyond them Bullet's float arithmetic overflows
// and NaN spreads through the scene: gravity on a mass of 3.4e38, the inverse
// of a mass of 1e-38 (and of the inertia it gives its shapes), the angular
// step of an inertia of 1e17, the bounds of a radius of 3.4e38, a step of
// 1e30 s, the squared length of a velocity of 1e20. Values outside are
// refused with an error; what the kit works out itself (the inertia of a
// mass spread over shapes) is cut into range with an error. The products
// stay finite: the largest force over the smallest mass for the longest
// step, the largest torque over the smallest inertia.
const float kMinBodyMass = 1e-7f;
const float kMaxBodyMass = 1e15f;
const float kMinBodyInertia = 1e-20f; // a principal inertia of 0 locks that axis
const float kMaxBodyInertia = 1e15f;
// Radii, half extents, heights, suspension travel and height-field scales.
const float kMaxShapeSize = 1e6f;
const float kMaxTimeStep = 100.0f;
// Each coordinate of a position, and the length of a gravity.
const float kMaxCoordinate = 1e15f;
const float kMaxGravity = 1e6f;
// Linear and angular speeds set on a body; a step holds bodies to them too.
const float kMaxSpeed = 1e5f;
// Velocity changes and accelerations added to a body, and forces, torques
// and impulses per unit of its mass (or largest principal inertia) above 1:
// a body of 1e15 kg takes forces up to 1e25, as much as it takes to move it.
const float kMaxForce = 1e10f;
// Spring and damper constants, and a spring's target (a suspension's share
// of its travel, a hinge's angle in radians): their products with the
// largest compression and speed stay finite.
const float kMaxSpringConstant = 1e15f;
const float kMaxSpringTarget = 1e6f;
// The largest force or impulse a body of the mass takes, and torque for its
// largest principal inertia (kForce and the impulse modes).
float MaxForceFor(float mass);

struct BodyDesc
{
    Pose massLocalPose;
    Vector3f massSpaceInertia = Vector3f(0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    Vector3f linearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f; // -1: the SDK parameter
    float sleepLinearVelocity = -1.0f; // -1: the SDK parameter
    float sleepAngularVelocity = -1.0f;
    float wakeUpCounter = 0.4f;
    uint32_t flags = 0;
    int solverIterationCount = 4;
    bool sleeping = false;

    bool IsValid() const;
};

struct ActorDesc
{
    Pose globalPose;
    // Null: a static actor.
    const BodyDesc* body = nullptr;
    const ShapeDesc* const* shapes = nullptr;
    int shapeCount = 0;
    void* userData = nullptr;
    int group = 0;
};

struct SceneDesc
{
    Vector3f gravity = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t flags = 0;
};

struct RaycastHit
{
    Shape* shape = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    uint32_t faceIndex = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

struct Bounds
{
    Vector3f min;
    Vector3f max;
};

// ---- Cooking and cooked meshes -----------------------------------------------------------------
// Cooking turns a mesh into the stream a kit mesh is made from; it needs no
// SDK and may run on any thread (the stream is the caller's). Kit meshes
// are made and released on the main thread; a shape keeps the data of its
// mesh alive, so releasing a mesh a shape still uses is safe.
//
// The stream's contents are private to the kit: a header (magic, version)
// and the vertices and triangles the Bullet shape is rebuilt from; a
// convex stream holds the hull's points.

struct MeshDesc
{
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const float* points = nullptr;
    const uint32_t* triangles = nullptr;
    uint32_t flags = 0;
};

enum MeshDescFlags
{
    kMeshDescFlipNormals = 1,
    kMeshDescComputeConvex = 4,
};

// A hull keeps at most this many points; a larger one is reduced.
const uint32_t kMaxConvexHullVertices = 256;

// False, reported, for a mesh without triangles or vertices, an index out
// of range, a non-finite vertex or a stride shorter than its element; the
// stream is then left as it was. Nothing of Bullet is touched before the
// mesh passed these checks.
bool CookTriangleMesh(const MeshDesc& desc, MemoryStream& stream);
bool CookConvexMesh(const MeshDesc& desc, MemoryStream& stream);
// Null, reported, when the stream holds no such cooked mesh at its read
// position (another kind, version or a damaged or truncated stream).
TriangleMesh* CreateTriangleMesh(MemoryStream& stream);
ConvexMesh* CreateConvexMesh(MemoryStream& stream);
void ReleaseTriangleMesh(TriangleMesh* mesh);
void ReleaseConvexMesh(ConvexMesh* mesh);
// Kit meshes made and not yet released.
int GetTriangleMeshCount();
int GetConvexMeshCount();

class TriangleMesh
{
public:
    int GetVertexCount() const;
    int GetTriangleCount() const;

private:
    TriangleMesh() = default;
    ~TriangleMesh() = default;
    friend struct TriangleMeshImpl;
};

class ConvexMesh
{
public:
    int GetVertexCount() const;

private:
    ConvexMesh() = default;
    ~ConvexMesh() = default;
    friend struct ConvexMeshImpl;
};

// ---- Height fields ----------------------------------------------------------------------------------
// A grid of rows x columns height samples: row i lies at x = i x the shape's
// row scale, column j at z = j x its column scale, from the shape's pose at
// sample (0, 0); a sample's height is its value x the shape's height scale.
// Each quad between four samples is two triangles; the tessellation flag of
// the quad's first sample (i, j) picks the diagonal: set, it runs from
// (i, j) to (i + 1, j + 1), clear, from (i + 1, j) to (i, j + 1). Bullet
// splits every quad of a field alike, so the field follows its first
// sample's flag (the engine sets it on every sample). Contacts take the
// material of the triangle they touch: the sample's 7-bit index (index 0
// for the quad's first triangle, index 1 for its second) with the shape's
// high bits. Holes are not made. Main thread only.
//
// The kit copies the samples: the descriptor's array stays the caller's.

enum HeightFieldFormat
{
    // 16-bit signed height, a byte of material index 0 (bits 0-6) and the
    // tessellation flag (bit 7), a byte of material index 1 (bits 0-6).
    kHeightFieldS16TM = 1,
};

struct HeightFieldSample
{
    int16_t height;
    uint8_t materialIndex0AndTessellation;
    uint8_t materialIndex1;
};

enum
{
    kHeightFieldTessellationFlag = 0x80,
    kHeightFieldMaterialMask = 0x7F,
};

struct HeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    int format = kHeightFieldS16TM;
    // Bytes from one sample to the next; samples run along the columns of
    // a row, then the next row.
    uint32_t sampleStride = 4;
    const void* samples = nullptr;
    // Kept for the calling pattern; Bullet has no use for them.
    float convexEdgeThreshold = 0.0f;
    float verticalExtent = 0.0f;
    float thickness = 0.0f;

    // At least 2 x 2 samples, the known format, a stride of a sample or
    // more, the samples given.
    bool IsValid() const;
};

// Null, reported, for an invalid descriptor.
HeightField* CreateHeightField(const HeightFieldDesc& desc);
void ReleaseHeightField(HeightField* field);
// Height fields made and not yet released.
int GetHeightFieldCount();

class HeightField
{
public:
    uint32_t GetRows() const;
    uint32_t GetColumns() const;
    // The sample at row i, column j (zero outside the grid).
    HeightFieldSample GetSample(uint32_t row, uint32_t column) const;
    // Takes new samples; false, reported, for an invalid descriptor (the
    // field unchanged). Shapes made before keep the samples they were made
    // with until they are made again.
    bool LoadFromDesc(const HeightFieldDesc& desc);

private:
    HeightField() = default;
    ~HeightField() = default;
    friend struct HeightFieldImpl;
};

// ---- Character controllers ----------------------------------------------------------------------------
// An upright capsule moved by the caller, not by the simulation: each move
// climbs steps up to the step offset (measured from the ground, which the
// resting capsule keeps a skin width below it), slides along walls and along
// surfaces too steep to walk, and keeps skinWidth off what it touches. The capsule
// is a kinematic actor of the scene (its only shape is the capsule), so
// bodies feel it and raycasts hit it. This is the kit's own sweep over
// Bullet's convex sweeps, not Bullet's character controller, which knows
// no skin width.

// Positions in double precision.
struct ExtendedVec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct ControllerShapeHit
{
    Controller* controller = nullptr;
    Shape* shape = nullptr;
    ExtendedVec3 worldPosition;
    Vector3f worldNormal;
    Vector3f direction;
    float length = 0.0f;
};

// Told of every shape a move touches, once the move has placed the capsule.
// A report may release other shapes and actors (later records naming them
// are skipped), not the controller, its actor or its scene.
class ControllerHitReport
{
public:
    virtual ~ControllerHitReport() {}
    // Answer 0: no action.
    virtual int OnShapeHit(const ControllerShapeHit& hit) = 0;
    virtual int OnControllerHit(Controller& controller, Controller& other) = 0;
};

struct CapsuleControllerDesc
{
    ExtendedVec3 position;
    // The cosine of the steepest walkable slope.
    float slopeLimit = 0.707f;
    float skinWidth = 0.1f;
    float stepOffset = 0.5f;
    float radius = 0.0f;
    // Between the caps.
    float height = 0.0f;
    int interactionFlag = 0;
    int climbingMode = 1;
    void* userData = nullptr;
    ControllerHitReport* callback = nullptr;

    // Finite, radius and height above 0, slope limit in [0, 1], skin width
    // and step offset not negative.
    bool IsValid() const;
};

// Collision flags a move answers.
enum ControllerFlags
{
    kControllerCollisionSides = 1,
    kControllerCollisionUp = 2,
    kControllerCollisionDown = 4,
};

class ControllerManager
{
public:
    static ControllerManager* Create();
    void Release();
    // Null, reported, for an invalid descriptor or a scene that refuses the actor.
    Controller* CreateController(Scene* scene, const CapsuleControllerDesc& desc);
    void ReleaseController(Controller* controller);
    int GetControllerCount() const;
    // Places in its list the releases of controllers have looked at since
    // the manager was made: their work, which the count of releases bounds.
    int64_t GetReleaseWork() const;
    // The per-frame update: filtered positions catch up with the moves.
    void UpdateControllers();

private:
    ControllerManager() = default;
    ~ControllerManager() = default;
    friend struct ControllerManagerImpl;
};

class Controller
{
public:
    Actor* GetActor() const;
    void* GetUserData() const;
    // Teleports the capsule's centre.
    void SetPosition(const ExtendedVec3& position);
    ExtendedVec3 GetPosition() const;
    // The position as of the last UpdateControllers.
    ExtendedVec3 GetFilteredPosition() const;
    // Off: moves pass through everything.
    void SetCollision(bool enabled);
    void SetRadius(float radius);
    void SetHeight(float height);
    float GetSlopeLimit() const;
    // Moves by displacement against the shapes of the groups in groupMask;
    // answers ControllerFlags.
    uint32_t Move(const Vector3f& displacement, uint32_t groupMask, float minDistance);

private:
    Controller() = default;
    ~Controller() = default;
    friend struct ControllerImpl;
};

// ---- Reports ------------------------------------------------------------------------------------------
// Called synchronously at the end of each Simulate(dt > 0), on its thread.
// Records come in pair-creation order; a shape or actor released since is
// purged and never named. A report only records: it must not release kit
// objects while the scene reports.

// A trigger shape and another shape overlap: status 1 entered, 4 staying
// (every step), 2 left, each when the trigger shape's flag asks for it.
class TriggerReport
{
public:
    virtual ~TriggerReport() {}
    virtual void OnTrigger(Shape& triggerShape, Shape& otherShape, uint32_t status) = 0;
};

struct ContactPoint
{
    Vector3f point;
    // Points from the pair's second actor towards its first.
    Vector3f normal;
};

// The points one shape of each actor touch at.
struct ContactShapePair
{
    Shape* shapes[2];
    const ContactPoint* points;
    int pointCount;
};

struct ContactPair
{
    Actor* actors[2];
    // Over all points, in newtons, as they act on the first actor.
    Vector3f sumNormalForce;
    Vector3f sumFrictionForce;
    const ContactShapePair* shapePairs;
    int shapePairCount;
};

// Two actors touch: events 2 started, 8 ongoing (every step, the first
// included), 4 ended, as their actor groups' pair flags ask.
class ContactReport
{
public:
    virtual ~ContactReport() {}
    virtual void OnContactNotify(const ContactPair& pair, uint32_t events) = 0;
};

// ---- Joints -------------------------------------------------------------------------------------------
// Two actors (or an actor and the world) held together. Every kind but the
// distance joint is one six-degree-of-freedom constraint whose frame has the
// local axis as X, the local normal as Y and their cross product as Z: the
// revolute joint turns about X, the D6 joint's twist is X, swing 1 Y and
// swing 2 Z. Bullet measures the middle of its three rotation angles only up
// to 90 degrees: the D6 joint picks an order whose middle axis is the most
// restricted one. Jointed actors do not collide with each other.
//
// Where Bullet differs: linear limits form a box and swing limits are ranges
// per axis, not a sphere and a cone; a drive's spring has no force limit;
// the slerp drive drives the three angular springs; projection is kept and
// has no effect; a motor's free spin brakes like any motor. Bullet's stops
// brake a body as it nears a limit, and a soft limit (spring > 0, as ERP
// and CFM) is a gentler approach rather than a spring past the limit.

enum JointType
{
    kJointRevolute = 0,
    kJointDistance = 1,
    kJointD6 = 2,
};

enum JointState
{
    kJointUnbound = 0,
    kJointSimulating = 1,
    // Broken by force or torque, or an actor of it was released: the joint
    // no longer acts; the handle stays until the caller releases it.
    kJointBroken = 2,
};

enum JointMotion
{
    kMotionLocked = 0,
    kMotionLimited = 1,
    kMotionFree = 2,
};

enum RevoluteJointFlags
{
    kRevoluteLimitEnabled = 1,
    kRevoluteMotorEnabled = 2,
    kRevoluteSpringEnabled = 4,
};

enum DistanceJointFlags
{
    kDistanceMaxEnabled = 1,
    kDistanceMinEnabled = 2,
    kDistanceSpringEnabled = 4,
};

enum D6JointFlags
{
    kD6SlerpDrive = 1,
};

// Bits of a drive's type.
enum D6DriveType
{
    kDrivePosition = 1,
    kDriveVelocity = 2,
};

struct JointLimitDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct JointLimitPairDesc
{
    JointLimitDesc low;
    JointLimitDesc high;
};

// A limit that may give like a spring (spring 0: hard).
struct JointLimitSoftDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct JointLimitSoftPairDesc
{
    JointLimitSoftDesc low;
    JointLimitSoftDesc high;
};

struct MotorDesc
{
    float velTarget = 3.4028235e38f;
    float maxForce = 0.0f;
    bool freeSpin = false;
};

struct JointDriveDesc
{
    uint32_t driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.4028235e38f;
};

// The part every kind shares. Frames are given per actor, in the actor's
// own frame (its origin, not its centre of mass); a null actor 1 is the
// world, whose frame is the world's.
struct JointDesc
{
    // Set by the kind's descriptor.
    JointType type;
    Actor* actors[2] = {nullptr, nullptr};
    Vector3f localNormal[2] = {Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)};
    Vector3f localAxis[2] = {Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    Vector3f localAnchor[2] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    // Above these (newtons, newton metres) the joint breaks.
    float maxForce = 3.4028235e38f;
    float maxTorque = 3.4028235e38f;
    void* userData = nullptr;

    // Finite frames with non-zero axes and normals, actor 0 given, the two
    // actors apart, and the kind's own fields in range.
    bool IsValid() const;

    // Descriptors are held through this base (each kind's default state
    // made by its owner): deleting one deletes its kind.
    virtual ~JointDesc() = default;

protected:
    explicit JointDesc(JointType jointType) : type(jointType) {}
    JointDesc(const JointDesc&) = default;
    JointDesc& operator=(const JointDesc&) = default;
};

struct RevoluteJointDesc : JointDesc
{
    RevoluteJointDesc() : JointDesc(kJointRevolute) {}
    // Radians; low at most high.
    JointLimitPairDesc limit;
    MotorDesc motor;
    SpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    int projectionMode = 0;
    uint32_t flags = 0;
};

struct DistanceJointDesc : JointDesc
{
    DistanceJointDesc() : JointDesc(kJointDistance) {}
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    SpringDesc spring;
    uint32_t flags = 0;
};

struct D6JointDesc : JointDesc
{
    D6JointDesc() : JointDesc(kJointD6) {}
    int xMotion = kMotionFree;
    int yMotion = kMotionFree;
    int zMotion = kMotionFree;
    int swing1Motion = kMotionFree;
    int swing2Motion = kMotionFree;
    int twistMotion = kMotionFree;
    JointLimitSoftDesc linearLimit;
    JointLimitSoftDesc swing1Limit;
    JointLimitSoftDesc swing2Limit;
    JointLimitSoftPairDesc twistLimit;
    JointDriveDesc xDrive, yDrive, zDrive;
    JointDriveDesc swingDrive, twistDrive, slerpDrive;
    Vector3f drivePosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf driveOrientation = Quaternionf::identity();
    Vector3f driveLinearVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f driveAngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    uint32_t flags = 0;
};

// Told of joints the scene breaks, at the end of the step that broke them.
class UserNotify
{
public:
    virtual ~UserNotify() {}
    // The impulse is the force (or torque) above its maximum times the step.
    // Answer true to have the scene release the joint at once.
    virtual bool OnJointBreak(float breakingImpulse, Joint& brokenJoint) = 0;
    virtual void OnWake(Actor** actors, int count) = 0;
    virtual void OnSleep(Actor** actors, int count) = 0;
};

// ---- Objects ---------------------------------------------------------------------------------------
// Handles: each class has no data here; the kit makes and owns the objects.

class Sdk
{
public:
    // The kit's version number; another version gets null.
    static constexpr uint32_t kVersion = 0x02080300;
    // Null, reported to errorStream, when the version differs. There is one
    // SDK: each Create while it lives hands out another owner's handle to
    // it, each matched by its own Release; the last one ends it with its
    // scenes. The kit reports to the error stream of the owner that has held
    // it longest, so a stream need only outlive its own owner's hold.
    static Sdk* Create(uint32_t version, ErrorStream* errorStream);
    void Release();

    void SetParameter(int parameter, float value);
    float GetParameter(int parameter) const;

    Scene* CreateScene(const SceneDesc& desc);
    void ReleaseScene(Scene* scene);

    // A closed triangle mesh for continuous collision; the kit sweeps a
    // sphere of its smallest half size.
    CCDSkeleton* CreateCCDSkeleton(const Vector3f* vertices, int vertexCount, const uint32_t* indices,
                                   int triangleCount);
    void ReleaseCCDSkeleton(CCDSkeleton* skeleton);

private:
    Sdk() = default;
    ~Sdk() = default;
    friend struct SdkOwner;
};

class Scene
{
public:
    void SetGravity(const Vector3f& gravity);
    Vector3f GetGravity() const;

    Actor* CreateActor(const ActorDesc& desc);
    // A controller's actor goes with its controller (ControllerManager::ReleaseController).
    void ReleaseActor(Actor* actor);
    int GetActorCount() const;

    // Index 0 is the default material every scene starts with.
    Material* CreateMaterial(const MaterialDesc& desc);
    void ReleaseMaterial(Material* material);
    // Null for an index that holds no material.
    Material* GetMaterialFromIndex(int index);

    // Whether shapes of groups a and b collide (both orders).
    void SetGroupCollisionFlag(int a, int b, bool collide);
    bool GetGroupCollisionFlag(int a, int b) const;
    void SetActorGroupPairFlags(int a, int b, uint32_t flags);
    uint32_t GetActorGroupPairFlags(int a, int b) const;
    void SetShapePairFlags(Shape* a, Shape* b, uint32_t flags);
    uint32_t GetShapePairFlags(Shape* a, Shape* b) const;

    // Null stops the reports; the report objects must outlive the scene or be unset.
    void SetTriggerReport(TriggerReport* report);
    void SetContactReport(ContactReport* report);
    void SetUserNotify(UserNotify* notify);

    // Null, reported, for a descriptor the kit cannot honour or whose actors
    // are not this scene's. Wakes both actors.
    Joint* CreateJoint(const JointDesc& desc);
    void ReleaseJoint(Joint* joint);
    int GetJointCount() const;

    // One step of exactly dt on this thread, then the reports; 0 refreshes
    // bounds only and reports nothing.
    void Simulate(float dt);
    void FlushStream() {}
    // Results are ready when Simulate returns; kept for the calling pattern.
    bool FetchResults() { return true; }
    // Brings the bounds of moved objects up to date without a step.
    void FlushCaches();
    // The triangles of mesh and height-field shapes the last step tested for
    // contacts. A step tests a bounded number: past it, the contacts of its
    // remaining pairs with such shapes are left out, with one error a scene.
    int64_t GetTrianglesTestedLastStep() const;
    // The triangles the last ray or sweep tested, bounded the same way.
    int64_t GetTrianglesTestedLastQuery() const;
    // The pairs of colliders of touching bodies the last step made past
    // each pair of bodies' first few. A step makes a bounded number: past it,
    // its further pairs are left out, with one error a scene.
    int64_t GetExtraChildPairsTestedLastStep() const;
    // The pairs of colliders of touching bodies held at the end of the last
    // step (each with its contacts), bounded as those a step makes.
    int64_t GetChildPairsHeldLastStep() const;
    // The same for the pairs the layer filter (or an ignored pair) refused:
    // those visited past each pair of bodies' free share.
    int64_t GetExtraRefusedChildPairsLastStep() const;
    // Objects the broadphase's searches for pairs have met since the scene
    // was made: its work, which a pile bounds.
    int64_t GetBroadphaseWork() const;
    // Objects the rays' and sweeps' walks have handed to their exact tests
    // since the scene was made: their work, which a pile bounds.
    int64_t GetQueryWork() const;
    // Reported pairs the releases of shapes and actors have looked at since
    // the scene was made: each release its own pairs, and the first after a
    // step the list of the step's pairs.
    int64_t GetReleaseWork() const;
    // Shape pairs the contact reports have looked at to place each contact
    // point with its pair of colliders since the scene was made.
    int64_t GetContactReportWork() const;

    // Closest hit of shapes of the groups in groupMask; a ray of FLT_MAX is
    // clipped to the scene's bounds (Bullet's hit fraction would overflow).
    bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, int shapesType, uint32_t groupMask,
                             float maxDistance, RaycastHit& hit);
    bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, int shapesType, uint32_t groupMask,
                         float maxDistance);

private:
    Scene() = default;
    ~Scene() = default;
    friend struct SceneImpl;
};

class Actor
{
public:
    Scene& GetScene() const;
    void* GetUserData() const;
    void SetUserData(void* userData);
    bool IsDynamic() const;

    Shape* CreateShape(const ShapeDesc& desc);
    void ReleaseShape(Shape* shape);
    int GetShapeCount() const;
    Shape* GetShape(int index) const;

    void SetGroup(int group);
    int GetGroup() const;

    Pose GetGlobalPose() const;
    void SetGlobalPose(const Pose& pose);
    void SetGlobalPosition(const Vector3f& position);
    void SetGlobalOrientation(const Quaternionf& rotation);
    // Kinematic targets: reached by the next step, pushing what is in the way.
    void MoveGlobalPose(const Pose& pose);
    void MoveGlobalPosition(const Vector3f& position);
    void MoveGlobalOrientation(const Quaternionf& rotation);

    // ---- Body (refused on a static actor) ----
    void SaveBodyToDesc(BodyDesc& desc) const;
    void SetMass(float mass);
    float GetMass() const;
    // The largest part of a force (torque when angular) of the mode the body takes.
    float GetPushLimit(int mode, bool angular) const;
    void SetCMassLocalPose(const Pose& pose);
    void SetMassSpaceInertia(const Vector3f& inertia);
    // Mass spread over the non-trigger shapes by volume (density 0 and a total).
    void UpdateMassFromShapes(float density, float totalMass);
    void SetLinearDamping(float damping);
    float GetLinearDamping() const;
    void SetAngularDamping(float damping);
    float GetAngularDamping() const;
    void RaiseBodyFlag(uint32_t flags);
    void ClearBodyFlag(uint32_t flags);
    uint32_t GetBodyFlags() const;
    void SetLinearVelocity(const Vector3f& velocity);
    Vector3f GetLinearVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    // Mode 0 force, 1 impulse, 2 velocity change, 3 smooth impulse, 4 smooth
    // velocity change, 5 acceleration. Wakes the body.
    void AddForce(const Vector3f& force, int mode);
    void AddLocalForce(const Vector3f& force, int mode);
    void AddTorque(const Vector3f& torque, int mode);
    void AddLocalTorque(const Vector3f& torque, int mode);
    bool IsSleeping() const;
    void WakeUp(float wakeCounter);
    void PutToSleep();
    // A scene's step iterates its solver as often as the most demanding
    // awake body asks (Bullet solves the whole scene alike).
    void SetSolverIterationCount(int count);
    int GetSolverIterationCount() const;

private:
    Actor() = default;
    ~Actor() = default;
    friend struct ActorImpl;
};

class Shape
{
public:
    Actor& GetActor() const;
    ShapeType GetType() const;
    void* GetUserData() const;
    void SetUserData(void* userData);

    void SetFlag(uint32_t flag, bool value);
    bool GetFlag(uint32_t flag) const;
    uint32_t GetFlags() const;
    void SetGroup(int group);
    int GetGroup() const;
    void SetMaterial(int materialIndex);
    int GetMaterial() const;
    CCDSkeleton* GetCCDSkeleton() const;
    // The cooked mesh of a convex or mesh shape (null for other kinds).
    ConvexMesh* GetConvexMesh() const;
    TriangleMesh* GetTriangleMesh() const;
    uint32_t GetMeshFlags() const;
    // Height-field shapes (null, or the descriptor's defaults, for other kinds).
    HeightField* GetHeightField() const;
    float GetHeightScale() const;
    float GetRowScale() const;
    float GetColumnScale() const;
    int GetMaterialIndexHighBits() const;

    Pose GetLocalPose() const;
    void SetLocalPose(const Pose& pose);
    Pose GetGlobalPose() const;
    // On a static actor's only shape this moves the actor.
    void SetGlobalPose(const Pose& pose);

    // Wheel shapes: each refused on another kind or out of range.
    void SetSuspensionTravel(float travel);
    float GetSuspensionTravel() const;
    void SetSuspension(const SpringDesc& spring);
    SpringDesc GetSuspension() const;
    void SetInverseWheelMass(float inverseMass);
    float GetInverseWheelMass() const;
    uint32_t GetWheelFlags() const;
    void SetLongitudalTireForceFunction(const TireFunctionDesc& function);
    TireFunctionDesc GetLongitudalTireForceFunction() const;
    void SetLateralTireForceFunction(const TireFunctionDesc& function);
    TireFunctionDesc GetLateralTireForceFunction() const;
    // The wheel's spin (radians per second about its local X) and whether
    // its ray met something at the last step.
    float GetWheelSpin() const;
    bool GetWheelContact() const;

    // Box half extents; sphere, capsule and wheel radius; capsule height.
    void SetDimensions(const Vector3f& halfExtents);
    Vector3f GetDimensions() const;
    void SetRadius(float radius);
    float GetRadius() const;
    void SetHeight(float height);
    float GetHeight() const;

    Bounds GetWorldBounds() const;
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance, RaycastHit& hit) const;

private:
    Shape() = default;
    ~Shape() = default;
    friend struct ShapeImpl;
};

class Joint
{
public:
    Scene& GetScene() const;
    JointType GetType() const;
    JointState GetState() const;
    void* GetUserData() const;
    void SetUserData(void* userData);
    // Null once released (the actor) or for the world.
    Actor* GetActor(int index) const;

    // Same kind and same actors only; a descriptor the kit cannot honour is
    // refused through the error stream, the joint unchanged. Wakes both
    // actors. A broken joint takes the settings and stays broken.
    void LoadFromDesc(const JointDesc& desc);
    // The kind's descriptor as last loaded; refused for another kind.
    void SaveToDesc(JointDesc& desc) const;
    // D6 joints: the orientation the angular drives aim for.
    void SetDriveOrientation(const Quaternionf& orientation);

private:
    Joint() = default;
    ~Joint() = default;
    friend struct JointImpl;
};

class Material
{
public:
    int GetMaterialIndex() const;
    void LoadFromDesc(const MaterialDesc& desc);
    void SaveToDesc(MaterialDesc& desc) const;
    void SetDirOfAnisotropy(const Vector3f& direction);
    Vector3f GetDirOfAnisotropy() const;
    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const;
    float GetRestitution() const;
    float GetDynamicFriction() const;

private:
    Material() = default;
    ~Material() = default;
    friend struct MaterialImpl;
};

} // namespace physkit
