using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The small level scripts, each on objects made here.
    public static class LevelScriptChecks
    {
        static Spinner s_Spinner;
        static BlinkGroup s_Blink;
        static Renderer[] s_Frames;
        static GameObject s_Shadow;
        static SpeedTrail s_Trail;

        public static void MakeSpinner()
        {
            s_Spinner = Check.Add<Spinner>(Check.Make("Spinner"));
        }

        public static float SpinnerAngle()
        {
            return s_Spinner.transform.localEulerAngles.z;
        }

        // Three inactive children, one of them activated with its child.
        public static string OneChildOfThree()
        {
            Check check = new Check();
            GameObject parent = Check.Make("Choices");
            for (int i = 0; i < 3; ++i)
            {
                GameObject child = Check.MakeChild("Choice " + i, parent);
                Check.MakeChild("Inner", child);
                child.SetActiveRecursively(false);
            }
            Check.Add<RandomChildActivator>(parent);
            return check.Failures();
        }

        public static string OneChildIsActive()
        {
            Check check = new Check();
            Transform parent = GameObject.Find("Choices").transform;
            int active = 0;
            for (int i = 0; i < parent.childCount; ++i)
            {
                GameObject child = parent.GetChild(i).gameObject;
                if (child.active)
                {
                    ++active;
                    check.True(child.transform.GetChild(0).gameObject.active, "the chosen child's child is active");
                }
            }
            check.Equal(1, active, "active children");
            return check.Failures();
        }

        public static void MakeBlinkGroup()
        {
            GameObject holder = Check.Make("Blink");
            GameObject newParent = Check.Make("New Parent");
            s_Frames = new Renderer[3];
            Component[] frames = new Component[3];
            for (int i = 0; i < 3; ++i)
            {
                s_Frames[i] = CharacterRig.AddSprite(Check.MakeChild("Frame " + i, holder));
                frames[i] = s_Frames[i].transform;
            }
            s_Blink = Check.Add<BlinkGroup>(holder);
            s_Blink.newParent = newParent.transform;
            s_Blink.frames = frames;
        }

        // "<frame 0> <frame 1> <frame 2> <reparented>": 1 shown, 0 hidden.
        public static string BlinkFrames()
        {
            string shown = "";
            foreach (Renderer frame in s_Frames)
                shown += frame.enabled ? "1 " : "0 ";
            return shown + (s_Blink.transform.parent != null && s_Blink.transform.parent.name == "New Parent"
                                ? "reparented" : "in place");
        }

        // A weightless shadow at (0, 5, 3) following the run's body.
        public static void MakeShadow(bool started)
        {
            FlightRig.MakeGround();
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 10.0f, 0.0f));
            body.body.useGravity = false;
            RunController.Instance.body = body;
            LevelStart.Instance.started = started;
            s_Shadow = Check.Make("Shadow");
            s_Shadow.transform.position = new Vector3(0.0f, 5.0f, 3.0f);
            Check.Add<Rigidbody>(s_Shadow).useGravity = false;
            Check.Add<HorizontalFollower>(s_Shadow);
        }

        public static void PlaceBody(Vector3 position)
        {
            FlyingBody body = RunController.Instance.body;
            body.transform.position = position;
            body.body.position = position;
            body.body.velocity = Vector3.zero;
        }

        public static Vector3 ShadowPosition()
        {
            return s_Shadow.transform.position;
        }

        // A trail made before the run has a body; the body comes later.
        public static GameObject MakeTrail()
        {
            GameObject trail = EffectRig.MakeEffectPrefab("Trail");
            s_Trail = Check.Add<SpeedTrail>(trail);
            return trail;
        }

        public static void GiveTheRunABody()
        {
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 10.0f, 0.0f));
            body.body.useGravity = false;
            RunController.Instance.body = body;
        }

        public static void SetBodySpeed(float speed)
        {
            RunController.Instance.body.body.velocity = new Vector3(speed, 0.0f, 0.0f);
        }

        public static Vector3 TrailPosition()
        {
            return s_Trail.transform.position;
        }

        public static Vector3 BodyPosition()
        {
            return RunController.Instance.body.GetPosition();
        }

        // Two prefabs for the spawner, and the spawner that spawns them.
        public static void MakeSpawners(bool withPrefabSpawner)
        {
            if (withPrefabSpawner)
            {
                PrefabSpawner spawner = Check.Add<PrefabSpawner>(Check.Make("Prefab Spawner"));
                spawner.prefabs = new[] { Check.Make("Crate").transform, Check.Make("Barrel").transform };
            }
            GameObject periodic = Check.Make("Periodic");
            periodic.transform.position = new Vector3(7.0f, 1.0f, 0.0f);
            Check.Add<PeriodicSpawner>(periodic);
        }

        // The copies spawned at the periodic spawner's place (each tracked for clean-up).
        public static int Spawned()
        {
            int count = 0;
            foreach (Transform made in Object.FindObjectsOfType(typeof(Transform)))
            {
                if (made.position == new Vector3(7.0f, 1.0f, 0.0f) && made.name != "Periodic")
                {
                    Check.Track(made.gameObject);
                    ++count;
                }
            }
            return count;
        }

        // A prefab spawner without the prefab asked for, or without any, and a
        // blink group without frames: one error each, nothing made.
        public static string MissingPartsLogOnce()
        {
            Check check = new Check();
            PrefabSpawner spawner = Check.Add<PrefabSpawner>(Check.Make("Sparse Spawner"));
            spawner.prefabs = new Transform[] { null };
            EffectRig.KeepErrors();
            int before = EffectRig.GameObjectCount();
            check.True(spawner.Spawn(Vector3.zero, 0) == null, "a missing prefab spawns none");
            check.True(spawner.Spawn(Vector3.zero, 3) == null, "an index past the prefabs spawns none");
            spawner.prefabs = null;
            spawner.SpawnRandom(Vector3.zero, 2);
            Check.Add<BlinkGroup>(Check.Make("Empty Blink"));
            check.Equal(before + 1, EffectRig.GameObjectCount(), "objects (the blink group's own)");
            check.Equal(3, EffectRig.ErrorCount, "errors so far");
            return check.Failures();
        }

        public static int ErrorCount()
        {
            return EffectRig.ErrorCount;
        }

        public static void ForgetPrefabSpawner()
        {
            PrefabSpawner.instance = null;
        }
    }
}
