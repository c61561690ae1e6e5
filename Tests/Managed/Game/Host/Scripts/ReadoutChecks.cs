using System.Text;
using KestromEngine;

namespace GameTests
{
    // The run readouts: the best distance with its record, the distance and
    // coin texts, the rolling speed counter, the speedometer and the corner badge.
    public static class ReadoutChecks
    {
        static BestDistanceText s_Best;
        static DistanceText s_Distance;
        static CoinsText s_Coins;
        static SpeedCounterText s_Speed;
        static Speedometer s_Meter;
        static CornerBadge s_Corner;
        static FlyingBody s_Body;

        public static void SetDistance(float x)
        {
            RunController run = RunController.Instance;
            run.startX = 0.0f;
            run.maxX = x;
        }

        // The best text over a stored best (none at 0), with the record cue's
        // clip and the record effect in the effect spawner's slot 16.
        public static void PlaceBest(int stored, AudioClip recordCue)
        {
            if (stored > 0)
                PlayerProgress.Instance.ReportMainRun(stored);
            AudioChecks.PlaceCues(null, new AudioClip[0], null);
            SoundCues.Instance.clip17 = recordCue;
            EffectRig.MakeSpawner().single16Prefab = EffectRig.MakeEffectPrefab("Record");
            s_Best = Check.Add<BestDistanceText>(ResultsChecks.MakeText("Best Distance", null).gameObject);
            s_Best.transform.position = BestPlace;
        }

        static readonly Vector3 BestPlace = new Vector3(3.0f, 4.0f, 5.0f);
        static readonly Vector3 Parked = new Vector3(0.0f, -1000.0f, 0.0f);

        // "record" when the record effect played at the best text since the
        // last call (it is parked again), else "-".
        public static string TakeRecordEffect()
        {
            EffectInstance record = EffectSpawner.Instance.single16Effect;
            if (record == null || record.instance == null || record.instance.position != BestPlace)
                return "-";
            record.instance.position = Parked;
            return "record";
        }

        public static void PlaceTexts(int coins)
        {
            PlayerProgress.Instance.SetCoins(coins);
            s_Distance = Check.Add<DistanceText>(ResultsChecks.MakeText("Distance", null).gameObject);
            s_Coins = Check.Add<CoinsText>(ResultsChecks.MakeText("Coins", null).gameObject);
        }

        // "<best> | <distance> | <coins>" as shown; a text not placed shows "-".
        public static string Texts()
        {
            return Shown(s_Best != null ? s_Best.label : null) + " | " + Shown(s_Distance != null ? s_Distance.label : null) +
                   " | " + Shown(s_Coins != null ? s_Coins.label : null);
        }

        static string Shown(SpriteText text)
        {
            return text == null ? "-" : text.Text;
        }

        // The one-shot sounds played since the last call.
        public static int TakeOneShots()
        {
            int count = AudioChecks.OneShotCount();
            AudioChecks.DestroyOneShots();
            return count;
        }

        // A flying body high above nothing, without gravity, at the velocity.
        public static void MakeBody(float velocityX)
        {
            s_Body = FlightRig.MakeBody(new Vector3(0.0f, 500.0f, 0.0f));
            s_Body.body.useGravity = false;
            SetVelocity(velocityX);
        }

        public static void SetVelocity(float velocityX)
        {
            s_Body.body.velocity = new Vector3(velocityX, 0.0f, 0.0f);
        }

        public static void GiveBodyToRun()
        {
            RunController.Instance.body = s_Body;
        }

        public static void PlaceSpeedCounter()
        {
            s_Speed = Check.Add<SpeedCounterText>(ResultsChecks.MakeText("Speed", null).gameObject);
        }

        public static string SpeedShown()
        {
            return s_Speed.label.Text;
        }

        public static void PlaceSpeedometer()
        {
            GameObject meter = Check.Make("Speedometer");
            for (int i = 0; i < 7; ++i)
                Check.Add<MeshRenderer>(Check.MakeChild(i.ToString(), meter));
            Check.MakeChild(GameNames.GlowChild, meter);
            s_Meter = Check.Add<Speedometer>(meter);
        }

        // "<frame> <lamps lit as 0/1> <needle angle>".
        public static string Meter()
        {
            StringBuilder lamps = new StringBuilder();
            foreach (Renderer lamp in s_Meter.lamps)
                lamps.Append(lamp != null && lamp.enabled ? '1' : '0');
            return Time.frameCount + " " + lamps + " " + Check.Text(s_Meter.angle);
        }

        public static void PlaceCornerBadge(int hits)
        {
            ResultsChecks.PlaceMenuCamera();
            RunStats.Instance.hits = hits;
            GameObject icon = Check.Make("Badge Prefab");
            Check.Add<MeshRenderer>(icon);
            GameObject owner = Check.Make("Corner Badge");
            ResultsChecks.MakeText(GameNames.CounterValueChild, owner);
            s_Corner = Check.Add<CornerBadge>(owner);
            s_Corner.badgePrefabs = new Object[] { icon };
        }

        public static void SetHits(int hits)
        {
            RunStats.Instance.hits = hits;
        }

        // "<text> <badge scale x> <corner x> <corner y> <parent's name>".
        public static string Corner()
        {
            Transform badge = s_Corner.GetBadge();
            Vector3 at = s_Corner.transform.localPosition;
            return s_Corner.label.Text + " " + (badge == null ? "none" : Check.Text(badge.localScale.x)) + " " +
                   Check.Text(at.x) + " " + Check.Text(at.y) + " " +
                   (s_Corner.transform.parent == null ? "none" : s_Corner.transform.parent.name.Replace(' ', '_'));
        }

        static long s_HeapMark;

        // The five readouts that work every frame, over a run whose figures stand still.
        public static void PlaceAllReadouts()
        {
            SetDistance(40.0f);
            PlaceBest(120, null);
            PlaceTexts(10);
            MakeBody(12.0f);
            GiveBodyToRun();
            PlaceSpeedCounter();
            PlaceSpeedometer();
            PlaceCornerBadge(2);
        }

        public static void MarkHeap()
        {
            s_HeapMark = System.GC.GetTotalMemory(false);
        }

        public static long HeapGrowth()
        {
            return System.GC.GetTotalMemory(false) - s_HeapMark;
        }

        // Badge icons made: exactly one however often the badge refreshes.
        public static int BadgeIcons()
        {
            int count = 0;
            foreach (Transform child in s_Corner.transform)
                count += child.name == GameNames.CornerBadgeIcon ? 1 : 0;
            return count;
        }
    }
}
