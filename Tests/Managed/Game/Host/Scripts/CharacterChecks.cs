using KestromEngine;

namespace GameTests
{
    // A motion state that reports its hooks, and counts the steps in which
    // the time in state just passed its limit.
    public class ProbeStateA : MotionState
    {
        public float limit = 0.05f;
        public int justPassed;

        string Name { get { return GetType().Name.Substring("ProbeState".Length); } }

        public override void OnEnter() { Callbacks.Add(Name + ".Enter"); justPassed = 0; }
        public override void OnExit() { Callbacks.Add(Name + ".Exit"); }

        public override void OnStep()
        {
            Callbacks.Add(Name + ".Step");
            if (JustPassed(limit))
                ++justPassed;
        }
    }

    public class ProbeStateB : ProbeStateA
    {
    }

    // Steps a plain machine once per fixed step, as the flying body does.
    public class MachineDriver : MonoBehaviour
    {
        public MotionStateMachine machine;

        void FixedUpdate()
        {
            machine.Step();
        }
    }

    public static class MachineChecks
    {
        static MotionStateMachine s_Machine;
        static ProbeStateA s_A;
        static ProbeStateB s_B;

        public static void Make()
        {
            GameObject made = Check.Make("Machine");
            s_Machine = Check.Add<MotionStateMachine>(made);
            s_A = Check.Add<ProbeStateA>(made);
            s_B = Check.Add<ProbeStateB>(made);
            Check.Add<MachineDriver>(made).machine = s_Machine;
        }

        static ProbeStateA State(string which)
        {
            return which == "A" ? s_A : s_B;
        }

        public static void Request(string which) { s_Machine.SetNext(State(which)); }
        public static void Activate(string which) { State(which).Activate(); }
        public static void SetLimit(string which, float limit) { State(which).limit = limit; }
        public static int JustPassedCount(string which) { return State(which).justPassed; }
        public static void Pause() { s_Machine.Pause(); }
        public static void Resume() { s_Machine.Resume(); }
        public static float TimeInState() { return s_Machine.TimeInState(); }
        public static float Clock() { return s_Machine.clock; }
        public static float StateStart() { return s_Machine.stateStart; }

        public static string Current()
        {
            return s_Machine.Current == null ? "none" : s_Machine.Current.GetType().Name;
        }
    }

    // A character as the kinds make theirs: a sprite child for every part.
    public static class CharacterRig
    {
        static readonly string[] s_AllParts = {
            GameNames.Pose1Main, GameNames.Pose2Main, GameNames.Pose3Main, GameNames.Pose1Extra, GameNames.Pose2Extra,
            GameNames.Pose3Extra, GameNames.Face1, GameNames.Face2, GameNames.Face3, GameNames.AccessoryA1,
            GameNames.AccessoryA2, GameNames.AccessoryA3, GameNames.AccessoryB1, GameNames.AccessoryB2,
            GameNames.BodyChild };

        // A triangle of unit size centred on its object.
        public static MeshRenderer AddSprite(GameObject owner)
        {
            Mesh mesh = Check.Track(new Mesh());
            mesh.vertices = new[] { new Vector3(-0.5f, -0.5f, 0.0f), new Vector3(0.5f, -0.5f, 0.0f),
                                    new Vector3(0.0f, 0.5f, 0.0f) };
            mesh.triangles = new[] { 0, 1, 2 };
            Check.Add<MeshFilter>(owner).mesh = mesh;
            return Check.Add<MeshRenderer>(owner);
        }

        // The parts as children, all but the ones left out; the component added last.
        public static GameObject MakeParts(string name, params string[] leftOut)
        {
            GameObject made = Check.Make(name);
            foreach (string part in s_AllParts)
            {
                if (System.Array.IndexOf(leftOut, part) < 0)
                    AddSprite(Check.MakeChild(part, made));
            }
            return made;
        }

        public static bool Shown(Component character, string part)
        {
            Transform child = character.transform.Find(part);
            return child != null && child.renderer.enabled;
        }
    }

    public static class ActorChecks
    {
        static Actor s_Actor;

        public static void MakeActor()
        {
            s_Actor = Check.Add<Actor>(CharacterRig.MakeParts("Actor"));
            s_Actor.pose1Main = s_Actor.FindPart(GameNames.Pose1Main);
            s_Actor.pose2Main = s_Actor.FindPart(GameNames.Pose2Main);
            s_Actor.pose3Main = s_Actor.FindPart(GameNames.Pose3Main);
            s_Actor.face1 = s_Actor.FindPart(GameNames.Face1);
            s_Actor.face2 = s_Actor.FindPart(GameNames.Face2);
            s_Actor.ShowPose1();
            s_Actor.ShowFace1();
        }

        public static bool FindsNoMissingPart()
        {
            return s_Actor.FindPart("Missing Part") == null;
        }

        public static void Blink() { s_Actor.Blink(); }
        public static void ShowPose1() { s_Actor.ShowPose1(); }
        public static bool Blinking() { return s_Actor.blinking; }

        // "poses faces": which pose and face sprites are on, as 1 and 0.
        public static string Look()
        {
            string[] parts = { GameNames.Pose1Main, GameNames.Pose2Main, GameNames.Pose3Main, GameNames.Face1,
                               GameNames.Face2 };
            System.Text.StringBuilder look = new System.Text.StringBuilder();
            foreach (string part in parts)
                look.Append(CharacterRig.Shown(s_Actor, part) ? '1' : '0');
            return look.ToString();
        }

        // A body of mass 1 at the origin, nothing under it.
        public static void AddBody()
        {
            Check.Add<SphereCollider>(s_Actor.gameObject).radius = 0.5f;
            Check.Add<Rigidbody>(s_Actor.gameObject);
        }

        public static void JumpTo(Vector3 target, float time) { s_Actor.JumpTo(target, time); }
        public static Vector3 Velocity() { return s_Actor.rigidbody.velocity; }
        public static Vector3 Position() { return s_Actor.transform.position; }

        public static void SetBody(float mass, float drag, float angularDrag, bool gravity, bool freezeRotation)
        {
            Rigidbody body = s_Actor.rigidbody;
            body.mass = mass;
            body.drag = drag;
            body.angularDrag = angularDrag;
            body.useGravity = gravity;
            body.freezeRotation = freezeRotation;
        }

        // "mass drag angularDrag gravity freeze joint", or "none".
        public static string Body()
        {
            Rigidbody body = s_Actor.rigidbody;
            if (body == null)
                return "none";
            ConfigurableJoint joint = s_Actor.GetComponent<ConfigurableJoint>();
            return Check.Text(body.mass) + " " + Check.Text(body.drag) + " " + Check.Text(body.angularDrag) + " " +
                   body.useGravity + " " + body.freezeRotation + " " +
                   (joint != null ? "joint" : "no-joint");
        }

        public static GameObject ActorObject() { return s_Actor.gameObject; }

        public static void RemovePhysics() { s_Actor.RemovePhysics(); }
        public static void RestorePhysics() { s_Actor.RestorePhysics(); }
        public static void Push(Vector3 velocity) { s_Actor.rigidbody.velocity = velocity; }
    }

    public static class KindChecks
    {
        static Actor s_Kind;

        public static void MakeKindF(int variant)
        {
            ActorKindF kind = Check.Add<ActorKindF>(CharacterRig.MakeParts("Kind F"));
            kind.variant = variant;
            // The scene's variant is read at start-up: run it again with this one.
            kind.OnInit();
            s_Kind = kind;
        }

        public static int Variant() { return ((AccessoryActor)s_Kind).variant; }

        public static void MakeKindJ()
        {
            s_Kind = Check.Add<ActorKindJ>(CharacterRig.MakeParts("Kind J", GameNames.Face3));
        }

        public static void MakeKindB()
        {
            s_Kind = Check.Add<ActorKindB>(CharacterRig.MakeParts("Kind B"));
        }

        public static void ShowFace3() { s_Kind.ShowFace3(); }
        public static bool Shown(string part) { return CharacterRig.Shown(s_Kind, part); }
        public static float LastGestureTime() { return ((ActorKindB)s_Kind).lastGestureTime; }
        public static Vector3 Position() { return s_Kind.transform.position; }
    }
}

namespace GameTests
{
    public static class CharacterLookChecks
    {
        // A body sprite of the bundle's mesh and material, two units wide at the origin.
        public static int MakeBodySprite(Material material, Mesh mesh)
        {
            GameObject sprite = Check.Make("Body Sprite");
            sprite.transform.localScale = new Vector3(2.0f, 2.0f, 1.0f);
            Check.Add<MeshFilter>(sprite).sharedMesh = mesh;
            Check.Add<MeshRenderer>(sprite).sharedMaterial = material;
            return sprite.GetInstanceID();
        }
    }
}

namespace GameTests
{
    // Hears what the clip-event relay forwards to the character object.
    public class CharacterEventReceiver : MonoBehaviour
    {
        void OnCharacterEvent(string parameter)
        {
            Callbacks.Add("Heard." + parameter);
        }
    }

    public static class RelayChecks
    {
        static ParentMessageRelay s_Relay;

        // A character object with an animated child holding the relay; the
        // receiver on the character only when asked for.
        public static void Make(bool withReceiver)
        {
            GameObject character = Check.Make("Character");
            if (withReceiver)
                Check.Add<CharacterEventReceiver>(character);
            s_Relay = Check.Add<ParentMessageRelay>(Check.MakeChild(GameNames.AnimatedChild, character));
        }

        // What a clip event does: calls the receiver name on the animated child.
        public static void FireEvent(string parameter)
        {
            s_Relay.gameObject.SendMessage(GameNames.ClipEventReceiver, parameter);
        }
    }
}

namespace GameTests
{
    public static class StandingFigureChecks
    {
        // Kind B with the animated child whose Animation the engine side
        // fills, and a receiver of the relayed events on the character.
        public static GameObject MakeKindBWithAnimatedChild()
        {
            GameObject character = CharacterRig.MakeParts("Kind B");
            GameObject animated = Check.MakeChild(GameNames.AnimatedChild, character);
            Check.Add<CharacterEventReceiver>(character);
            Check.Add<ActorKindB>(character);
            return animated;
        }

        // The clips the standing figures put their events on, one a line.
        public static string EventClips()
        {
            return string.Join("\n", new[] { GameNames.ClipG, GameNames.ClipB, GameNames.ClipH, GameNames.ClipI,
                                             GameNames.ClipC });
        }
    }
}
