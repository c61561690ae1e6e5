using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // The level's launchers one at a time: a kicking striker, a catcher and
    // a launch pad, each beside a flying body that floats without gravity.
    public static class LaunchChecks
    {
        static FlyingBody s_Body;
        static KickTrigger s_Kick;
        static Catcher s_Catcher;
        static LaunchPad s_Pad;

        static FlyingBody FloatingBody(Vector3 position)
        {
            FlyingBody body = FlightRig.MakeBody(position);
            body.body.useGravity = false;
            return body;
        }

        // A striker at x 0 and a body at bodyX; the camera comes first, as
        // the actors shake it.
        public static void MakeKick(GameObject camera, float bodyX)
        {
            CameraChecks.MakeCamera(camera);
            s_Body = FloatingBody(new Vector3(bodyX, 5.0f, 0.0f));
            Actor striker = RunRig.MakeLauncher("Striker", 0.0f);
            s_Kick = Check.Add<KickTrigger>(striker.gameObject);
        }

        // The labels pop beside the run's body.
        public static void GiveBodyToRun() { RunController.Instance.body = s_Body; }
        public static void EnterKick() { s_Kick.gameObject.SendMessage("OnTriggerEnter", s_Body.collider); }
        public static void ResetKick() { s_Kick.ResetKick(); }
        public static bool KickBusy() { return s_Kick.busy; }
        public static float StrikerX() { return s_Kick.transform.position.x; }
        public static float StrikerFacing() { return s_Kick.transform.localScale.x; }
        public static bool Boosted() { return s_Body.boostRequested; }
        public static Vector3 Boost() { return s_Body.boostVector; }
        public static void HoldBody(float x) { s_Body.transform.position = new Vector3(x, 5.0f, 0.0f); }

        // A catcher at the origin with its hand (the sensor) one unit up and
        // three indicators; its animated child is the one returned, for the
        // host to give clips.
        public static GameObject MakeCatcher(string name, bool showAtRest)
        {
            GameObject made = Check.Make(name);
            GameObject animated = Check.MakeChild(GameNames.AnimatedChild, made);
            GameObject hand = Check.MakeChild(GameNames.CatcherHand, made);
            hand.transform.localPosition = new Vector3(0.0f, 1.0f, 0.0f);
            Check.Add<CatchSensor>(hand);
            Component[] indicators = new Component[3];
            for (int i = 0; i < indicators.Length; ++i)
                indicators[i] = CharacterRig.AddSprite(Check.MakeChild("Indicator " + i, made));
            s_Catcher = Check.Add<Catcher>(made);
            s_Catcher.indicators = indicators;
            s_Catcher.showIndicatorsAtRest = showAtRest;
            return animated;
        }

        public static void MakeCatchBody() { s_Body = FloatingBody(new Vector3(-1.0f, 0.0f, 0.0f)); }
        public static void EnterCatcher(GameObject other)
        {
            s_Catcher.sensor.gameObject.SendMessage("OnTriggerEnter", other.collider != null ? other.collider : s_Body.collider);
        }
        public static void EnterCatcherWithBody() { s_Catcher.sensor.gameObject.SendMessage("OnTriggerEnter", s_Body.collider); }
        public static GameObject MakeBare(string name)
        {
            GameObject made = Check.Make(name);
            Check.Add<SphereCollider>(made);
            return made;
        }
        public static bool Armed() { return s_Catcher.sensor.sphere != null; }
        public static int SensorLayer() { return s_Catcher.sensor.gameObject.layer; }
        public static string Caught() { return s_Catcher.caught == null ? "none" : s_Catcher.caught.name; }
        public static bool HoldRequested() { return s_Body.holdRequested; }
        public static bool RelaunchRequested() { return s_Body.relaunchRequested; }
        public static Vector3 RelaunchPosition() { return s_Body.relaunchPosition; }
        public static Vector3 RelaunchVelocity() { return s_Body.relaunchVelocity; }
        public static float SensorRadius() { return s_Catcher.sensor.sphere.radius; }
        public static float IndicatorScale() { return s_Catcher.indicators[0].transform.localScale.x; }
        public static bool IndicatorShown() { return s_Catcher.indicators[0].renderer.enabled; }
        public static void PopIn() { s_Catcher.PopInIndicators(); }
        public static bool EventsAdded() { return Catcher.eventsAdded; }

        // A pad at the origin with a trigger box and a body resting on it.
        public static void MakePad()
        {
            GameObject made = Check.Make("Pad");
            Check.Add<BoxCollider>(made).isTrigger = true;
            s_Pad = Check.Add<LaunchPad>(made);
            s_Body = FloatingBody(new Vector3(0.0f, 3.0f, 0.0f));
        }

        public static float TimeToApex() { return s_Pad.timeToApex; }
        public static float ApexHeight() { return s_Pad.apexHeight; }
        public static bool Squashing() { return s_Pad.animating; }
        public static Vector3 PadScale() { return s_Pad.transform.localScale; }

        // The body falling at vy; the pad's trigger message with its collider.
        public static Vector3 LandOnPad(float vy, bool groundTag)
        {
            s_Body.body.velocity = new Vector3(3.0f, vy, 0.0f);
            s_Body.gameObject.tag = groundTag ? GameNames.GroundTag : "Untagged";
            s_Pad.gameObject.SendMessage("OnTriggerEnter", s_Body.collider);
            return s_Body.body.velocity;
        }
    }

    // A lane's pools and placements, on a lane made by hand with prefabs of
    // its piece kind: inactive prefab objects with a sprite of a given width.
    public static class LaneChecks
    {
        static PieceSpawner s_Lane;

        static Transform Prefab<T>(string name, float width) where T : LevelPiece
        {
            GameObject made = Check.Make(name);
            GameObject sprite = Check.MakeChild("Sprite", made);
            sprite.transform.localScale = new Vector3(width, 1.0f, 1.0f);
            CharacterRig.AddSprite(sprite);
            Check.Add<T>(made);
            made.SetActiveRecursively(false);
            return made.transform;
        }

        static T MakeLane<T>(string name, Transform[] prefabs) where T : PieceSpawner
        {
            GameObject made = Check.Make(name);
            made.active = false;
            T lane = Check.Add<T>(made);
            lane.prefabs = prefabs;
            made.active = true;
            s_Lane = lane;
            return lane;
        }

        public static void MakeGroundLane(int prefabCount, float width)
        {
            Transform[] prefabs = new Transform[prefabCount];
            for (int i = 0; i < prefabCount; ++i)
                prefabs[i] = Prefab<GroundPiece>("Tile " + i, width);
            MakeLane<GroundLane>(GameNames.GroundLaneObject, prefabs);
        }

        public static void MakeInkLane()
        {
            Transform[] prefabs = { Prefab<InkPiece>("Ink 0", 4.0f), Prefab<InkPiece>("Ink 1", 6.0f),
                                    Prefab<InkPiece>("Ink 2", 8.0f) };
            MakeLane<InkLane>(GameNames.InkLaneObject, prefabs);
        }

        public static void MakeDecorLane()
        {
            MakeLane<DecorLane>(GameNames.DecorLaneObject,
                                new[] { Prefab<DecorPiece>("Decor 0", 2.0f), Prefab<DecorPiece>("Decor 1", 2.0f) });
        }

        public static void MakePowerUpLane()
        {
            Transform[] prefabs = new Transform[5];
            for (int i = 0; i < prefabs.Length; ++i)
            {
                prefabs[i] = Prefab<PowerUpPiece>("Power " + i, 2.0f);
                prefabs[i].GetComponent<PowerUpPiece>().power = i;
                Check.Add<SphereCollider>(prefabs[i].gameObject).isTrigger = true;
            }
            MakeLane<PowerUpLane>(GameNames.PowerUpLaneObject, prefabs);
        }

        // Strikers of the given kinds: kind 0 a pad, 1 a kicker, 2 a catcher
        // (no hand: its start logs), 3 a bounce item, others bare.
        public static void MakeStrikerLane(string kindList)
        {
            string[] parts = kindList.Split(',');
            int[] kinds = new int[parts.Length];
            for (int i = 0; i < parts.Length; ++i)
                kinds[i] = int.Parse(parts[i], CultureInfo.InvariantCulture);
            Transform[] prefabs = new Transform[kinds.Length];
            for (int i = 0; i < kinds.Length; ++i)
            {
                prefabs[i] = Prefab<StrikerPiece>("Striker " + i, 2.0f);
                GameObject made = prefabs[i].gameObject;
                made.GetComponent<StrikerPiece>().kind = kinds[i];
                if (kinds[i] == 0 || kinds[i] == 4 || kinds[i] == 5)
                    Check.Add<LaunchPad>(made);
                else if (kinds[i] == 1)
                    Check.Add<KickTrigger>(made);
                else if (kinds[i] == 3 || kinds[i] == 6)
                    Check.Add<BounceItem>(made);
            }
            MakeLane<StrikerLane>(GameNames.StrikerLaneObject, prefabs);
        }

        public static bool Ready() { return s_Lane.IsReady(); }
        public static string Templates()
        {
            StringBuilder text = new StringBuilder();
            foreach (PieceTemplate t in s_Lane.templates)
                text.Append(Check.Text(t.width)).Append('x').Append(Check.Text(t.height)).Append(' ');
            return text.ToString();
        }

        public static int Parked(int index) { return s_Lane.pools[index].Count; }
        public static LevelPiece Acquire(int index) { return s_Lane.Acquire(s_Lane.templates[index]); }
        public static void Release(LevelPiece piece) { s_Lane.Release(piece); }
        public static int CountOf<T>() where T : LevelPiece
        {
            return Object.FindObjectsOfType(typeof(T)).Length;
        }
        public static int Pieces() { return Object.FindObjectsOfType(typeof(LevelPiece)).Length; }

        // Active pieces of the lane, "x,y,z" each, by x.
        public static string Placed()
        {
            System.Collections.Generic.List<Vector3> at = new System.Collections.Generic.List<Vector3>();
            foreach (Object found in Object.FindObjectsOfType(typeof(LevelPiece)))
            {
                LevelPiece piece = (LevelPiece)found;
                if (piece.owner == s_Lane && piece.gameObject.active)
                    at.Add(piece.transform.position);
            }
            at.Sort((a, b) => a.x.CompareTo(b.x));
            StringBuilder text = new StringBuilder();
            foreach (Vector3 p in at)
                text.Append(Text(p.x)).Append(',').Append(Text(p.y)).Append(',').Append(Text(p.z)).Append(' ');
            return text.ToString();
        }

        public static PieceSpawner CurrentLane() { return s_Lane; }

        public static float NextXOf(PieceSpawner lane)
        {
            PieceSpawner kept = s_Lane;
            s_Lane = lane;
            float next = NextX();
            s_Lane = kept;
            return next;
        }

        public static float NextX()
        {
            if (s_Lane is GroundLane) return ((GroundLane)s_Lane).nextX;
            if (s_Lane is InkLane) return ((InkLane)s_Lane).nextX;
            if (s_Lane is DecorLane) return ((DecorLane)s_Lane).nextX;
            if (s_Lane is PowerUpLane) return ((PowerUpLane)s_Lane).nextX;
            return ((StrikerLane)s_Lane).nextX;
        }

        public static void Start() { LevelStart.Instance.started = true; }

        // The pieces the lanes made by script, placed or parked, and the
        // ones a test holds: a test's made objects do not list them.
        public static void DestroyPieces()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(PieceSpawner)))
            {
                PieceSpawner lane = (PieceSpawner)found;
                if (lane.pools == null)
                    continue;
                foreach (RingBuffer pool in lane.pools)
                {
                    while (!pool.IsEmpty)
                        DestroyPiece((LevelPiece)pool.Dequeue());
                }
            }
            foreach (Object found in Object.FindObjectsOfType(typeof(LevelPiece)))
                DestroyPiece((LevelPiece)found);
            foreach (LevelPiece piece in s_Taken)
                DestroyPiece(piece);
            s_Taken.Clear();
        }

        static void DestroyPiece(LevelPiece piece)
        {
            if (piece != null)
                Object.DestroyImmediate(piece.gameObject);
        }
        public static void SetOffset(int x, int y) { SimplexNoise.SetOffset(x, y); }
        public static bool CanPlaceInkAt(float x) { return ((InkLane)s_Lane).CanPlaceAt(x); }
        public static void PlaceInkAt(Vector3 p) { ((InkLane)s_Lane).PlaceAt(p); }

        // "kind weight drifting launch" of a parked striker of each prefab.
        public static string Strikers()
        {
            StringBuilder text = new StringBuilder();
            foreach (RingBuffer pool in s_Lane.pools)
            {
                if (pool.IsEmpty)
                    continue;
                StrikerPiece piece = (StrikerPiece)pool.Peek();
                text.Append(piece.kind).Append(' ').Append(piece.weight).Append(' ').Append(piece.drifting ? 1 : 0);
                LaunchPad pad = piece.GetComponent<LaunchPad>();
                KickTrigger kick = piece.GetComponent<KickTrigger>();
                BounceItem bounce = piece.GetComponent<BounceItem>();
                if (pad != null)
                    text.Append(" pad ").Append(Text(pad.launchVector.x)).Append(',').Append(Text(pad.launchVector.y));
                if (kick != null)
                    text.Append(" kick ").Append(Text(kick.launchVelocity.x)).Append(',').Append(Text(kick.launchVelocity.y));
                if (bounce != null)
                    text.Append(" bounce ").Append(Text(bounce.bounceX)).Append(',').Append(Text(bounce.bounceY));
                text.Append('\n');
            }
            return text.ToString();
        }

        static readonly System.Collections.Generic.List<LevelPiece> s_Taken =
            new System.Collections.Generic.List<LevelPiece>();

        // count pieces of prefab 0 taken from the lane, kept in order.
        public static void TakeMany(int count)
        {
            s_Taken.Clear();
            for (int i = 0; i < count; ++i)
                s_Taken.Add(Acquire(0));
        }

        public static void ReturnAll()
        {
            foreach (LevelPiece piece in s_Taken)
                piece.Remove();
        }

        // Which of the taken pieces are gone, as "0"/"1" in order.
        public static string Gone()
        {
            StringBuilder text = new StringBuilder();
            foreach (LevelPiece piece in s_Taken)
                text.Append(piece == null ? '1' : '0');
            return text.ToString();
        }

        // The order in which the taken pieces come back from the pool.
        public static string ReuseOrder(int count)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < count; ++i)
                text.Append(s_Taken.IndexOf(Acquire(0))).Append(' ');
            return text.ToString();
        }

        public static bool TakenAttached()
        {
            foreach (LevelPiece piece in s_Taken)
            {
                if (piece.owner != s_Lane || piece.template != s_Lane.templates[0])
                    return false;
            }
            return true;
        }

        public static float Reach() { return LaneRules.Reach(s_Lane.GetFollowCamera()); }

        public static void MoveCamera(float x)
        {
            FollowCamera view = LevelStart.Instance.GetFollowCamera();
            view.transform.position = new Vector3(x, view.transform.position.y, view.transform.position.z);
        }

        // The ink lane's placements by its formulas from x 50 up to the reach:
        // height 12.5 + 13.5 n(x, 191), the prefab by n(x, 0), the gap grown
        // with x.
        public static string ExpectedInk(float reach)
        {
            float[] widths = { 4.0f, 6.0f, 8.0f };
            StringBuilder text = new StringBuilder();
            for (float x = 50.0f; x < reach;)
            {
                float y = 12.5f + 13.5f * SimplexNoise.Noise01((int)x, 191);
                int index = Mathf.RoundToInt(SimplexNoise.Noise01((int)x, 0) * 2.0f);
                text.Append(Text(x)).Append(',').Append(Text(y)).Append(",1 ");
                x += (widths[index] + 14.0f + 45.0f * SimplexNoise.Noise01((int)x, 192)) * (1.0f + x * 0.001f);
            }
            return text.ToString();
        }

        // A body touching the first active power-up; its pending power after.
        public static int TouchPowerUp(int power)
        {
            FlyingBody body = FlightRig.MakeBody(new Vector3(0.0f, 50.0f, 0.0f));
            foreach (Object found in Object.FindObjectsOfType(typeof(PowerUpPiece)))
            {
                PowerUpPiece piece = (PowerUpPiece)found;
                if (piece.owner != s_Lane || !piece.gameObject.active)
                    continue;
                piece.power = power;
                piece.gameObject.SendMessage("OnTriggerEnter", body.collider);
                return (piece.gameObject.active ? 100 : 0) + PendingPowerOf(body);
            }
            return -1;
        }

        public static int PendingPowerOf(FlyingBody body) { return body.pendingPower.HasValue ? body.pendingPower.Value : -1; }

        static string Text(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }
    }
}
