using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // Plays ten effects a frame through the spawner, each slot at a place
    // of its own that moves with the frame.
    public class EffectPlayer : MonoBehaviour
    {
        public EffectSpawner spawner;
        int m_Frame;

        void Update()
        {
            ++m_Frame;
            Vector3 p = new Vector3(m_Frame % 100, 2.0f, 0.0f);
            spawner.PlayImpact(p, null);
            spawner.PlayImpact(p, GameNames.EffectVariant1);
            spawner.PlayNamedEffect(p, GameNames.EffectVariant2);
            spawner.PlayActorEffect(p);
            spawner.PlayCycling(p);
            spawner.PlayBounce(p, 1);
            spawner.PlaySingle21(p);
            spawner.PlaySingle23(p);
            spawner.PlaySingle28(p);
            spawner.PlaySingle30(p);
        }
    }

    // A busy frame of the play's effects for the benchmark and the
    // allocation test: 75 bobbing ink drops and 75 markers, the six auras
    // idling on a target, a label popped and held, the speed trail behind a
    // fast body, 20 spinners and ten effect plays a frame; and the same
    // arithmetic on plain arrays.
    public static class EffectBenchCalls
    {
        public const int Floaters = 150;
        public const int Spinners = 20;
        public const int Plays = 10;

        static Vector3[] s_Bases;
        static Vector3[] s_Floaters;
        static float[] s_Phases;
        static Vector3[] s_AuraScales;
        static float[] s_Angles;
        static Quaternion[] s_Rotations;
        static Vector3[] s_EffectPlaces;
        static Vector3 s_TrailPlace;
        static Vector3 s_LabelScale;
        static int s_PlainFrame;
        static long s_HeapMark;

        // "ready" once the scene stands.
        public static string MakeBusyScene()
        {
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.impactPrefab = EffectRig.MakeEffectPrefab("Impact");
            spawner.impact1Prefab = EffectRig.MakeEffectPrefab("Impact1");
            spawner.named2Prefab = EffectRig.MakeEffectPrefab("Named2");
            spawner.actorPrefab = EffectRig.MakeEffectPrefab("Actor");
            spawner.cyclePrefabs = new Object[] { EffectRig.MakeEffectPrefab("C0"), EffectRig.MakeEffectPrefab("C1") };
            spawner.bounce1Prefab = EffectRig.MakeEffectPrefab("Bounce1");
            spawner.single21Prefab = EffectRig.MakeEffectPrefab("Sparkle");
            spawner.single23Prefab = EffectRig.MakeEffectPrefab("Big");
            spawner.single28Prefab = EffectRig.MakeEffectPrefab("Own");
            spawner.single30Prefab = EffectRig.MakeEffectPrefab("Power");
            Check.Add<EffectPlayer>(Check.Make("Effect Player")).spawner = spawner;

            AuraChecks.MakeSpawnerOn(spawner);
            foreach (string aura in new[] { "FollowGlow", "FollowHalo", "PulseGlow", "AttachedHalo", "EmitterGlow" })
                AuraChecks.Show(aura);
            GameObject attachedGlow = Check.Make("Attached Glow");
            CharacterRig.AddSprite(Check.MakeChild(GameNames.GlowChild, attachedGlow));
            Check.Add<AttachedGlow>(attachedGlow);
            spawner.attachedGlowPrefab = attachedGlow;
            spawner.ShowAttachedGlow(GameObject.Find("Target").transform);

            for (int i = 0; i < Floaters; ++i)
            {
                GameObject floater = Check.Make(i % 2 == 0 ? "Drop" : "Marker");
                floater.transform.position = new Vector3(4.0f * i, 30.0f, 0.0f);
                if (i % 2 == 0)
                    Check.Add<InkDrop>(floater);
                else
                    Check.Add<FloatingMarker>(floater);
            }

            GameObject labels = Check.Make("Labels");
            FloatingLabels shown = Check.Add<FloatingLabels>(labels);
            GameObject label = Check.Make("Label");
            CharacterRig.AddSprite(label);
            shown.labelPrefabs = new Object[] { label };
            shown.Init();
            shown.Show(0, new Vector3(5.0f, 5.0f, -5.0f), 1.0e6f, 1.5f);

            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 50.0f, 0.0f));
            body.body.useGravity = false;
            body.body.velocity = new Vector3(60.0f, 0.0f, 0.0f);
            // Only its speed is read: the flight itself is another benchmark's.
            body.enabled = false;
            RunController.Instance.body = body;
            Check.Add<SpeedTrail>(EffectRig.MakeEffectPrefab("Trail"));

            for (int i = 0; i < Spinners; ++i)
                Check.Add<Spinner>(Check.Make("Spinner"));

            s_Bases = new Vector3[Floaters];
            s_Floaters = new Vector3[Floaters];
            s_Phases = new float[Floaters];
            for (int i = 0; i < Floaters; ++i)
            {
                s_Bases[i] = new Vector3(4.0f * i, 30.0f, 0.0f);
                s_Phases[i] = s_Bases[i].x;
            }
            s_AuraScales = new Vector3[6];
            s_Angles = new float[Spinners];
            s_Rotations = new Quaternion[Spinners];
            s_EffectPlaces = new Vector3[Plays];
            return "ready";
        }

        // The busy frame's script arithmetic on arrays: the bobs (one in 200
        // a sparkle), the auras' wobble and pulse, the trail's speed test,
        // the spinners' turn and the effects' moves with their burst counts.
        public static float PlainBusyFrames(int frames)
        {
            float sum = 0.0f;
            float dt = 1.0f / 30.0f;
            for (int frame = 0; frame < frames; ++frame)
            {
                ++s_PlainFrame;
                float t = s_PlainFrame * dt;
                for (int i = 0; i < Floaters; ++i)
                {
                    Vector3 p = s_Bases[i];
                    p.y += Mathf.Sin((t + s_Phases[i]) * 0.75f * 6.2831855f) * 0.25f;
                    s_Floaters[i] = p;
                    if (Random.Range(0, 200) == 0)
                        sum += 1.0f;
                }
                for (int i = 0; i < 5; ++i)
                    s_AuraScales[i] = new Vector3(1.0f + 0.05f * Mathf.Cos(10.0f * t), 1.0f + 0.05f * Mathf.Sin(10.0f * t), 1.0f);
                float pulse = 1.0f + 0.2f * Mathf.Sin(8.0f * t);
                s_AuraScales[5] = new Vector3(pulse, pulse, 1.0f);
                s_LabelScale = new Vector3(1.36f, 1.36f, 1.0f);
                Vector3 velocity = new Vector3(60.0f, 0.0f, 0.0f);
                if (velocity.sqrMagnitude > 2500.0f)
                    s_TrailPlace = new Vector3(t, 50.0f, 5.0f);
                for (int i = 0; i < Spinners; ++i)
                {
                    s_Angles[i] -= 600.0f * dt;
                    s_Rotations[i] = Quaternion.Euler(0.0f, 0.0f, s_Angles[i]);
                }
                for (int i = 0; i < Plays; ++i)
                {
                    s_EffectPlaces[i] = new Vector3(s_PlainFrame % 100, 2.0f, 0.0f);
                    sum += (int)Random.Range(50.0f, 50.0f);
                }
                sum += s_Floaters[0].y + s_AuraScales[0].x + s_Rotations[0].z + s_TrailPlace.x + s_LabelScale.x;
            }
            return sum;
        }

        public static void MarkHeap()
        {
            s_HeapMark = System.GC.GetTotalMemory(false);
        }

        public static long HeapGrowth()
        {
            return System.GC.GetTotalMemory(false) - s_HeapMark;
        }
    }
}
