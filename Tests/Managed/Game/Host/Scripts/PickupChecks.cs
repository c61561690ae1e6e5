using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // The run's pieces a pickup reaches: a flying body resting on the ground
    // at the origin held by the run controller, the spawner with a cycle of
    // three effects and a bounce effect per kind, and labels as drawn
    // objects with a drawn child.
    public static class PickupRig
    {
        public static FlyingBody Body;
        public static EffectSpawner Spawner;

        public static void Make()
        {
            FlightRig.MakeGround();
            Body = FlightRig.MakeBody(new Vector3(0.0f, FlightRig.Radius, 0.0f));
            RunController.Instance.body = Body;
            Spawner = EffectRig.MakeSpawner();
            Spawner.cyclePrefabs = new Object[] { EffectRig.MakeEffectPrefab("Cycle0"),
                                                  EffectRig.MakeEffectPrefab("Cycle1"),
                                                  EffectRig.MakeEffectPrefab("Cycle2") };
            Spawner.bounce1Prefab = EffectRig.MakeEffectPrefab("Bounce1");
            Spawner.bounce3Prefab = EffectRig.MakeEffectPrefab("Bounce3");
            Spawner.bounce7Prefab = EffectRig.MakeEffectPrefab("Bounce7");
            GameObject labels = Check.Make("Labels");
            FloatingLabels shown = Check.Add<FloatingLabels>(labels);
            shown.labelPrefabs = new Object[19];
            foreach (int index in new[] { 2, 6, 7, 11 })
            {
                GameObject label = Check.Make("Label " + index);
                CharacterRig.AddSprite(label);
                CharacterRig.AddSprite(Check.MakeChild("Shadow", label));
                shown.labelPrefabs[index] = label;
            }
            shown.Init();
        }

        public static Transform Label(int index)
        {
            return FloatingLabels.Instance.labels[index];
        }

        public static bool LabelShown(int index)
        {
            Transform label = Label(index);
            return label != null && label.renderer.enabled && label.GetChild(0).renderer.enabled;
        }
    }

    public static class BounceChecks
    {
        static BounceItem s_Item;

        public static void MakeItem(int kind)
        {
            PickupRig.Make();
            GameObject item = Check.Make("Bounce Item");
            item.transform.position = new Vector3(6.0f, 3.0f, 0.0f);
            CharacterRig.AddSprite(item);
            CharacterRig.AddSprite(Check.MakeChild("Ring", item));
            s_Item = Check.Add<BounceItem>(item);
            s_Item.kind = kind;
            s_Item.SetBounceFactors(0.8f, 1.4f);
        }

        public static void Enter()
        {
            s_Item.gameObject.SendMessage("OnTriggerEnter", PickupRig.Body.collider);
        }

        // What one entry did: "<bounce> <effect> <label> <item shown>".
        public static string Seen()
        {
            FlyingBody body = PickupRig.Body;
            StringBuilder seen = new StringBuilder();
            seen.Append(body.bounceRequested ? "bounce " + Check.Text(body.bounceFactors.x) + "," +
                                                   Check.Text(body.bounceFactors.y)
                                             : "no-bounce");
            string effect = "no-effect";
            EffectInstance[] played = { PickupRig.Spawner.bounce1Effect, PickupRig.Spawner.bounce3Effect,
                                        PickupRig.Spawner.bounce7Effect };
            foreach (EffectInstance one in played)
            {
                if (one != null && EffectRig.Near(one.instance.position, new Vector3(6.0f, 3.0f, -5.0f)))
                    effect = one.prefab.name;
            }
            seen.Append(' ').Append(effect);
            seen.Append(PickupRig.LabelShown(6) ? " label6" : "").Append(PickupRig.LabelShown(7) ? " label7" : "");
            seen.Append(s_Item.renderer.enabled || s_Item.transform.GetChild(0).renderer.enabled ? " shown" : " hidden");
            body.bounceRequested = false;
            return seen.ToString();
        }

        public static void Rearm()
        {
            s_Item.Rearm();
        }
    }

    public static class LabelChecks
    {
        public static void Make(Vector3 bodyAt)
        {
            PickupRig.Make();
            PickupRig.Body.transform.position = bodyAt;
        }

        public static void ShowAtBody(int index)
        {
            FloatingLabels.Instance.ShowAtBody(index);
        }

        // "<shown> <scale x> <scale y> <scale z> <tilt> <x> <y> <z>"
        public static string Pose(int index)
        {
            Transform label = PickupRig.Label(index);
            if (label == null)
                return "none";
            Vector3 s = label.localScale;
            Vector3 p = label.position;
            float[] values = { s.x, s.y, s.z, label.eulerAngles.z, p.x, p.y, p.z };
            StringBuilder pose = new StringBuilder(PickupRig.LabelShown(index) ? "shown" : "hidden");
            foreach (float value in values)
                pose.Append(' ').Append(Check.Text(value));
            return pose.ToString();
        }

        public static int Objects()
        {
            return EffectRig.GameObjectCount();
        }

        // A label the scene did not give, and a label with no body to show
        // beside: one error each, nothing made.
        public static string MissingPartsLogOnce()
        {
            Check check = new Check();
            int before = EffectRig.GameObjectCount();
            EffectRig.KeepErrors();
            FloatingLabels.Instance.Show(3, Vector3.zero, 0.5f, 1.0f);
            FloatingLabels.Instance.Show(40, Vector3.zero, 0.5f, 1.0f);
            RunController.Instance.body = null;
            FloatingLabels.Instance.ShowAtBody(11);
            check.Equal(3, EffectRig.ErrorCount, "errors");
            check.Equal(before, EffectRig.GameObjectCount(), "objects");
            return check.Failures();
        }
    }

    public static class DropChecks
    {
        static InkDrop s_Drop;
        static FloatingMarker[] s_Markers;

        public static void MakeRig(float ink, int hits)
        {
            PickupRig.Make();
            PathDrawer.Instance.ink = ink;
            RunStats.Instance.hits = hits;
        }

        public static void Shield(bool on)
        {
            PickupRig.Body.shieldActive = on;
        }

        public static void MakeDrop(Vector3 position)
        {
            GameObject drop = Check.Make("Ink Drop");
            drop.transform.position = position;
            CharacterRig.AddSprite(drop);
            s_Drop = Check.Add<InkDrop>(drop);
        }

        public static void SetDropActive(bool on)
        {
            s_Drop.gameObject.active = on;
        }

        // "<collected> <ink> <hits> <scale x> <achievement reported> <cycle index>"
        public static string State()
        {
            return (s_Drop.collected ? "collected" : "live") + " " + Check.Text(PathDrawer.Instance.ink) + " " +
                   RunStats.Instance.hits + " " + Check.Text(s_Drop.transform.localScale.x) + " " +
                   (AchievementManager.Instance.reported1 ? "unlocked" : "locked") + " " +
                   PickupRig.Spawner.cycleIndex;
        }

        public static Vector3 DropPosition()
        {
            return s_Drop.transform.position;
        }

        public static float DistanceToBody()
        {
            return (s_Drop.transform.position - PickupRig.Body.GetPosition()).magnitude;
        }

        public static bool PullExpired()
        {
            return s_Drop.pullTimer != null && s_Drop.pullTimer.IsExpired;
        }

        // The cycling effect's element 1 went off where the drop was caught,
        // on its bob about the given place.
        public static bool CycleEffectAt(Vector3 position)
        {
            Vector3 played = PickupRig.Spawner.cycleInstances[1].instance.position;
            return played.x == position.x && played.z == position.z && Mathf.Abs(played.y - position.y) <= 0.25f;
        }

        // Markers at x 3, 1, 2, 0 registered in that order.
        public static string RankFour()
        {
            Check check = new Check();
            float[] xs = { 3.0f, 1.0f, 2.0f, 0.0f };
            s_Markers = new FloatingMarker[xs.Length];
            for (int i = 0; i < xs.Length; ++i)
            {
                GameObject made = Check.Make("Marker " + i);
                made.transform.position = new Vector3(xs[i], 0.0f, 0.0f);
                s_Markers[i] = Check.Add<FloatingMarker>(made);
                SlotRanker.Instance.Register(s_Markers[i]);
            }
            StringBuilder held = new StringBuilder();
            foreach (FloatingMarker marker in SlotRanker.Instance.slots)
                held.Append(Check.Text(marker.transform.position.x)).Append('@').Append(marker.GetSlot()).Append(' ');
            check.Equal("0@0 1@1 2@2 ", held.ToString(), "slots");
            return check.Failures();
        }

        // A marker taken off and placed again bobs about its new place.
        public static string AReplacedMarkerBobsWhereItStands()
        {
            Check check = new Check();
            GameObject made = Check.Make("Marker");
            made.transform.position = new Vector3(2.0f, 1.0f, 0.0f);
            FloatingMarker marker = Check.Add<FloatingMarker>(made);
            check.Equal(2.0f, marker.phase, "phase at the first place");
            made.active = false;
            made.transform.position = new Vector3(40.0f, 6.0f, 0.0f);
            made.active = true;
            check.True(EffectRig.Near(new Vector3(40.0f, 6.0f, 0.0f), marker.basePosition),
                       "bob centre " + EffectRig.Text(marker.basePosition));
            check.Equal(40.0f, marker.phase, "phase at the new place");
            check.True(marker.bobbing, "bobbing again");
            return check.Failures();
        }

        public static string MarkerBobsAboutItsCentre()
        {
            Check check = new Check();
            FloatingMarker marker = Object.FindObjectOfType(typeof(FloatingMarker)) as FloatingMarker;
            float offset = marker.transform.position.y - marker.basePosition.y;
            check.True(Mathf.Abs(offset) <= marker.amplitude + 1e-5f, "the bob stays within its amplitude");
            check.Equal(marker.basePosition.x, marker.transform.position.x, "x");
            return check.Failures();
        }
    }
}
