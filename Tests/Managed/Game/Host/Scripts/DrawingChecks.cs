using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // Drawn lines in the game host: the play camera held still, the drawer
    // with its two materials and markers, the burst with its two emitter
    // templates, lines built point by point, and the flying body of the
    // flight rig to cross and ride them.
    public static class DrawingChecks
    {
        static Material s_Normal;
        static Material s_Special;
        static PathStroke s_Line;

        // ---- The scene ----

        // The play camera: an orthographic camera the engine side made; its
        // Start runs in the next frame, after which HoldCamera stills it.
        public static void MakeCamera(GameObject owner)
        {
            owner.tag = GameNames.PlayCameraTag;
            Check.Add<FollowCamera>(owner);
        }

        public static void HoldCamera(Vector3 position, float size)
        {
            FollowCamera view = LevelStart.Instance.GetFollowCamera();
            view.enabled = false;
            view.transform.position = position;
            view.camera.orthographicSize = size;
        }

        public static void MakeDrawer(Material normal, Material special, bool launched)
        {
            s_Normal = Check.Track(normal);
            s_Special = Check.Track(special);
            PathDrawer drawer = PathDrawer.Instance;
            drawer.normalMaterial = normal;
            drawer.specialMaterial = special;
            drawer.startMarkerPrefab = Check.Make("Start Marker").transform;
            drawer.endMarkerPrefab = Check.Make("End Marker").transform;
            drawer.Init();
            RunController.Instance.launched = launched;
        }

        // The drawer with the bundle's line materials (the bundle owns them).
        public static void UseLineMaterials(Material normal, Material special)
        {
            PathDrawer drawer = PathDrawer.Instance;
            drawer.normalMaterial = normal;
            drawer.specialMaterial = special;
            drawer.LeaveSpecialMode();
        }

        // A line across the front view at y = 0, drawn in the mode given; its game object's instance ID.
        public static int MakeFrontLine(bool special)
        {
            if (special)
                PathDrawer.Instance.EnterSpecialMode();
            else
                PathDrawer.Instance.LeaveSpecialMode();
            return MakeFrontLineInTheDrawersMode();
        }

        public static int MakeFrontLineInTheDrawersMode()
        {
            MakeLine(new[] { -1.5f, 0.0f, -0.5f, 0.0f, 0.5f, 0.0f, 1.5f, 0.0f });
            return s_Line.gameObject.GetInstanceID();
        }

        public static void MakeBurst()
        {
            GameObject made = new GameObject("Burst");
            made.active = false;
            PathBurst burst = (PathBurst)made.AddComponent(typeof(PathBurst));
            burst.prefabA = EmitterTemplate("Burst A");
            burst.prefabB = EmitterTemplate("Burst B");
            made.active = true;
            if (PathBurst.Instance != burst)
                burst.Init();
            foreach (ParticleEmitter emitter in burst.poolA)
                Check.Track(emitter.gameObject);
            foreach (ParticleEmitter emitter in burst.poolB)
                Check.Track(emitter.gameObject);
        }

        static Transform EmitterTemplate(string name)
        {
            GameObject template = Check.Make(name);
            template.AddComponent("EllipsoidParticleEmitter");
            ParticleEmitter emitter = template.particleEmitter;
            emitter.emit = false;
            return template.transform;
        }

        public static void MakeBody(Vector3 position, Vector3 velocity)
        {
            FlightRig.MakeGround();
            FlyingBody body = FlightRig.MakeBody(position);
            RunController.Instance.body = body;
            FlightChecks.Use(body);
            body.body.velocity = velocity;
        }

        // A line through the points (x, y pairs) as the drawer starts and continues one.
        public static void MakeLine(float[] xy)
        {
            Vector3 first = new Vector3(xy[0], xy[1], 0.0f);
            GameObject made = new GameObject(GameNames.PathStrokePrefix + "test");
            made.transform.position = first;
            s_Line = (PathStroke)made.AddComponent(typeof(PathStroke));
            s_Line.Begin(first);
            for (int i = 2; i < xy.Length; i += 2)
                s_Line.AddPoint(new Vector3(xy[i], xy[i + 1], 0.0f));
        }

        // A line of count nodes 0.5 apart along x from -20, between y = 30 and 31.
        public static void MakeZigzag(int count)
        {
            float[] xy = new float[2 * count];
            for (int i = 0; i < count; ++i)
            {
                xy[2 * i] = -20.0f + 0.5f * i;
                xy[2 * i + 1] = 30.0f + (i % 2);
            }
            MakeLine(xy);
        }

        public static void AddPoint(float x, float y) { s_Line.AddPoint(new Vector3(x, y, 0.0f)); }
        public static void CloseLine() { s_Line.Close(); }
        public static void FinishLine() { s_Line.SetFinished(); }
        public static void DisableCrossing() { s_Line.DisableCrossing(); }
        public static bool LineGone() { return s_Line == null; }
        public static bool LineChanged() { return s_Line.IsChanged(); }
        public static int LineNodes() { return s_Line.GetNodeCount(); }

        // The first line the drawer made, once there is one.
        public static void TakeDrawnLine()
        {
            s_Line = FirstLine();
        }

        static PathStroke FirstLine()
        {
            PathStroke first = null;
            foreach (Object found in Object.FindObjectsOfType(typeof(PathStroke)))
            {
                PathStroke line = (PathStroke)found;
                if (first == null || string.CompareOrdinal(line.name, first.name) < 0)
                    first = line;
            }
            return first;
        }

        // Drawn lines go with the test's objects.
        public static void DestroyLines()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(PathStroke)))
                Object.DestroyImmediate(((PathStroke)found).gameObject);
        }

        // ---- The drawer ----

        public static float Ink() { return PathDrawer.Instance.GetInk(); }
        public static void SetInk(float ink) { PathDrawer.Instance.ink = ink; }
        public static void SetLastSample(Vector3 p) { PathDrawer.Instance.lastSample = p; }
        public static void AddInk(float amount) { PathDrawer.Instance.AddInk(amount); }
        public static void AddInkFraction(float fraction) { PathDrawer.Instance.AddInkFraction(fraction); }
        public static void EnterSpecialMode() { PathDrawer.Instance.EnterSpecialMode(); }
        public static bool Flashing() { return InkMeter.Instance.flashing; }

        // "drawing locked lines" then, per line by name, "nodes finished closed markers first-point".
        public static string Drawing()
        {
            PathDrawer drawer = PathDrawer.Instance;
            List<PathStroke> lines = new List<PathStroke>();
            foreach (Object found in Object.FindObjectsOfType(typeof(PathStroke)))
                lines.Add((PathStroke)found);
            lines.Sort((a, b) => string.CompareOrdinal(a.name, b.name));
            StringBuilder text = new StringBuilder();
            text.Append(drawer.drawing).Append(' ').Append(drawer.lockedUntilRelease).Append(' ').Append(lines.Count);
            foreach (PathStroke line in lines)
            {
                Vector3 first = line.GetHead().GetPosition();
                text.Append(" | ").Append(line.GetNodeCount()).Append(' ').Append(line.finished).Append(' ')
                    .Append(line.closed).Append(' ').Append(Markers(line)).Append(' ')
                    .Append(Number(first.x)).Append(',').Append(Number(first.y)).Append(',').Append(Number(first.z));
            }
            return text.ToString();
        }

        // The marker children of a line, "S" for a start marker and "E" for an end marker.
        static string Markers(PathStroke line)
        {
            StringBuilder found = new StringBuilder();
            foreach (Transform child in line.transform)
            {
                if (child.name.StartsWith("Start Marker"))
                    found.Append('S');
                else if (child.name.StartsWith("End Marker"))
                    found.Append('E');
            }
            return found.Length == 0 ? "-" : found.ToString();
        }

        static string Number(float value)
        {
            return Mathf.Round(value * 1000.0f) / 1000.0f == 0.0f ? "0"
                : (Mathf.Round(value * 1000.0f) / 1000.0f).ToString(CultureInfo.InvariantCulture);
        }

        // The name of the material the first line's ribbon shows (its own copy).
        public static string RibbonMaterial()
        {
            Material shown = FirstLine().renderer.sharedMaterial;
            return shown == null ? "none" : shown == s_Normal || shown == s_Special ? "shared" : shown.name;
        }

        // ---- The ribbon ----

        // "vertices triangles" of the line's ribbon mesh.
        public static string RibbonMesh()
        {
            Mesh mesh = s_Line.GetComponent<PathRibbon>().GetMesh();
            return mesh.vertexCount + " " + mesh.triangles.Length / 3;
        }

        public static float RibbonScroll()
        {
            return s_Line.GetComponent<PathRibbon>().scroll;
        }

        // The mesh and the material copy of the line's ribbon, to look for after the line has gone.
        static Object[] s_RibbonParts;

        public static void KeepRibbonParts()
        {
            PathRibbon ribbon = s_Line.GetComponent<PathRibbon>();
            s_RibbonParts = new Object[] { ribbon.GetMesh(), s_Line.renderer.sharedMaterial };
        }

        public static string RibbonPartsLeft()
        {
            StringBuilder left = new StringBuilder();
            foreach (Object part in s_RibbonParts)
            {
                if (part != null)
                    left.Append(part.name).Append(';');
            }
            return left.ToString();
        }

        // ---- The burst ----

        public static int BurstSlot() { return PathBurst.Instance.nextIndex; }

        // Where the first pool's emitters stand, slot by slot, as "x,y" or "-" for one never moved.
        public static string BurstPositions()
        {
            StringBuilder text = new StringBuilder();
            foreach (ParticleEmitter emitter in PathBurst.Instance.poolA)
            {
                Vector3 p = emitter.transform.position;
                text.Append(p == Vector3.zero ? "-" : Number(p.x) + "," + Number(p.y)).Append(' ');
            }
            return text.ToString().TrimEnd();
        }

        // ---- The ride ----

        public static string CrossedNode()
        {
            PathNode node = RunController.Instance.body.crossedNode as PathNode;
            return node == null ? "none" : NodeIndex(node).ToString(CultureInfo.InvariantCulture);
        }

        static int NodeIndex(PathNode node)
        {
            int index = 0;
            for (PathNode at = node.GetStroke().GetHead(); at != null && at != node; at = at.GetNext())
                ++index;
            return index;
        }

        // "speed gravity nodeA nodeB nodeC t" of the ride state, node indices or "-".
        public static string Ride()
        {
            RailRideState ride = RunController.Instance.body.GetComponent<RailRideState>();
            StringBuilder text = new StringBuilder();
            text.Append(Number(ride.speed)).Append(' ').Append(RunController.Instance.body.body.useGravity);
            foreach (PathNode node in new[] { ride.nodeA, ride.nodeB, ride.nodeC })
                text.Append(' ').Append(node == null ? "-" : NodeIndex(node).ToString(CultureInfo.InvariantCulture));
            return text.ToString();
        }

        public static float RideParameter()
        {
            return RunController.Instance.body.GetComponent<RailRideState>().t;
        }

        public static void Fly()
        {
            RunController.Instance.body.states.SwitchTo<FreeFlightState>();
        }

        // The body crossed the line's node at the index (in this frame, for the next step).
        public static void CrossAt(int index)
        {
            PathNode node = s_Line.GetHead();
            for (int i = 0; i < index; ++i)
                node = node.GetNext();
            RunController.Instance.body.SetCrossedNode(node);
        }

        public static bool LineCrossingOff() { return s_Line.crossingOff; }

        // ---- The in-flight widgets ----

        static TimerDial s_Dial;
        static PopAndWobble s_Wobble;
        static PulseMarker s_Pulse;

        // The dial (its needle and the lamps) with the ink meter under
        // it (the bar and the flash part, which shows the material given).
        public static void MakeMeter(Material flash, int lampCount)
        {
            MakeMeter(flash, lampCount, null);
        }

        // The full dial with its needle, lamps and flash part in the
        // widget material, as the content dresses them.
        public static void MakeDressedMeter(Material widget)
        {
            MakeMeter(widget, 25, widget);
        }

        static void MakeMeter(Material flash, int lampCount, Material parts)
        {
            GameObject dialObject = Check.Make("Dial");
            s_Dial = Check.Add<TimerDial>(dialObject);
            s_Dial.needle = Check.MakeChild("Dial Needle", dialObject).transform;
            s_Dial.lamps = new GameObject[lampCount];
            for (int i = 0; i < lampCount; ++i)
            {
                s_Dial.lamps[i] = Check.MakeChild("Lamp " + i, dialObject);
                Renderer lamp = CharacterRig.AddSprite(s_Dial.lamps[i]);
                if (parts != null)
                    lamp.sharedMaterial = parts;
            }
            if (parts != null)
                CharacterRig.AddSprite(s_Dial.needle.gameObject).sharedMaterial = parts;
            // No sound unless a test gives one (GiveDialSound): it needs an audio manager.
            GameObject meter = Check.MakeChild("Meter", dialObject);
            GameObject bar = Check.MakeChild(GameNames.GlowChild, meter);
            bar.transform.localScale = new Vector3(1.0f, 4.0f, 1.0f);
            CharacterRig.AddSprite(bar);
            GameObject flashPart = Check.MakeChild(GameNames.MeterFlashChild, meter);
            CharacterRig.AddSprite(flashPart).sharedMaterial = Check.Track(flash);
            Check.Add<InkMeter>(meter);
        }

        // The dial's sound: a source on the dial with the given clip, silent
        // until the dial plays it, as the content makes it.
        public static void GiveDialSound(AudioClip clip)
        {
            s_Dial.sound = Check.Add<AudioSource>(s_Dial.gameObject);
            s_Dial.sound.playOnAwake = false;
            s_Dial.sound.clip = clip;
        }

        // The meter and its dial go, for a test that makes its own.
        public static void DestroyMeter()
        {
            Object.DestroyImmediate(s_Dial.gameObject);
        }

        // "lit busy queued special needle-angle" of the dial, with the lamps shown as a count.
        public static string Dial()
        {
            int shown = 0;
            foreach (GameObject lamp in s_Dial.lamps)
                shown += lamp.renderer.enabled ? 1 : 0;
            return s_Dial.lit + " " + shown + " " + s_Dial.busy + " " + s_Dial.queued + " " +
                   PathDrawer.Instance.specialMode + " " + Number(Mathf.DeltaAngle(0.0f, s_Dial.needle.localEulerAngles.z));
        }

        // The game-object IDs of the dial's needle, lamps and flash part.
        public static int[] DialPartIDs()
        {
            List<int> ids = new List<int>();
            foreach (Renderer part in s_Dial.GetComponentsInChildren<Renderer>(true))
            {
                if (part.name != GameNames.GlowChild)
                    ids.Add(part.gameObject.GetInstanceID());
            }
            return ids.ToArray();
        }

        public static void PlayDial(float duration) { InkMeter.Instance.PlayDial(duration); }
        public static int DialTweens() { return Tween.CountTweens(s_Dial.gameObject); }
        public static float DialScale() { return s_Dial.transform.localScale.x; }
        public static void StepLamps(float angle) { s_Dial.StepLamps(angle); }
        public static int LampsLit() { return s_Dial.lit; }

        // The alpha of every renderer under the dial but the flash part's.
        public static string Alphas()
        {
            StringBuilder text = new StringBuilder();
            foreach (Renderer shown in s_Dial.GetComponentsInChildren<Renderer>(true))
            {
                Material material = shown.sharedMaterial;
                text.Append(shown.name).Append('=').Append(material == null ? "none" : Number(material.color.a)).Append(' ');
            }
            return text.ToString().TrimEnd();
        }

        public static string FlashColor()
        {
            Color c = InkMeter.Instance.flashMaterial.color;
            return Number(c.r) + " " + Number(c.g) + " " + Number(c.b) + " " + Number(c.a);
        }

        public static void FlashRed() { InkMeter.Instance.FlashRed(); }
        public static void FlashGrey() { InkMeter.Instance.FlashGrey(); }
        public static float MeterRatio() { return InkMeter.Instance.GetRatio(); }
        public static void ShowMeter() { InkMeter.Instance.Show(); }
        public static float MeterScale() { return InkMeter.Instance.transform.localScale.x; }
        public static float BarScale() { return InkMeter.Instance.bar.localScale.y; }

        public static void MakeWobble()
        {
            GameObject made = Check.Make("Wobble");
            s_Wobble = Check.Add<PopAndWobble>(made);
            s_Wobble.target = Check.MakeChild("Wobbled", made).transform;
            s_Wobble.Show();
        }

        public static float WobbleScale() { return s_Wobble.transform.localScale.x; }

        public static void MakePulse()
        {
            GameObject made = Check.Make("Pulse");
            GameObject target = Check.MakeChild("Pulsed", made);
            target.transform.localScale = new Vector3(2.0f, 3.0f, 1.0f);
            s_Pulse = Check.Add<PulseMarker>(made);
            s_Pulse.target = target.transform;
            s_Pulse.Show();
        }

        public static float PulseScale() { return s_Pulse.transform.localScale.x; }

        // The scale the pop-in leaves: the overshooting ease at t = 0.9.
        public static float PopInEnd(float from)
        {
            return InterpolationMath.OvershootEase(from, 1.0f, 0.9f);
        }
    }
}
