using System.Collections.Generic;
using System.Reflection;
using KestromEngine;
using Object = KestromEngine.Object;

namespace GameTests
{
    // What the run lets the player hear and see besides its motion, written
    // down after every frame's updates in the order it began: each cue's
    // one-shot sound as "clip<nn>", the cues' slot (every slot holds a clip of
    // its own), and each floating label's pop as "label<n>".
    public class RunSignals : MonoBehaviour
    {
        const int ClipSlots = 20;
        const int LabelCount = 19;

        static readonly List<string> s_Seen = new List<string>();
        static AudioClip[] s_Clips;

        readonly HashSet<int> m_Heard = new HashSet<int>();
        readonly bool[] m_Shown = new bool[LabelCount];

        // The cues with the clips in their slots 1-20, every label as a drawn
        // object with a drawn child, and the recorder.
        public static void Place(AudioClip[] clips)
        {
            s_Seen.Clear();
            s_Clips = clips;
            if (!GameAudio.HasInstance)
                AudioChecks.PlaceMusic(new AudioClip[0]);
            SoundCues cues = Check.Add<SoundCues>(Check.Make("Sound Cues"));
            for (int slot = 1; slot <= ClipSlots; ++slot)
                SlotField(slot).SetValue(cues, clips[slot - 1]);
            FloatingLabels shown = Check.Add<FloatingLabels>(Check.Make("Labels"));
            shown.labelPrefabs = new Object[LabelCount];
            for (int index = 0; index < LabelCount; ++index)
            {
                GameObject label = Check.Make("Label " + index);
                CharacterRig.AddSprite(label);
                CharacterRig.AddSprite(Check.MakeChild("Shadow", label));
                shown.labelPrefabs[index] = label;
            }
            shown.Init();
            Check.Add<RunSignals>(Check.Make("Run Signals"));
        }

        static FieldInfo SlotField(int slot)
        {
            return typeof(SoundCues).GetField("clip" + slot.ToString("00"));
        }

        // What began since the last call, space-separated.
        public static string Take()
        {
            string seen = string.Join(" ", s_Seen.ToArray());
            s_Seen.Clear();
            return seen;
        }

        void LateUpdate()
        {
            foreach (AudioSource source in Object.FindObjectsOfType(typeof(AudioSource)))
            {
                if (source.name == GameNames.OneShotObject && m_Heard.Add(source.GetInstanceID()))
                    s_Seen.Add("clip" + SlotOf(source.clip));
            }
            Transform[] labels = FloatingLabels.Instance.labels;
            for (int index = 0; index < LabelCount && index < labels.Length; ++index)
            {
                bool shown = labels[index] != null && labels[index].renderer.enabled;
                if (shown && !m_Shown[index])
                    s_Seen.Add("label" + index);
                m_Shown[index] = shown;
            }
        }

        static string SlotOf(AudioClip clip)
        {
            int index = System.Array.IndexOf(s_Clips, clip);
            return index < 0 ? "?" : (index + 1).ToString("00");
        }
    }
}
