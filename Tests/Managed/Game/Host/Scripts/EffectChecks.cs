using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // Effect prefabs made by hand: a game object with an ellipsoid emitter
    // (50 particles a burst, in world space), children as asked; and the
    // errors the game's scripts log, kept for the test instead of the console.
    public static class EffectRig
    {
        static readonly List<string> s_Logged = new List<string>();

        public static GameObject MakeEffectPrefab(string name)
        {
            GameObject prefab = Check.Make(name);
            prefab.AddComponent("EllipsoidParticleEmitter");
            return prefab;
        }

        public static GameObject AddEmitterChild(string name, GameObject parent)
        {
            GameObject child = Check.MakeChild(name, parent);
            child.AddComponent("EllipsoidParticleEmitter");
            return child;
        }

        public static EffectSpawner MakeSpawner()
        {
            return Check.Add<EffectSpawner>(Check.Make("Effects"));
        }

        public static void KeepErrors()
        {
            s_Logged.Clear();
            GameEnvironment.LogError = message => s_Logged.Add(message.ToString());
        }

        public static int ErrorCount { get { return s_Logged.Count; } }

        public static int GameObjectCount()
        {
            return Object.FindObjectsOfType(typeof(GameObject)).Length;
        }

        public static string Text(Vector3 v)
        {
            return "(" + Check.Text(v.x) + ", " + Check.Text(v.y) + ", " + Check.Text(v.z) + ")";
        }

        public static bool Same(Quaternion a, Quaternion b)
        {
            return Mathf.Abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 0.99999f;
        }

        public static bool Near(Vector3 a, Vector3 b)
        {
            return (a - b).sqrMagnitude < 1e-8f;
        }
    }

    public static class EffectSpawnerChecks
    {
        static EffectSpawner s_Spawner;

        // The default impact's copy, for the engine side to count its particles.
        public static GameObject TwoImpactsInOneCall()
        {
            s_Spawner = EffectRig.MakeSpawner();
            s_Spawner.impactPrefab = EffectRig.MakeEffectPrefab("Impact");
            s_Spawner.PlayImpact(new Vector3(0.0f, 0.0f, 0.0f), null);
            s_Spawner.PlayImpact(new Vector3(10.0f, 0.0f, 0.0f), null);
            return s_Spawner.impactEffect.instance.gameObject;
        }

        public static string LaterPlaysMakeNoObjects()
        {
            Check check = new Check();
            int before = EffectRig.GameObjectCount();
            for (int i = 0; i < 5; ++i)
                s_Spawner.PlayImpact(new Vector3(i, 0.0f, 0.0f), null);
            check.Equal(before, EffectRig.GameObjectCount(), "objects after five more plays");
            return check.Failures();
        }

        // The copy's own emitter, then its descendants' depth first in child order.
        public static string EmittersAreCollectedDepthFirst()
        {
            Check check = new Check();
            GameObject prefab = EffectRig.MakeEffectPrefab("Burst");
            GameObject a = EffectRig.AddEmitterChild("A", prefab);
            EffectRig.AddEmitterChild("A1", a);
            Check.MakeChild("Plain", prefab);
            EffectRig.AddEmitterChild("B", prefab);
            EffectInstance made = new EffectInstance(prefab);
            Check.Track(made.instance.gameObject);
            StringBuilder order = new StringBuilder();
            foreach (ParticleEmitter emitter in made.emitters)
                order.Append(emitter.name).Append(' ');
            check.Equal("Burst A A1 B ", order.ToString(), "emitters in order");
            check.True(made.emitters[0].transform == made.instance, "the first is the copy's own");
            return check.Failures();
        }

        delegate void NamedPlay(EffectSpawner spawner, Vector3 p, string name);

        // Which of a group's four copies (default, variants 1, 3, 2 in field
        // order) stands at p after a play by each name.
        public static string VariantTable()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.impactPrefab = EffectRig.MakeEffectPrefab("Impact0");
            spawner.impact1Prefab = EffectRig.MakeEffectPrefab("Impact1");
            spawner.impact3Prefab = EffectRig.MakeEffectPrefab("Impact3");
            spawner.impact2Prefab = EffectRig.MakeEffectPrefab("Impact2");
            spawner.namedPrefab = EffectRig.MakeEffectPrefab("Named0");
            spawner.named1Prefab = EffectRig.MakeEffectPrefab("Named1");
            spawner.named3Prefab = EffectRig.MakeEffectPrefab("Named3");
            spawner.named2Prefab = EffectRig.MakeEffectPrefab("Named2");
            string[] names = { null, "", "Other", GameNames.EffectVariant1, GameNames.EffectVariant2,
                               GameNames.EffectVariant3 };
            string[] expected = { "0", "0", "0", "1", "2", "3" };
            for (int row = 0; row < names.Length; ++row)
            {
                Vector3 p = new Vector3(row + 1, 2.0f, 0.0f);
                spawner.PlayImpact(p, names[row]);
                check.Equal("Impact" + expected[row], At(p, spawner.impactEffect, spawner.impact1Effect,
                                                          spawner.impact3Effect, spawner.impact2Effect),
                            "impact by " + Check.Text(names[row]));
                spawner.PlayNamedEffect(p, names[row]);
                check.Equal("Named" + expected[row], At(p, spawner.namedEffect, spawner.named1Effect,
                                                         spawner.named3Effect, spawner.named2Effect),
                            "named effect by " + Check.Text(names[row]));
            }
            return check.Failures();
        }

        // The self effects: the third and second names' deeper by 4, the
        // companion always 1.8 up and 1.8 nearer.
        public static string SelfEffectTable()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.selfPrefab = EffectRig.MakeEffectPrefab("Self0");
            spawner.self1Prefab = EffectRig.MakeEffectPrefab("Self1");
            spawner.self3Prefab = EffectRig.MakeEffectPrefab("Self3");
            spawner.self2Prefab = EffectRig.MakeEffectPrefab("Self2");
            spawner.companionPrefab = EffectRig.MakeEffectPrefab("Companion");
            string[] names = { null, GameNames.EffectVariant1, GameNames.EffectVariant2, GameNames.EffectVariant3 };
            string[] expected = { "Self0", "Self1", "Self2", "Self3" };
            float[] depth = { 0.0f, 0.0f, -4.0f, -4.0f };
            for (int row = 0; row < names.Length; ++row)
            {
                Vector3 p = new Vector3(row * 5.0f, 1.0f, 0.0f);
                spawner.PlaySelfEffect(p, names[row]);
                Vector3 played = p + new Vector3(0.0f, 0.0f, depth[row]);
                check.Equal(expected[row], At(played, spawner.selfEffect, spawner.self1Effect, spawner.self3Effect,
                                              spawner.self2Effect), "self effect by " + Check.Text(names[row]));
                check.True(EffectRig.Near(p + new Vector3(0.0f, 1.8f, -1.8f), spawner.companionEffect.instance.position),
                           "the companion above " + EffectRig.Text(p) + " is at " +
                           EffectRig.Text(spawner.companionEffect.instance.position));
            }
            return check.Failures();
        }

        static string At(Vector3 p, params EffectInstance[] group)
        {
            string found = "none";
            foreach (EffectInstance effect in group)
            {
                if (effect != null && effect.instance != null && EffectRig.Near(p, effect.instance.position))
                    found = effect.prefab.name;
            }
            return found;
        }

        // Three prefabs play 1, 2, 0, 1, 2; one plays 0 each time; none logs
        // once a call and plays nothing.
        public static string CycleOrder()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.cyclePrefabs = new Object[] { EffectRig.MakeEffectPrefab("C0"), EffectRig.MakeEffectPrefab("C1"),
                                                  EffectRig.MakeEffectPrefab("C2") };
            StringBuilder order = new StringBuilder();
            for (int i = 0; i < 5; ++i)
            {
                Vector3 p = new Vector3(100.0f + i, 0.0f, 0.0f);
                spawner.PlayCycling(p);
                order.Append(At(p, spawner.cycleInstances)).Append(' ');
            }
            check.Equal("C1 C2 C0 C1 C2 ", order.ToString(), "cycle of three");

            EffectSpawner single = EffectRig.MakeSpawner();
            single.cyclePrefabs = new Object[] { EffectRig.MakeEffectPrefab("Only") };
            single.PlayCycling(Vector3.one);
            single.PlayCycling(Vector3.one * 2.0f);
            check.Equal("Only", At(Vector3.one * 2.0f, single.cycleInstances), "cycle of one");

            EffectSpawner empty = EffectRig.MakeSpawner();
            EffectRig.KeepErrors();
            empty.PlayCycling(Vector3.zero);
            empty.cyclePrefabs = new Object[0];
            empty.PlayCycling(Vector3.zero);
            check.Equal(2, EffectRig.ErrorCount, "errors of two plays without a cycle");
            return check.Failures();
        }

        // Kinds 0-7 (4 none) to the seven bounce slots, 5 nearer than the item.
        public static string BounceKinds()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.bounce0Prefab = EffectRig.MakeEffectPrefab("Bounce0");
            spawner.bounce1Prefab = EffectRig.MakeEffectPrefab("Bounce1");
            spawner.bounce2Prefab = EffectRig.MakeEffectPrefab("Bounce2");
            spawner.bounce3Prefab = EffectRig.MakeEffectPrefab("Bounce3");
            spawner.bounce5Prefab = EffectRig.MakeEffectPrefab("Bounce5");
            spawner.bounce6Prefab = EffectRig.MakeEffectPrefab("Bounce6");
            spawner.bounce7Prefab = EffectRig.MakeEffectPrefab("Bounce7");
            for (int kind = -1; kind <= 8; ++kind)
            {
                Vector3 p = new Vector3(kind * 3.0f, 4.0f, 0.0f);
                spawner.PlayBounce(p, kind);
                string expected = kind == 4 || kind < 0 || kind > 7 ? "none" : "Bounce" + kind;
                check.Equal(expected, At(p + new Vector3(0.0f, 0.0f, -5.0f), spawner.bounce0Effect,
                                         spawner.bounce1Effect, spawner.bounce2Effect, spawner.bounce3Effect,
                                         spawner.bounce5Effect, spawner.bounce6Effect, spawner.bounce7Effect),
                            "bounce kind " + kind);
            }
            return check.Failures();
        }

        // A slot without a prefab keeps an instance without a copy: nothing is
        // made, nothing is logged, and the slot is not tried again.
        public static string AMissingPrefabIsNeverRetried()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            EffectRig.KeepErrors();
            int before = EffectRig.GameObjectCount();
            spawner.PlaySingle16(Vector3.zero);
            EffectInstance first = spawner.single16Effect;
            spawner.single16Prefab = EffectRig.MakeEffectPrefab("Late");
            spawner.PlaySingle16(Vector3.one);
            check.True(first != null && first.instance == null, "an instance without a copy");
            check.True(ReferenceEquals(first, spawner.single16Effect), "the slot keeps its first instance");
            check.Equal(before + 1, EffectRig.GameObjectCount(), "objects (the late prefab only)");
            check.Equal(0, EffectRig.ErrorCount, "errors");
            return check.Failures();
        }

        // Each single slot plays its own prefab, and the rotated ones turn it.
        public static string SingleSlots()
        {
            Check check = new Check();
            EffectSpawner spawner = EffectRig.MakeSpawner();
            spawner.single18Prefab = EffectRig.MakeEffectPrefab("S18");
            spawner.single21Prefab = EffectRig.MakeEffectPrefab("S21");
            spawner.single26Prefab = EffectRig.MakeEffectPrefab("S26");
            spawner.single22Prefab = EffectRig.MakeEffectPrefab("S22");
            spawner.PlaySingle18(new Vector3(1.0f, 0.0f, 0.0f));
            spawner.PlaySingle21(new Vector3(2.0f, 0.0f, 0.0f));
            Quaternion turn = Quaternion.Euler(0.0f, 0.0f, 90.0f);
            spawner.PlayRotated1(new Vector3(3.0f, 0.0f, 0.0f), turn);
            GameObject holder = Check.Make("Holder");
            holder.transform.position = new Vector3(4.0f, 1.0f, 0.0f);
            spawner.PlayAt(holder.transform, new Vector3(0.0f, 1.0f, 0.0f));
            check.Equal("S18", At(new Vector3(1.0f, 0.0f, 0.0f), spawner.single18Effect), "slot 18");
            check.Equal("S21", At(new Vector3(2.0f, 0.0f, 0.0f), spawner.single21Effect), "slot 21");
            check.Equal("S26", At(new Vector3(3.0f, 0.0f, 0.0f), spawner.single26Effect), "slot 26");
            check.True(EffectRig.Same(turn, spawner.single26Effect.instance.rotation), "slot 26 turned");
            check.Equal("S22", At(new Vector3(4.0f, 2.0f, 0.0f), spawner.single22Effect), "slot 22 at the component");
            return check.Failures();
        }
    }
}

namespace GameTests
{
    // The auras made by the effect spawner from prefabs made here: a glow
    // that is its own renderer, a halo whose named child is, a pulsing glow
    // of two children, an attached halo, and the emitter glow with two
    // emitters; a target they follow.
    public static class AuraChecks
    {
        static EffectSpawner s_Spawner;
        static GameObject s_Target;

        static GameObject Drawn(string name, GameObject parent)
        {
            GameObject made = parent == null ? Check.Make(name) : Check.MakeChild(name, parent);
            CharacterRig.AddSprite(made);
            return made;
        }

        public static void MakeSpawner()
        {
            MakeSpawnerOn(EffectRig.MakeSpawner());
        }

        // The aura prefabs on a spawner, and their target.
        public static void MakeSpawnerOn(EffectSpawner spawner)
        {
            s_Spawner = spawner;
            GameObject glow = Drawn("Follow Glow", null);
            Check.Add<FollowGlow>(glow);
            s_Spawner.followGlowPrefab = glow;
            GameObject halo = Check.Make("Follow Halo");
            Drawn(GameNames.GlowChild, halo);
            Check.Add<FollowHalo>(halo);
            s_Spawner.followHaloPrefab = halo;
            GameObject pulse = Check.Make("Pulse Glow");
            Drawn("Ring", pulse);
            Drawn("Core", pulse);
            Check.Add<PulseGlow>(pulse);
            s_Spawner.pulseGlowPrefab = pulse;
            GameObject attached = Drawn("Attached Halo", null);
            Check.Add<AttachedHalo>(attached);
            s_Spawner.attachedHaloPrefab = attached;
            GameObject emitting = Check.Make("Emitter Glow");
            EmitterGlow emitterGlow = Check.Add<EmitterGlow>(emitting);
            emitterGlow.emitters = new ParticleEmitter[] {
                EffectRig.AddEmitterChild("Sparks", emitting).particleEmitter,
                EffectRig.AddEmitterChild("Dust", emitting).particleEmitter,
            };
            foreach (ParticleEmitter emitter in emitterGlow.emitters)
                emitter.emit = false;
            s_Spawner.emitterGlowPrefab = emitting;
            s_Target = Check.Make("Target");
            s_Target.transform.position = new Vector3(3.0f, 4.0f, 0.0f);
        }

        public static void MoveTarget(Vector3 position)
        {
            s_Target.transform.position = position;
        }

        // Shows the aura of that name on the target.
        public static void Show(string aura)
        {
            Transform target = s_Target.transform;
            switch (aura)
            {
                case "FollowGlow": s_Spawner.ShowFollowGlow(target); break;
                case "FollowHalo": s_Spawner.ShowFollowHalo(target); break;
                case "PulseGlow": s_Spawner.ShowPulseGlow(target); break;
                case "AttachedHalo": s_Spawner.ShowAttachedHalo(target); break;
                case "EmitterGlow": s_Spawner.ShowEmitterGlow(target); break;
            }
        }

        public static void Hide(string aura)
        {
            switch (aura)
            {
                case "FollowGlow": s_Spawner.HideFollowGlow(); break;
                case "FollowHalo": s_Spawner.HideFollowHalo(); break;
                case "PulseGlow": s_Spawner.HidePulseGlow(); break;
                case "AttachedHalo": s_Spawner.HideAttachedHalo(); break;
                case "EmitterGlow": s_Spawner.HideEmitterGlow(); break;
            }
        }

        static Component Aura(string aura)
        {
            switch (aura)
            {
                case "FollowGlow": return s_Spawner.followGlow;
                case "FollowHalo": return s_Spawner.followHalo;
                case "PulseGlow": return s_Spawner.pulseGlow;
                case "AttachedHalo": return s_Spawner.attachedHalo;
                default: return s_Spawner.emitterGlow;
            }
        }

        public static Vector3 Scale(string aura)
        {
            return Aura(aura).transform.localScale;
        }

        public static Vector3 Position(string aura)
        {
            return Aura(aura).transform.position;
        }

        public static Vector3 LocalPosition(string aura)
        {
            return Aura(aura).transform.localPosition;
        }

        public static bool ParentedToTarget(string aura)
        {
            return Aura(aura).transform.parent == s_Target.transform;
        }

        // "shown" when every renderer the aura shows is on, "hidden" when none is, "mixed" otherwise.
        public static string Shown(string aura)
        {
            Component made = Aura(aura);
            if (made == null)
                return "none";
            int on = 0;
            Component[] renderers = made.GetComponentsInChildren(typeof(Renderer), true);
            foreach (Renderer shown in renderers)
                on += shown.enabled ? 1 : 0;
            return on == renderers.Length ? "shown" : on == 0 ? "hidden" : "mixed";
        }

        // An emitter of the emitter glow's copy, for the engine side to ask whether it emits.
        public static GameObject GlowEmitter(int index)
        {
            return s_Spawner.emitterGlow.emitters[index].gameObject;
        }

        // The idle motion of this frame: the wobble of amount a about the full
        // size, or the pulse.
        public static string IdleMatches(string aura, float full, float amount)
        {
            Check check = new Check();
            float t = Time.time;
            Vector3 expected = aura == "PulseGlow"
                ? new Vector3(1.0f + 0.2f * Mathf.Sin(8.0f * t), 1.0f + 0.2f * Mathf.Sin(8.0f * t), 1.0f)
                : new Vector3(full + amount * Mathf.Cos(10.0f * t), full + amount * Mathf.Sin(10.0f * t), 1.0f);
            Vector3 scale = Scale(aura);
            check.True((scale - expected).sqrMagnitude < 1e-10f,
                       aura + " idles at " + EffectRig.Text(scale) + ", not " + EffectRig.Text(expected));
            return check.Failures();
        }
    }
}

namespace GameTests
{
    // The screen fader in front of a menu camera the engine side made: the
    // scene's fader brings its material; one made on demand borrows it. The
    // material copies and quad meshes the faders make go with the test.
    public static class FaderChecks
    {
        public static void MakeMenuCamera(GameObject camera)
        {
            Check.Add<MenuCamera>(camera);
            Check.Add<MenuCameraLocator>(camera);
        }

        // The scene's fader: a drawn quad with its material and sheet, the fader added last.
        public static int MakeFader(Material material, Texture sheet)
        {
            GameObject fader = Check.Make("Screen Fader");
            Check.Add<MeshFilter>(fader);
            Check.Add<MeshRenderer>(fader).sharedMaterial = material;
            Check.Add<TexturedQuad>(fader).texture = sheet;
            Check.Add<ScreenFader>(fader);
            TrackMade(fader);
            return fader.GetInstanceID();
        }

        static void TrackMade(GameObject fader)
        {
            Check.Track(fader.renderer.sharedMaterial);
            Check.Track(fader.GetComponent<MeshFilter>().mesh);
        }

        public static void FadeOut(float duration)
        {
            ScreenFader.Instance.FadeOut(duration);
        }

        public static void FadeIn(float duration)
        {
            ScreenFader.Instance.FadeIn(duration);
        }

        public static bool HasFader()
        {
            return ScreenFader.HasInstance;
        }

        // The fader the next use makes: a whole one, with its quads and parent.
        public static string MakeAWholeOne()
        {
            Check check = new Check();
            ScreenFader made = ScreenFader.Instance;
            Check.Track(made.gameObject);
            TrackMade(made.gameObject);
            check.True(!made.noCamera, "the new fader found the menu camera");
            check.True(made.GetComponent<FadeInQuad>() != null && made.GetComponent<FadeOutQuad>() != null &&
                       made.GetComponent<TexturedQuad>() != null, "the new fader has its fades and quad");
            check.Equal(GameNames.MenuLayer, made.gameObject.layer, "layer");
            check.True(made.transform.parent == MenuCameraLocator.Instance.transform, "under the menu camera");
            return check.Failures();
        }

        public static int FaderID()
        {
            return ScreenFader.Instance.gameObject.GetInstanceID();
        }
    }
}
