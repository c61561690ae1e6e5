using System;
using System.Collections;
using System.Collections.Generic;
using System.Threading;
using KestromEngine;
using Random = System.Random;

namespace ScriptingTests
{
    // The hostile acts a chaos script draws from, one per callback.
    public enum ChaosAct
    {
        Nothing,
        DestroySelfNow, DestroySelfLater, DestroyGameObjectNow, DestroyGameObjectLater,
        DestroyRootNow, DestroyCameraNow, DestroyOtherNow, DestroyHandedNow, DestroyHandedLater,
        DisableSelf, DeactivateGameObject, DeactivateRoot, DisableCamera,
        AddMore, CloneGameObject, CloneHanded, Recurse, AddItselfEndlessly, Throw,
        AddToOwnGameObject, AddToRoot, AddToHanded, Reparent, ClearNested, LoadLevel,
        DestroyKept, EnableCamera,
        ThreadThrows, ThreadRecurses, ThreadCallsEngine, FinalizerThrows, FinalizerCallsEngine, StaticConstructor,
        DestroyKeptTexture, UseKept, CameraOffAndOn,
        LoadLevelAdditive, LoadLevelAsync, LoadingThreadCallsEngine, RemakeSharedCurve, CopyHolder,
        // Drawn by image filters alone (Chaos.kFilterOnlyActs).
        DestroySourceNow, DestroyDestinationNow, DestroyHandedTwice, KeptTextureOnRenderer,
        CameraOffNow, CameraOffAndOnNow, CameraObjectOffAndOnNow, DisableOtherFilter, DestroyOtherFilterNow,
        Count
    }

    // The level loads a script asks for (ChaosScriptTests.cpp does them):
    // what a replacing load does to the scene it keeps, and the level file
    // loaded on the loading thread, at once or over the next frames.
    public enum ChaosLevelLoad { None, Replacing, Additive, AdditiveAsync }

    // One case's draws and what it may make: the seed decides every act,
    // the clock nothing. Acts listed in s_Excluded (callback:act, or *:act)
    // are drawn again, so a known finding owned elsewhere can be left out of
    // a sample without changing the harness.
    public static class Chaos
    {
        // What one case may make by adding and cloning (the endless chain
        // excepted: the stack guard ends it).
        public const int kMaxMade = 48;
        // One draw in this many is a hostile act; the rest do nothing, so a
        // scene lives long enough to reach its later callbacks.
        public const int kHostileOneIn = 3;
        // Endless constructor chains one case starts: each runs thousands of
        // constructors until the stack guard refuses one, and a few show what
        // the guard does from any callback.
        public const int kMaxChains = 1;
        // An image filter is called once a camera pass at most, so it acts on
        // most of its calls: on all but one in this many, an act of its own
        // (kFilterActs) on all but one in kFilterOwnOneIn of those, any other
        // act the rest.
        public const int kFilterQuietOneIn = 8;
        public const int kFilterOwnOneIn = 8;
        // What an image filter does to the chain that calls it: destroys what
        // it is handed (once or twice), puts a texture an earlier call handed
        // it on the quad, switches its camera or its camera's game object off
        // (and on again at once, or before the next pass), disables or
        // destroys the other filter of the chain. No other callback draws these.
        static readonly ChaosAct[] kFilterOnlyActs = {
            ChaosAct.DestroySourceNow, ChaosAct.DestroyDestinationNow, ChaosAct.DestroyHandedTwice,
            ChaosAct.KeptTextureOnRenderer, ChaosAct.CameraOffNow, ChaosAct.CameraOffAndOnNow,
            ChaosAct.CameraObjectOffAndOnNow, ChaosAct.DisableOtherFilter, ChaosAct.DestroyOtherFilterNow,
        };
        // An image filter's acts: its own, and those of every callback that
        // reach what a camera holds in its pass (the pool lends the same
        // textures again, so a kept one is what the camera holds now).
        static readonly ChaosAct[] kFilterActs = With(kFilterOnlyActs, ChaosAct.DestroyKeptTexture, ChaosAct.UseKept,
                                                      ChaosAct.CameraOffAndOn, ChaosAct.DestroyHandedLater);

        static ChaosAct[] With(ChaosAct[] acts, params ChaosAct[] more)
        {
            List<ChaosAct> all = new List<ChaosAct>(acts);
            all.AddRange(more);
            return all.ToArray();
        }

        static bool IsFilterOnly(ChaosAct act)
        {
            return Array.IndexOf(kFilterOnlyActs, act) >= 0;
        }

        static Random s_Random = new Random(0);
        static bool s_Armed;
        static List<ChaosAct> s_FilterRound = new List<ChaosAct>();
        static int s_Made;
        static int s_Chains;
        static int s_Acts;
        static HashSet<string> s_Excluded = new HashSet<string>();
        static List<KestromEngine.Object> s_Others = new List<KestromEngine.Object>();
        public static GameObject s_Camera;
        public static GameObject s_Prefab;
        public static GameObject s_Renderer;
        // The callbacks and acts drawn so far, for the record of a finding.
        public static HashSet<string> s_Reached = new HashSet<string>();
        // Set while a chain of constructors adds itself: each adds the next.
        public static bool s_Chaining;
        // What the scripts kept of what calls handed them, destroyed in a later call.
        const int kMaxKept = 16;
        static List<KestromEngine.Object> s_Kept = new List<KestromEngine.Object>();
        // Copies of objects that hold an engine record (CopyHolder) a later call uses.
        static List<object> s_Copies = new List<object>();
        // The render textures image filters were lent, newest last: the pool
        // lends the same ones again in later frames, so destroying one in a
        // later call destroys what a camera holds at that moment.
        const int kMaxKeptTextures = 4;
        static List<RenderTexture> s_KeptTextures = new List<RenderTexture>();
        // Set by CameraOffAndOn: the camera's next OnPreRender switches it
        // off inside its own pass, and the frame's end switches it on again
        // (before the next pass).
        static bool s_SwitchOffInPass;
        static Camera s_SwitchedOff;
        // Threads the scripts started; the case waits for them at its end.
        const int kMaxThreads = 8;
        static List<Thread> s_Threads = new List<Thread>();
        // The level load a script asked for (ChaosLevelLoad); the case loads at the frame's end.
        public static ChaosLevelLoad s_LevelRequested;
        // Level loads of each kind one case asks for: each additive one brings
        // the level's scripted objects.
        public const int kMaxLevelLoads = 6;
        static int[] s_LevelLoads = new int[4];
        // Acts drawn off the main thread (a level's constructors on the
        // loading thread) draw from their own generator, under a lock.
        static int s_MainThread;
        static readonly object s_OffTheMainThread = new object();
        static Random s_ThreadRandom = new Random(0);
        // One curve every chaos script's field holds: script threads change
        // it while the main thread's copies and walks write it.
        public static readonly AnimationCurve SharedCurve = AnimationCurve.Linear(0, 0, 1, 1);
        static List<GameObject> s_Chain = new List<GameObject>();

        public static void Arm(int seed, string excluded, GameObject camera, GameObject prefab, GameObject renderer)
        {
            s_Renderer = renderer;
            s_Random = new Random(seed);
            s_ThreadRandom = new Random(seed + 1);
            s_MainThread = Thread.CurrentThread.ManagedThreadId;
            s_LevelLoads = new int[4];
            s_Armed = true;
            s_Made = 0;
            s_Chains = 0;
            s_Acts = 0;
            s_FilterRound.Clear();
            s_Excluded = new HashSet<string>(excluded.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries));
            s_Others.Clear();
            s_Camera = camera;
            s_Prefab = prefab;
            s_Chaining = false;
            s_Kept.Clear();
            s_Copies.Clear();
            s_KeptTextures.Clear();
            s_SwitchOffInPass = false;
            s_SwitchedOff = null;
            s_LevelRequested = ChaosLevelLoad.None;
        }

        public static void Disarm()
        {
            s_Armed = false;
            s_Others.Clear();
            s_Kept.Clear();
            s_Copies.Clear();
            s_KeptTextures.Clear();
            s_SwitchedOff = null;
            foreach (Thread thread in s_Threads)
                thread.Join(10000);
            s_Threads.Clear();
        }

        // Every act's name, one a line (the harness checks its sample draws each).
        public static string ActNames()
        {
            List<string> names = new List<string>();
            for (ChaosAct act = ChaosAct.Nothing + 1; act < ChaosAct.Count; ++act)
                names.Add(act.ToString());
            return string.Join("\n", names.ToArray());
        }
        public static int Acts { get { return s_Acts; } }

        // One of the two objects a call handed over, by a draw.
        public static KestromEngine.Object Pick(KestromEngine.Object a, KestromEngine.Object b)
        {
            return s_Random.Next(2) == 0 ? a : b;
        }

        public static void Remember(KestromEngine.Object other)
        {
            if (s_Others.Count < 64)
                s_Others.Add(other);
        }

        // A game object the scene remembers that is still alive, by a draw; null when it drew one that went.
        public static GameObject RememberedGameObject()
        {
            if (s_Others.Count == 0)
                return null;
            GameObject gameObject = s_Others[s_Random.Next(s_Others.Count)] as GameObject;
            return gameObject != null ? gameObject : null;
        }

        // The next link of an endless chain of constructors.
        public static int AddLink()
        {
            if (!s_Chaining)
                return 0;
            GameObject link = new GameObject("Chain");
            s_Chain.Add(link);
            link.AddComponent<ChaosLink>();
            return s_Chain.Count;
        }

        static ChaosAct Draw(string callback)
        {
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                if (s_Random.Next(kHostileOneIn) != 0)
                    return ChaosAct.Nothing;
                ChaosAct act = AnyAct();
                if (Allowed(callback, act))
                    return act;
            }
            return ChaosAct.Nothing;
        }

        static ChaosAct DrawInFilter(string callback)
        {
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                if (s_Random.Next(kFilterQuietOneIn) == 0)
                    return ChaosAct.Nothing;
                ChaosAct act = s_Random.Next(kFilterOwnOneIn) != 0 ? NextFilterAct() : AnyAct();
                if (Allowed(callback, act))
                    return act;
            }
            return ChaosAct.Nothing;
        }

        // The filters' acts come in rounds, each act once a round in a drawn
        // order, the acts no other callback draws first: a case with ten
        // filter calls draws every one of those.
        static ChaosAct NextFilterAct()
        {
            if (s_FilterRound.Count == 0)
            {
                s_FilterRound.AddRange(Shuffled(kFilterActs, kFilterOnlyActs.Length, kFilterActs.Length));
                s_FilterRound.AddRange(Shuffled(kFilterActs, 0, kFilterOnlyActs.Length));
            }
            ChaosAct act = s_FilterRound[s_FilterRound.Count - 1];
            s_FilterRound.RemoveAt(s_FilterRound.Count - 1);
            return act;
        }

        // acts[from..to) in a drawn order.
        static List<ChaosAct> Shuffled(ChaosAct[] acts, int from, int to)
        {
            List<ChaosAct> order = new List<ChaosAct>();
            for (int at = from; at < to; ++at)
                order.Add(acts[at]);
            for (int at = order.Count - 1; at > 0; --at)
            {
                int other = s_Random.Next(at + 1);
                ChaosAct swapped = order[at];
                order[at] = order[other];
                order[other] = swapped;
            }
            return order;
        }

        // Any act of the main thread but the image filters' own.
        static ChaosAct AnyAct()
        {
            while (true)
            {
                ChaosAct act = (ChaosAct)(1 + s_Random.Next((int)ChaosAct.Count - 1));
                // Drawn only off the main thread (ActOffTheMainThread).
                if (!IsFilterOnly(act) && act != ChaosAct.LoadingThreadCallsEngine)
                    return act;
            }
        }

        static bool Allowed(string callback, ChaosAct act)
        {
            if (act == ChaosAct.AddItselfEndlessly && s_Chains >= kMaxChains)
                return false;
            return !s_Excluded.Contains(callback + ":" + act) && !s_Excluded.Contains("*:" + act);
        }

        // The one act of this call. `self` is null in a nested field's
        // constructor; `handed` is what the call handed the script.
        public static void Act(string callback, ChaosScript self, KestromEngine.Object handed)
        {
            if (!s_Armed || s_Chaining)
                return;
            if (!OnTheMainThread)
            {
                ActOffTheMainThread(callback);
                return;
            }
            Keep(handed);
            Do(callback, Draw(callback), self, handed);
        }

        // An image filter's call: both textures kept, and an act drawn at the
        // filters' own rate, among their own acts.
        public static void ActInFilter(ChaosScript self, RenderTexture source, RenderTexture destination)
        {
            if (!s_Armed || s_Chaining)
                return;
            const string callback = "OnRenderImage";
            KeepTextures(source, destination);
            KestromEngine.Object handed = Pick(source, destination);
            Keep(handed);
            ChaosAct act = DrawInFilter(callback);
            if (!DoInFilter(callback, act, self, source, destination))
                Do(callback, act, self, handed);
        }

        static void Drawn(string callback, ChaosAct act)
        {
            ++s_Acts;
            s_Reached.Add(callback + ":" + act);
            Console.Error.WriteLine("chaos: " + callback + " " + act);
        }

        // The image filters' own acts; false for any other.
        static bool DoInFilter(string callback, ChaosAct act, ChaosScript self, RenderTexture source,
                               RenderTexture destination)
        {
            if (!IsFilterOnly(act))
                return false;
            Drawn(callback, act);
            GameObject camera = self != null ? self.gameObject : null;
            switch (act)
            {
            case ChaosAct.DestroySourceNow: if (source != null) KestromEngine.Object.DestroyImmediate(source); break;
            case ChaosAct.DestroyDestinationNow:
                if (destination != null) KestromEngine.Object.DestroyImmediate(destination);
                break;
            case ChaosAct.DestroyHandedTwice:
                RenderTexture handed = (RenderTexture)Pick(source, destination);
                if (handed != null)
                {
                    KestromEngine.Object.DestroyImmediate(handed);
                    KestromEngine.Object.DestroyImmediate(handed);
                }
                break;
            case ChaosAct.KeptTextureOnRenderer: KeptTextureOnRenderer(); break;
            case ChaosAct.CameraOffNow: SwitchOff(camera != null ? camera.GetComponent<Camera>() : null); break;
            case ChaosAct.CameraOffAndOnNow:
                Camera view = camera != null ? camera.GetComponent<Camera>() : null;
                if (view != null)
                {
                    view.enabled = false;
                    view.enabled = true;
                }
                break;
            case ChaosAct.CameraObjectOffAndOnNow:
                if (camera != null)
                {
                    camera.active = false;
                    camera.active = true;
                }
                break;
            case ChaosAct.DisableOtherFilter:
                ChaosScript other = OtherFilter(self);
                if (other != null) other.enabled = false;
                break;
            case ChaosAct.DestroyOtherFilterNow:
                ChaosScript another = OtherFilter(self);
                if (another != null) KestromEngine.Object.DestroyImmediate(another);
                break;
            }
            return true;
        }

        static ChaosScript OtherFilter(ChaosScript self)
        {
            if (self == null)
                return null;
            foreach (ChaosScript script in self.gameObject.GetComponents<ChaosScript>())
            {
                if (script != self)
                    return script;
            }
            return null;
        }

        // The newest kept texture that is still alive drawn on the quad
        // renderer (and its size read): the pool may lend it again, a script
        // destroy it, while the material holds it.
        static void KeptTextureOnRenderer()
        {
            Renderer renderer = s_Renderer != null ? s_Renderer.GetComponent<Renderer>() : null;
            for (int at = s_KeptTextures.Count - 1; at >= 0 && renderer != null; --at)
            {
                RenderTexture texture = s_KeptTextures[at];
                if (texture == null)
                    continue;
                Material material = renderer.material;
                if (material != null)
                    material.mainTexture = texture;
                Use(texture);
                return;
            }
        }

        static void Do(string callback, ChaosAct act, ChaosScript self, KestromEngine.Object handed)
        {
            if (act == ChaosAct.Nothing)
                return;
            Drawn(callback, act);
            GameObject gameObject = self != null ? self.gameObject : null;
            switch (act)
            {
            case ChaosAct.DestroySelfNow: if (self != null) KestromEngine.Object.DestroyImmediate(self); break;
            case ChaosAct.DestroySelfLater: if (self != null) KestromEngine.Object.Destroy(self); break;
            case ChaosAct.DestroyGameObjectNow: if (gameObject != null) KestromEngine.Object.DestroyImmediate(gameObject); break;
            case ChaosAct.DestroyGameObjectLater: if (gameObject != null) KestromEngine.Object.Destroy(gameObject); break;
            case ChaosAct.DestroyRootNow:
                if (gameObject != null) KestromEngine.Object.DestroyImmediate(gameObject.transform.root.gameObject);
                break;
            case ChaosAct.DestroyCameraNow: if (s_Camera != null) KestromEngine.Object.DestroyImmediate(s_Camera); break;
            case ChaosAct.DestroyOtherNow:
                if (s_Others.Count > 0)
                {
                    KestromEngine.Object other = s_Others[s_Random.Next(s_Others.Count)];
                    if (other != null) KestromEngine.Object.DestroyImmediate(other);
                }
                break;
            case ChaosAct.DestroyHandedNow: if (handed != null) KestromEngine.Object.DestroyImmediate(handed); break;
            case ChaosAct.DestroyHandedLater: if (handed != null) KestromEngine.Object.Destroy(handed); break;
            case ChaosAct.DisableSelf: if (self != null) self.enabled = false; break;
            case ChaosAct.DeactivateGameObject: if (gameObject != null) gameObject.active = false; break;
            case ChaosAct.DeactivateRoot: if (gameObject != null) gameObject.transform.root.gameObject.active = false; break;
            case ChaosAct.DisableCamera:
                if (s_Camera != null && s_Camera.GetComponent<Camera>() != null) s_Camera.GetComponent<Camera>().enabled = false;
                break;
            case ChaosAct.AddMore:
                if (++s_Made <= kMaxMade)
                {
                    GameObject added = new GameObject("Added");
                    Remember(added);
                    added.AddComponent<ChaosScript>();
                }
                break;
            case ChaosAct.CloneGameObject:
                if (++s_Made <= kMaxMade && gameObject != null) Remember(KestromEngine.Object.Instantiate(gameObject));
                break;
            case ChaosAct.CloneHanded:
                if (++s_Made <= kMaxMade && handed != null) Remember(KestromEngine.Object.Instantiate(handed));
                break;
            case ChaosAct.Recurse:
                if (gameObject != null) gameObject.SendMessage("Recurse", s_Random.Next(1, 1000000));
                break;
            case ChaosAct.AddItselfEndlessly:
                ++s_Chains;
                s_Chaining = true;
                try { AddLink(); }
                finally { s_Chaining = false; }
                foreach (GameObject link in s_Chain)
                {
                    if (link != null)
                        KestromEngine.Object.Destroy(link);
                }
                s_Chain.Clear();
                break;
            case ChaosAct.Throw: throw new InvalidOperationException("chaos in " + callback);
            case ChaosAct.AddToOwnGameObject: AddTo(gameObject); break;
            case ChaosAct.AddToRoot: AddTo(gameObject != null ? gameObject.transform.root.gameObject : null); break;
            case ChaosAct.AddToHanded: AddTo(GameObjectOf(handed)); break;
            case ChaosAct.Reparent:
                if (gameObject != null)
                {
                    GameObject father = s_Random.Next(4) == 0 ? null : RememberedGameObject();
                    gameObject.transform.parent = father != null ? father.transform : null;
                }
                break;
            case ChaosAct.ClearNested: if (self != null) self.nested = null; break;
            case ChaosAct.LoadLevel: RequestLevel(ChaosLevelLoad.Replacing); break;
            case ChaosAct.LoadLevelAdditive: RequestLevel(ChaosLevelLoad.Additive); break;
            case ChaosAct.LoadLevelAsync: RequestLevel(ChaosLevelLoad.AdditiveAsync); break;
            case ChaosAct.DestroyKept:
                if (s_Kept.Count > 0)
                {
                    int at = s_Random.Next(s_Kept.Count);
                    KestromEngine.Object kept = s_Kept[at];
                    s_Kept.RemoveAt(at);
                    if (kept != null) KestromEngine.Object.DestroyImmediate(kept);
                }
                break;
            case ChaosAct.EnableCamera:
                if (s_Camera != null && s_Camera.GetComponent<Camera>() != null) s_Camera.GetComponent<Camera>().enabled = true;
                break;
            case ChaosAct.ThreadThrows: StartThread(() => { throw new InvalidOperationException("chaos thread"); }); break;
            case ChaosAct.ThreadRecurses: StartThread(() => Deeper(0)); break;
            case ChaosAct.ThreadCallsEngine:
                int entry = s_Random.Next(ChaosEngineCalls.kEntries);
                GameObject target = RememberedGameObject();
                StartThread(() => ChaosEngineCalls.Call(entry, target));
                break;
            case ChaosAct.FinalizerThrows: new ChaosFinalized(-1, null); break;
            case ChaosAct.FinalizerCallsEngine:
                new ChaosFinalized(s_Random.Next(ChaosEngineCalls.kEntries), RememberedGameObject());
                break;
            case ChaosAct.StaticConstructor: ChaosStatics.TouchNext(); break;
            case ChaosAct.DestroyKeptTexture: DestroyNewestKeptTexture(); break;
            case ChaosAct.UseKept: if (s_Kept.Count > 0) Use(s_Kept[s_Random.Next(s_Kept.Count)]); break;
            case ChaosAct.CameraOffAndOn: s_SwitchOffInPass = true; break;
            case ChaosAct.RemakeSharedCurve: RemakeSharedCurve(); break;
            case ChaosAct.CopyHolder: CopyHolder(self, handed); break;
            }
        }

        // The shared curve's record let go of and made anew, as its finalizer
        // and constructor do, a hundred times: every level script's field
        // holds the curve, so a level loading in the background writes its
        // stored keys into the record meanwhile.
        static readonly System.Reflection.MethodInfo s_CurveCleanup = typeof(AnimationCurve).GetMethod(
            "Cleanup", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
        static readonly System.Reflection.MethodInfo s_CurveInit = typeof(AnimationCurve).GetMethod(
            "Init", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
        static readonly object[] s_CurveKeys = { new Keyframe[] { new Keyframe(0, 0, 0, 0), new Keyframe(1, 1, 0, 0) } };

        static void RemakeSharedCurve()
        {
            for (int i = 0; i < 100; ++i)
            {
                s_CurveCleanup.Invoke(SharedCurve, null);
                s_CurveInit.Invoke(SharedCurve, s_CurveKeys);
            }
        }

        static bool OnTheMainThread { get { return Thread.CurrentThread.ManagedThreadId == s_MainThread; } }

        static void RequestLevel(ChaosLevelLoad load)
        {
            if (s_LevelLoads[(int)load]++ < kMaxLevelLoads)
                s_LevelRequested = load;
        }

        // A level's script constructed on the loading thread (its
        // constructor, field initializer or nested field's constructor)
        // calls an engine entry a few hundred times while the main thread
        // goes on making and destroying. Every such call acts: a level's
        // constructors are few, and the race is what is sought.
        static void ActOffTheMainThread(string callback)
        {
            int entry;
            int pick;
            lock (s_OffTheMainThread)
            {
                entry = s_ThreadRandom.Next(ChaosEngineCalls.kEntries);
                pick = s_ThreadRandom.Next(64);
            }
            if (s_Excluded.Contains("*:" + ChaosAct.LoadingThreadCallsEngine))
                return;
            Interlocked.Increment(ref s_Acts);
            Console.Error.WriteLine("chaos: " + callback + " off the main thread " + ChaosAct.LoadingThreadCallsEngine);
            GameObject target = null;
            try { target = s_Others[pick % s_Others.Count] as GameObject; }
            catch (Exception) { } // the main thread grows the list meanwhile
            ChaosEngineCalls.Call(entry, target);
        }

        // Every entry the engine logs, heard at the line that logs it,
        // whatever engine work is open there.
        public static void OnLog(string message, string stackTrace, LogType type)
        {
            Act("log callback", null, OnTheMainThread ? RememberedGameObject() : null);
        }

        // The textures an image filter was handed, kept for a later call.
        static void KeepTextures(RenderTexture source, RenderTexture destination)
        {
            foreach (RenderTexture texture in new[] { source, destination })
            {
                if (texture == null || s_KeptTextures.Contains(texture))
                    continue;
                if (s_KeptTextures.Count >= kMaxKeptTextures)
                    s_KeptTextures.RemoveAt(0);
                s_KeptTextures.Add(texture);
            }
        }

        static void DestroyNewestKeptTexture()
        {
            for (int at = s_KeptTextures.Count - 1; at >= 0; --at)
            {
                RenderTexture texture = s_KeptTextures[at];
                s_KeptTextures.RemoveAt(at);
                if (texture != null)
                {
                    KestromEngine.Object.DestroyImmediate(texture);
                    return;
                }
            }
        }

        // A kept object used again: a texture's size read, a game object or
        // a component's sent a message.
        // A copy (object's MemberwiseClone) of an object that holds an engine
        // record: this script (by its own method), what the call handed it,
        // the curve its field holds, a new event or style. One in two copies
        // is dropped for its finalizer; the others are used by later calls,
        // after their originals were let go of or destroyed.
        static void CopyHolder(ChaosScript self, KestromEngine.Object handed)
        {
            if (s_Copies.Count > 0 && s_Random.Next(2) == 0)
            {
                UseCopy(s_Copies[s_Random.Next(s_Copies.Count)]);
                return;
            }
            object original;
            switch (s_Random.Next(5))
            {
            case 0: original = self; break;
            case 1: original = handed; break;
            case 2: original = self != null ? self.curve : null; break;
            case 3: original = new AnimationEvent(); break;
            default: original = new GUIStyle(); break;
            }
            if (original == null)
                return;
            object copy;
            try
            {
                copy = original == (object)self ? self.CopyOfItself() : s_MemberwiseClone.Invoke(original, null);
            }
            catch (Exception)
            {
                return;
            }
            if (s_Random.Next(2) == 0 && s_Copies.Count < kMaxKept)
                s_Copies.Add(copy);
            GC.Collect();
        }

        static readonly System.Reflection.MethodInfo s_MemberwiseClone = typeof(object).GetMethod(
            "MemberwiseClone", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);

        static void UseCopy(object copy)
        {
            KestromEngine.Object engineObject = copy as KestromEngine.Object;
            if (engineObject != null)
                engineObject.name = engineObject.name;
            AnimationCurve curve = copy as AnimationCurve;
            if (curve != null)
                curve.Evaluate(0.5f);
            AnimationEvent animationEvent = copy as AnimationEvent;
            if (animationEvent != null)
                animationEvent.time = 1;
        }

        static void Use(KestromEngine.Object kept)
        {
            RenderTexture texture = kept as RenderTexture;
            if (texture != null)
            {
                int pixels = texture.width * texture.height;
                if (pixels < 0)
                    throw new InvalidOperationException("a kept texture of negative size");
                return;
            }
            GameObject gameObject = GameObjectOf(kept);
            if (gameObject != null)
                gameObject.SendMessage("Hit", null, SendMessageOptions.DontRequireReceiver);
        }

        // In a camera's OnPreRender: the camera off, when an act asked for it.
        public static void SwitchOffInPass(Camera camera)
        {
            if (!s_SwitchOffInPass || camera == null)
                return;
            s_SwitchOffInPass = false;
            SwitchOff(camera);
        }

        // The camera off inside its own pass; on again before the next.
        static void SwitchOff(Camera camera)
        {
            if (camera == null)
                return;
            camera.enabled = false;
            s_SwitchedOff = camera;
        }

        // The camera switched off inside its own pass goes back on before the next.
        public static void SwitchCameraBackOn()
        {
            if (s_SwitchedOff != null)
                s_SwitchedOff.enabled = true;
            s_SwitchedOff = null;
        }

        // What a call handed over is kept, the oldest let go past the bound:
        // a later call may destroy it (a lent texture among them).
        static void Keep(KestromEngine.Object handed)
        {
            if (handed == null)
                return;
            if (s_Kept.Count >= kMaxKept)
                s_Kept.RemoveAt(0);
            s_Kept.Add(handed);
        }

        // A script added to the game object (in a copy's constructor, the source's).
        static void AddTo(GameObject gameObject)
        {
            if (gameObject != null && ++s_Made <= kMaxMade)
                gameObject.AddComponent<ChaosScript>();
        }

        static GameObject GameObjectOf(KestromEngine.Object handed)
        {
            GameObject gameObject = handed as GameObject;
            if (gameObject != null)
                return gameObject;
            Component component = handed as Component;
            return component != null ? component.gameObject : null;
        }

        static void StartThread(ThreadStart body)
        {
            if (s_Threads.Count >= kMaxThreads)
                return;
            Thread thread = new Thread(body);
            s_Threads.Add(thread);
            thread.Start();
        }

        static int Deeper(int depth)
        {
            return Deeper(depth + 1) + 1;
        }
    }

    // The engine entries a script's thread or a finalizer calls, by number:
    // finding, making, adding, copying, moving, re-parenting and destroying,
    // a few hundred times each so that they meet the main thread's work.
    public static class ChaosEngineCalls
    {
        public const int kEntries = 8;
        const int kRepeats = 200;

        // A refused entry's exception is caught, as a careful script does:
        // what is tested is the engine, not the end of a thread or finalizer
        // that throws (ThreadThrows, FinalizerThrows).
        public static void Call(int entry, GameObject target)
        {
            try { CallRepeatedly(entry, target); }
            catch (Exception) { }
        }

        static void CallRepeatedly(int entry, GameObject target)
        {
            for (int i = 0; i < kRepeats; ++i)
            {
                switch (entry)
                {
                case 0: GameObject.Find("Camera"); break;
                case 1: new GameObject("From a thread"); break;
                case 2: if (target != null) target.AddComponent<ChaosScript>(); return;
                case 3: if (target != null) KestromEngine.Object.Instantiate(target); return;
                case 4: if (target != null) target.transform.position = new Vector3(i, 0f, 0f); break;
                case 5: if (target != null) target.transform.parent = null; break;
                case 6: if (target != null) KestromEngine.Object.Destroy(target); return;
                // The curve every chaos script's field holds, which each copy writes.
                case 7:
                    Chaos.SharedCurve.keys = new Keyframe[1 + i % 64];
                    Chaos.SharedCurve.AddKey(100 + i, i);
                    break;
                }
            }
        }
    }

    // Dropped at once; its finalizer, on the runtime's finalizer thread,
    // throws (entry -1) or calls an engine entry.
    public class ChaosFinalized
    {
        readonly int m_Entry;
        readonly GameObject m_Target;

        public ChaosFinalized(int entry, GameObject target)
        {
            m_Entry = entry;
            m_Target = target;
        }

        ~ChaosFinalized()
        {
            if (m_Entry < 0)
                throw new InvalidOperationException("chaos finalizer");
            ChaosEngineCalls.Call(m_Entry, m_Target);
        }
    }

    // Classes whose static constructors act, each touched once a case (the
    // runtime runs a static constructor once a process).
    public static class ChaosStatics
    {
        static int s_Touched;

        class First { public static int value; static First() { Chaos.Act("static constructor", null, null); } }
        class Second { public static int value; static Second() { Chaos.Act("static constructor", null, null); } }
        class Third { public static int value; static Third() { Chaos.Act("static constructor", null, null); } }
        class Fourth { public static int value; static Fourth() { Chaos.Act("static constructor", null, null); } }

        public static void TouchNext()
        {
            switch (s_Touched++)
            {
            case 0: First.value++; break;
            case 1: Second.value++; break;
            case 2: Third.value++; break;
            case 3: Fourth.value++; break;
            }
        }
    }

    // A link of the chain: its field initializer adds the next, until the
    // stack guard refuses a constructor. Links have no callbacks, so a chain
    // thousands long costs only its objects.
    public class ChaosLink : MonoBehaviour
    {
        public int next = Chaos.AddLink();
    }

    // A nested field whose constructor acts too: the field walk runs it for
    // every null field it fills (reading, writing, copying).
    [Serializable]
    public class ChaosField
    {
        public int value;

        public ChaosField()
        {
            Chaos.Act("nested field constructor", null, null);
        }
    }

    // Answers every callback the engine sends a script with one drawn act.
    public class ChaosScript : MonoBehaviour
    {
        public ChaosField nested;
        public AnimationCurve curve = Chaos.SharedCurve;
        // Plain C#: object's MemberwiseClone is open to a class's own methods.
        public object CopyOfItself() { return MemberwiseClone(); }
        public int made = Initialize();

        static int Initialize()
        {
            Chaos.Act("field initializer", null, null);
            return 1;
        }

        public ChaosScript()
        {
            Chaos.Act("constructor", this, null);
        }

        // Levels of SendMessage to its game object; the stack guard ends an
        // endless one. The message reaches every chaos script there, and
        // only the first sends it on: with k of them each sending, a depth
        // below the guard's cost k to the power of the levels (seed 17 ran
        // past its budget on 2 scripts and 1,833 levels).
        void Recurse(int levels)
        {
            if (levels > 1 && GetComponent<ChaosScript>() == this)
                gameObject.SendMessage("Recurse", levels - 1);
        }

        void Act(string callback) { Chaos.Act(callback, this, null); }

        void Awake() { Act("Awake"); }
        void OnEnable() { Act("OnEnable"); }
        IEnumerator Start()
        {
            Act("Start");
            Invoke("Later", 0.1f);
            yield return null;
            Act("coroutine");
        }
        void Later() { Act("Invoke"); }
        void Update() { Chaos.Act("Update", this, Playing()); }

        // What this object plays, handed to its Update: a playing source or
        // its clip, the animation or its clip.
        KestromEngine.Object Playing()
        {
            AudioSource source = GetComponent<AudioSource>();
            if (source != null)
                return Chaos.Pick(source, source.clip);
            Animation animation = GetComponent<Animation>();
            return animation;
        }
        void LateUpdate() { Act("LateUpdate"); }
        void FixedUpdate() { Act("FixedUpdate"); }
        void OnDisable() { Act("OnDisable"); }
        void OnDestroy() { Act("OnDestroy"); }
        void OnGUI() { Act("OnGUI"); }
        void OnPreCull() { Act("OnPreCull"); }
        void OnPreRender()
        {
            Chaos.SwitchOffInPass(GetComponent<Camera>());
            Act("OnPreRender");
        }
        void OnPostRender() { Act("OnPostRender"); }
        void OnRenderObject() { Act("OnRenderObject"); }
        void OnWillRenderObject() { Act("OnWillRenderObject"); }
        void OnBecameVisible() { Act("OnBecameVisible"); }
        void OnBecameInvisible() { Act("OnBecameInvisible"); }
        void Hit() { Act("SendMessage"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            Chaos.ActInFilter(this, source, destination);
        }

        // The physics reports: the collider or the game object the report names.
        void OnCollisionEnter(Collision collision) { Chaos.Act("OnCollisionEnter", this, Named(collision)); }
        void OnCollisionStay(Collision collision) { Chaos.Act("OnCollisionStay", this, Named(collision)); }
        void OnCollisionExit(Collision collision) { Chaos.Act("OnCollisionExit", this, Named(collision)); }
        void OnTriggerEnter(Collider other) { Chaos.Act("OnTriggerEnter", this, other); }
        void OnTriggerStay(Collider other) { Chaos.Act("OnTriggerStay", this, other); }
        void OnTriggerExit(Collider other) { Chaos.Act("OnTriggerExit", this, other); }
        void OnJointBreak(float impulse) { Chaos.Act("OnJointBreak", this, GetComponent<Joint>()); }

        static KestromEngine.Object Named(Collision collision)
        {
            if (collision == null || collision.collider == null)
                return null;
            return Chaos.Pick(collision.collider, collision.collider.gameObject);
        }

        // An animation event: the animation playing it, or the clip.
        void ChaosEvent(AnimationEvent animationEvent)
        {
            Animation animation = GetComponent<Animation>();
            AnimationState state = animation != null ? animation["Chaos"] : null;
            Chaos.Act("animation event", this, Chaos.Pick(animation, state != null ? state.clip : null));
        }

        // The network view's calls: its state packed and unpacked, a remote call.
        void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
        {
            Chaos.Act("OnSerializeNetworkView", this, GetComponent<NetworkView>());
        }
        [RPC]
        void ChaosCall() { Chaos.Act("RPC", this, GetComponent<NetworkView>()); }

        // The session's messages, to every active object on the server's
        // side; a network copy's own call, the copy or its view handed.
        void OnServerInitialized(NetworkPlayer player) { Chaos.Act("OnServerInitialized", this, GetComponent<NetworkView>()); }
        void OnPlayerConnected(NetworkPlayer player) { Chaos.Act("OnPlayerConnected", this, GetComponent<NetworkView>()); }
        void OnPlayerDisconnected(NetworkPlayer player) { Chaos.Act("OnPlayerDisconnected", this, GetComponent<NetworkView>()); }
        void OnDisconnectedFromServer(int why) { Chaos.Act("OnDisconnectedFromServer", this, GetComponent<NetworkView>()); }
        void OnNetworkInstantiate(NetworkMessageInfo info)
        {
            Chaos.Act("OnNetworkInstantiate", this, Chaos.Pick(GetComponent<NetworkView>(), gameObject));
        }

        // The tweens' callbacks, with the object the launch gave (or the value stepped).
        void TweenBegin(object handed) { Chaos.Act("tween begin", this, handed as KestromEngine.Object); }
        void TweenStep(object handed) { Chaos.Act("tween step", this, handed as KestromEngine.Object); }
        void TweenEnd(object handed) { Chaos.Act("tween end", this, handed as KestromEngine.Object); }

        // A kit control's named target call.
        void ControlCalled() { Act("control target"); }
    }

    // An image filter that switches itself off as it is switched on (a
    // shrunk chaos case): the camera must not keep it.
    public class FilterDisablingItselfInOnEnable : MonoBehaviour
    {
        void OnEnable() { enabled = false; }
        void OnRenderImage(RenderTexture source, RenderTexture destination) { }
    }

    public static class ChaosCalls
    {
        static GameObject s_FilterCamera;

        public static void Arm(int seed, string excluded, GameObject camera, GameObject prefab, GameObject renderer)
        {
            Chaos.Arm(seed, excluded, camera, prefab, renderer);
            // Disarmed, it acts no more: what it made is the case's, which the
            // teardown destroys before the leak check. Odd seeds hear every
            // thread's entries (script threads, finalizers, the loading thread)
            // on the thread that logs them, level loads and all.
            if (seed % 2 != 0)
                Application.RegisterLogCallbackThreaded(Chaos.OnLog);
            else
                Application.RegisterLogCallback(Chaos.OnLog);
            KestromEngine.Terrain.OnCull = () => Chaos.Act("terrain cull", null, Chaos.s_Camera);
        }

        // Stops the acts and lets go of what the scene made past the fixture's own.
        public static void Disarm()
        {
            KestromEngine.Terrain.OnCull = null;
            ChaosKit.Forget();
            Chaos.Disarm();
            Chaos.s_Camera = null;
            Chaos.s_Renderer = null;
            Chaos.s_Prefab = null;
            s_FilterCamera = null;
        }
        public static int Acts() { return Chaos.Acts; }
        public static string ActNames() { return Chaos.ActNames(); }

        // The level load a script asked for since the last call (ChaosLevelLoad).
        public static int TakeLevelRequest()
        {
            ChaosLevelLoad requested = Chaos.s_LevelRequested;
            Chaos.s_LevelRequested = ChaosLevelLoad.None;
            return (int)requested;
        }
        public static void Remember(KestromEngine.Object other) { Chaos.Remember(other); }

        // The callbacks and acts reached, sorted, one a line.
        public static string Reached()
        {
            List<string> reached = new List<string>(Chaos.s_Reached);
            reached.Sort(StringComparer.Ordinal);
            return string.Join("\n", reached.ToArray());
        }

        // A camera with two image filters: the chain lends a spare between them.
        static GameObject MakeCamera(string name)
        {
            GameObject camera = new GameObject(name);
            camera.AddComponent<Camera>();
            for (int filter = 0; filter < 2 && camera != null; ++filter)
                camera.AddComponent<ChaosScript>();
            return camera;
        }

        // Before each camera pass, both cameras as the scene made them:
        // there, active, switched on, with two image filters switched on. The
        // frame's scripts destroy or switch the scene's camera off in most
        // frames; the filter camera is one that scripts only reach through
        // its own (no act names it), so its chain runs in most passes. What
        // the pass's own calls do to them holds for the pass.
        public static void BeforeRender()
        {
            Chaos.SwitchCameraBackOn();
            if (Chaos.s_Camera == null)
                Chaos.s_Camera = MakeCamera("Camera");
            PutBack(Chaos.s_Camera);
            if (s_FilterCamera == null)
                s_FilterCamera = MakeCamera("Filter camera");
            PutBack(s_FilterCamera);
        }

        // Each step runs scripts, which may undo the steps before it.
        static void PutBack(GameObject camera)
        {
            if (camera == null)
                return;
            camera.active = true;
            if (camera != null && camera.GetComponent<Camera>() == null)
                camera.AddComponent<Camera>();
            if (camera != null && camera.GetComponent<Camera>() != null)
                camera.GetComponent<Camera>().enabled = true;
            for (int added = 0; added < 2 && camera != null && camera.GetComponents<ChaosScript>().Length < 2; ++added)
                camera.AddComponent<ChaosScript>();
            if (camera == null)
                return;
            foreach (ChaosScript filter in camera.GetComponents<ChaosScript>())
            {
                if (filter != null)
                    filter.enabled = true;
            }
        }

        // The frame's script-driven work: a camera and a renderer in place
        // of those the scripts destroyed, a message, and a copy of the prefab.
        public static void Drive(int frame)
        {
            Chaos.SwitchCameraBackOn();
            if (Chaos.s_Camera == null)
                Chaos.s_Camera = MakeCamera("Camera");
            if (Chaos.s_Renderer == null)
            {
                GameObject renderer = new GameObject("Renderer");
                renderer.transform.position = new Vector3(0, 0, 5);
                HostileCalls.GiveQuad(renderer.AddComponent<MeshFilter>());
                renderer.AddComponent<MeshRenderer>();
                renderer.AddComponent<ChaosScript>();
                Chaos.s_Renderer = renderer;
                Chaos.Remember(renderer);
            }
            if (Chaos.s_Camera != null)
                Chaos.s_Camera.SendMessage("Hit", null, SendMessageOptions.DontRequireReceiver);
            if (Chaos.s_Prefab != null && frame % 2 == 0)
            {
                KestromEngine.Object copy = KestromEngine.Object.Instantiate(Chaos.s_Prefab);
                if (copy != null)
                    KestromEngine.Object.Destroy(copy, 0.3f);
            }
            ChaosKit.Drive(frame);
        }
    }

    // The kit's controls (a button, a slider, a scroll list of buttons) with
    // a chaos script on each, their target calls, change handlers and input
    // hooks answered by acts; and tweens launched on the scene's objects
    // with their begin, step and end callbacks. Each frame touches the
    // controls and launches a tween; a control that went is made again.
    public static class ChaosKit
    {
        // Tweens one case launches (each on an object the scene remembers).
        public const int kMaxTweens = 24;
        const int kListItems = 4;

        static SpriteButton s_Button;
        static SliderControl s_Slider;
        static ScrollList s_List;
        static int s_Tweens;

        public static void Forget()
        {
            s_Button = null;
            s_Slider = null;
            s_List = null;
            s_Tweens = 0;
        }

        static ChaosScript Hooked(IUIObject control, Component component, string name)
        {
            if (component == null)
                return null;
            ChaosScript script = component.gameObject.AddComponent<ChaosScript>();
            control.SetInputHook((ref POINTER_INFO ptr) => Chaos.Act(name + " input", script, component));
            control.SetChangedHandler(changed => Chaos.Act(name + " changed", script, changed as KestromEngine.Object));
            return script;
        }

        static T Control<T>(string name, Vector3 place) where T : SpriteControlBase
        {
            GameObject owner = new GameObject(name);
            owner.active = false;
            T control = owner.AddComponent<T>();
            control.width = 1f;
            control.height = 1f;
            owner.transform.position = place;
            owner.active = true;
            Chaos.Remember(owner);
            return control;
        }

        static void Make()
        {
            if (s_Button == null)
            {
                s_Button = Control<SpriteButton>("Button", new Vector3(-3f, 3f, 10f));
                if (s_Button != null)
                {
                    s_Button.messageTarget = Hooked(s_Button, s_Button, "button");
                    s_Button.messageName = "ControlCalled";
                }
            }
            if (s_Slider == null)
            {
                s_Slider = SliderControl.Create("Slider", new Vector3(0f, 3f, 10f));
                if (s_Slider != null)
                {
                    Chaos.Remember(s_Slider.gameObject);
                    s_Slider.messageTarget = Hooked(s_Slider, s_Slider, "slider");
                    s_Slider.messageName = "ControlCalled";
                }
            }
            if (s_List == null)
            {
                GameObject owner = new GameObject("List");
                Chaos.Remember(owner);
                s_List = owner.AddComponent<ScrollList>();
                s_List.windowSize = new Vector2(3f, 1f);
                Hooked(s_List, s_List, "scroll list");
                for (int i = 0; i < kListItems && s_List != null; ++i)
                {
                    ListButton item = Control<ListButton>("Item", new Vector3(0f, 0f, 10f));
                    if (item == null)
                        continue;
                    item.messageTarget = Hooked(item, item, "list item");
                    item.messageName = "ControlCalled";
                    // The item's scripts may have destroyed it, or the list.
                    if (item != null && s_List != null)
                        Logged(() => s_List.AddItem(item));
                }
            }
        }

        static POINTER_INFO Pointer(POINTER_EVENT kind, float x)
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.eventType = kind;
            ptr.isDown = kind == POINTER_EVENT.PRESS || kind == POINTER_EVENT.DRAG;
            ptr.withinTap = true;
            ptr.screenPos = new Vector3(x * 32f, 0f, 0f);
            ptr.moveDelta = new Vector3(-32f, 0f, 0f);
            ptr.lastRay = new Ray(new Vector3(x + 1f, 3f, 0f), Vector3.forward);
            ptr.curRay = new Ray(new Vector3(x, 3f, 0f), Vector3.forward);
            return ptr;
        }

        // The frame's touches: a press, a tap or a release on the button and
        // a list item, a drag of the slider's knob and of the list. Each is
        // one input event of the player: what it throws is logged, as the
        // input pass would log it, and the next goes on.
        static void Touch(int frame)
        {
            POINTER_EVENT[] kinds = { POINTER_EVENT.PRESS, POINTER_EVENT.TAP, POINTER_EVENT.RELEASE };
            POINTER_EVENT kind = kinds[frame % kinds.Length];
            if (s_Button != null)
                Logged(() => s_Button.HandleInput(Pointer(kind, -3f)));
            if (s_Slider != null && s_Slider.Knob != null)
            {
                SliderKnobButton knob = s_Slider.Knob;
                Logged(() => knob.HandleInput(Pointer(POINTER_EVENT.PRESS, 0f)));
                if (knob != null)
                    Logged(() => knob.HandleInput(Pointer(POINTER_EVENT.DRAG, 0.5f * (frame % 3))));
            }
            if (s_List != null)
                Logged(() => s_List.ScrollDragged(Pointer(POINTER_EVENT.DRAG, -1f)));
            if (s_List != null && s_List.Count > 0)
            {
                IScrollListItem item = s_List.GetItem(frame % s_List.Count);
                if (item is KestromEngine.Object && (KestromEngine.Object)item != null)
                    Logged(() => ((IUIObject)item).HandleInput(Pointer(kind, 0f)));
            }
        }

        static void Logged(Action poke)
        {
            try { poke(); }
            catch (Exception exception) { Debug.LogError(exception.ToString()); }
        }

        // A tween on an object the scene remembers, its callbacks handed another.
        static void Launch(int frame)
        {
            if (s_Tweens >= kMaxTweens)
                return;
            // Mostly the controls, whose scripts come back with them.
            Component[] controls = { s_Button, s_Slider, s_List };
            Component control = controls[frame % controls.Length];
            GameObject target = frame % 4 != 3 && control != null ? control.gameObject : Chaos.RememberedGameObject();
            if (target == null)
                return;
            ++s_Tweens;
            KestromEngine.Object handed = Chaos.RememberedGameObject();
            if (frame % 2 == 0)
                Tween.MoveBy(target, Tween.MakeArgs("quantity", new Vector3(0f, 0.5f, 0f), "duration", 0.5f,
                                                    "delay", 0.25f * (frame % 3), "onbegin", "TweenBegin",
                                                    "onbeginparams", handed, "onstep", "TweenStep", "onstepparams",
                                                    handed, "onend", "TweenEnd", "onendparams", handed));
            else
                Tween.ValueTo(target, Tween.MakeArgs("from", 0f, "to", 1f, "duration", 0.75f, "onstep", "TweenStep",
                                                     "onend", "TweenEnd", "onendparams", handed));
        }

        public static void Drive(int frame)
        {
            Logged(Make);
            Touch(frame);
            Logged(() => Launch(frame));
        }
    }
}
