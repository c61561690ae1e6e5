using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // The launched character as its prefab makes it, built by hand: a sphere
    // with a rigid body held in the x-y plane, the actor, the fourteen motion
    // states, their machine and the flying body; and a ground 3 units thick
    // whose top is y = 0.
    public static class FlightRig
    {
        public const float Radius = 0.5f;

        public static GameObject MakeGround()
        {
            GameObject ground = Check.Make("Ground");
            ground.tag = GameNames.GroundTag;
            ground.transform.position = new Vector3(0.0f, -1.5f, 0.0f);
            Check.Add<BoxCollider>(ground).size = new Vector3(4000.0f, 3.0f, 20.0f);
            return ground;
        }

        public static FlyingBody MakeBody(Vector3 position)
        {
            GameObject made = Check.Make("Flying Body");
            GameObject bodySprite = Check.MakeChild(GameNames.BodyChild, made);
            bodySprite.transform.localPosition = Vector3.zero;
            MeshRenderer sprite = CharacterRig.AddSprite(bodySprite);
            made.transform.position = position;
            Check.Add<SphereCollider>(made).radius = Radius;
            Rigidbody body = Check.Add<Rigidbody>(made);
            body.freezeRotation = true;
            ConfigurableJoint joint = Check.Add<ConfigurableJoint>(made);
            joint.zMotion = 0;
            joint.angularXMotion = 0;
            joint.angularYMotion = 0;
            joint.configuredInWorldSpace = true;
            Check.Add<Actor>(made).bodyRenderer = sprite;
            Check.Add<IdleState>(made);
            Check.Add<ImpactState>(made);
            Check.Add<BoostState>(made);
            Check.Add<BounceState>(made);
            Check.Add<FreeFlightState>(made);
            Check.Add<GroundRollState>(made);
            Check.Add<ImpulseState>(made);
            Check.Add<PowerRelayState>(made);
            Check.Add<RelaunchState>(made);
            Check.Add<RailRideState>(made);
            Check.Add<PowerOneState>(made);
            Check.Add<PowerThreeState>(made);
            Check.Add<PowerTwoState>(made);
            Check.Add<HoldState>(made);
            Check.Add<BodyMotionStates>(made);
            return Check.Add<FlyingBody>(made);
        }
    }

    public static class FlightChecks
    {
        static FlyingBody s_Body;

        static FlyingBody Body { get { return s_Body; } }

        // A body made elsewhere, for the checks below.
        public static void Use(FlyingBody body)
        {
            s_Body = body;
        }

        // A body resting on the ground (its centre a radius above it), or
        // floating at the height given.
        public static void MakeFlight(float height)
        {
            FlightRig.MakeGround();
            s_Body = FlightRig.MakeBody(new Vector3(0.0f, height, 0.0f));
        }

        public static string State()
        {
            MotionState current = Body.states.Current;
            return current == null ? "none" : current.GetType().Name;
        }

        public static string Next()
        {
            MotionState next = Body.states.Next;
            return next == null ? "none" : next.GetType().Name;
        }

        // "state vx vy x y z angle time-in-state"
        public static string Snapshot()
        {
            Vector3 v = Body.body.velocity;
            Vector3 p = Body.transform.position;
            StringBuilder text = new StringBuilder(State());
            foreach (float value in new[] { v.x, v.y, p.x, p.y, p.z, Body.transform.eulerAngles.z,
                                            Body.states.TimeInState() })
                text.Append(' ').Append(value.ToString("R", CultureInfo.InvariantCulture));
            return text.ToString();
        }

        public static void Boost(float speed, float degrees)
        {
            float radians = degrees * 0.017453292f;
            Body.RequestBoost(new Vector3(speed * Mathf.Cos(radians), speed * Mathf.Sin(radians), 0.0f));
        }

        public static void Hold()
        {
            Body.RequestHold();
        }

        public static void Relaunch(Vector3 position, Vector3 velocity)
        {
            Body.RequestRelaunch(position, velocity);
        }

        public static void CollectPower(int number)
        {
            Body.pendingPower.Set(number);
        }

        public static string PendingPower()
        {
            return Body.pendingPower.HasValue ? Body.pendingPower.Value.ToString(CultureInfo.InvariantCulture) : "none";
        }

        public static bool ShieldActive()
        {
            return Body.IsShieldActive();
        }

        public static bool Stopped()
        {
            return Body.IsStopped();
        }

        // The body's game object, for the engine side of a test.
        public static GameObject BodyObject()
        {
            return Body.gameObject;
        }

        public static void Place(Vector3 position, Vector3 velocity, float angle, bool gravity)
        {
            Body.transform.position = position;
            Body.transform.rotation = Quaternion.Euler(0.0f, 0.0f, angle);
            Body.body.position = position;
            Body.body.velocity = velocity;
            Body.body.useGravity = gravity;
        }

        // Set for the next step only: the flying body clears it at the step's end.
        public static void Ground(bool grounded)
        {
            Body.actor.grounded = grounded;
        }

        public static Vector3 Velocity()
        {
            return Body.body.velocity;
        }

        public static Vector3 Position()
        {
            return Body.transform.position;
        }

        public static float Angle()
        {
            return Body.transform.eulerAngles.z;
        }

        public static void EndRun()
        {
            RunController.Instance.ended = true;
        }

        public static bool IdlePlayed()
        {
            return Body.idlePlayed;
        }

        // The owned flag of a group's upgrade level, set as a purchase sets it.
        public static void OwnUpgrade(int group, int level)
        {
            new ItemOwnedFlag(ShopCatalog.Instance.FindUpgrade(group, level)).Set();
        }
    }
}

namespace GameTests
{
    // Kicks the flying body at the first touch, as the run's kick does: a
    // boost of 45 at 30 degrees.
    public class TouchKicker : MonoBehaviour
    {
        public FlyingBody body;
        public bool kicked;

        void Update()
        {
            if (kicked || Input.touchCount == 0)
                return;
            kicked = true;
            body.RequestBoost(new Vector3(45.0f * Mathf.Cos(0.5235988f), 45.0f * Mathf.Sin(0.5235988f), 0.0f));
        }
    }

    // The body's pose as each of 300 fixed steps begins (the previous
    // step's result), folded into a 64-bit FNV-1a hash of the floats' bits.
    public class PoseHasher : MonoBehaviour
    {
        public Transform body;
        public int steps;
        public ulong hash = 14695981039346656037UL;

        void FixedUpdate()
        {
            if (steps == 300)
                return;
            Vector3 p = body.position;
            Quaternion q = body.rotation;
            Fold(p.x);
            Fold(p.y);
            Fold(p.z);
            Fold(q.x);
            Fold(q.y);
            Fold(q.z);
            Fold(q.w);
            ++steps;
        }

        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
        struct FloatBits
        {
            [System.Runtime.InteropServices.FieldOffset(0)] public float value;
            [System.Runtime.InteropServices.FieldOffset(0)] public uint bits;
        }

        void Fold(float value)
        {
            FloatBits cast = new FloatBits();
            cast.value = value;
            uint bits = cast.bits;
            for (int shift = 0; shift < 32; shift += 8)
            {
                hash ^= (bits >> shift) & 0xFF;
                hash *= 1099511628211UL;
            }
        }
    }

    public static class DeterminismChecks
    {
        static PoseHasher s_Hasher;

        public static void MakeKickedFlight()
        {
            FlightRig.MakeGround();
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, FlightRig.Radius, 0.0f));
            Check.Add<TouchKicker>(Check.Make("Kicker")).body = body;
            s_Hasher = Check.Add<PoseHasher>(Check.Make("Pose Hasher"));
            s_Hasher.body = body.transform;
        }

        public static int Steps() { return s_Hasher.steps; }

        static long s_HeapMark;

        // A body gliding through the air (no contacts, so no collision
        // records) with the play camera following it.
        public static void MakeGlideWithCamera(GameObject camera)
        {
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 20.0f, 0.0f));
            body.body.useGravity = false;
            body.body.velocity = new Vector3(20.0f, 0.0f, 0.0f);
            CameraChecks.MakeCamera(camera);
            LevelStart.Instance.GetFollowCamera().Follow(body.transform, 0.0f);
        }

        public static void MarkHeap()
        {
            s_HeapMark = System.GC.GetTotalMemory(false);
        }

        public static long HeapGrowth()
        {
            return System.GC.GetTotalMemory(false) - s_HeapMark;
        }
        public static string Hash() { return s_Hasher.hash.ToString("x16"); }
    }
}
