using System;
using System.Reflection;
using KestromEngine;

namespace BackgroundLoadPlayer
{
    // Made on the loading thread whenever the level loads in the background:
    // it shows itself to the main thread from its constructor, before its
    // stored curve (thousands of keys) is written into the record its field
    // holds.
    public class StoredCurveHolder : MonoBehaviour
    {
        public static volatile StoredCurveHolder s_Newest;
        public AnimationCurve curve = new AnimationCurve();

        public StoredCurveHolder()
        {
            s_Newest = this;
        }
    }

    // Loads its own level again in the background every tenth frame and
    // meanwhile, for 50 ms a frame, lets go of the newest holder's curve
    // record and makes another, as the curve's finalizer and constructor do
    // (a script may call both by reflection, on any thread).
    public class BackgroundLoadRacer : MonoBehaviour
    {
        const int kFrames = 120;
        const BindingFlags kInstance = BindingFlags.NonPublic | BindingFlags.Instance;
        static readonly MethodInfo s_Init = typeof(AnimationCurve).GetMethod("Init", kInstance);
        static readonly MethodInfo s_Cleanup = typeof(AnimationCurve).GetMethod("Cleanup", kInstance);
        // The copies the additive loads make leave the racing to the first.
        static BackgroundLoadRacer s_First;

        readonly object[] m_Keys = { new Keyframe[] { new Keyframe(0, 0, 0, 0) } };
        int m_Frames;
        int m_Remade;

        void Update()
        {
            if (s_First == null)
                s_First = this;
            if (s_First != this)
                return;
            ++m_Frames;
            if (m_Frames % 10 == 1 && m_Frames < kFrames - 10)
                Application.LoadLevelAdditiveAsync(0);
            DateTime until = DateTime.UtcNow.AddMilliseconds(50);
            while (DateTime.UtcNow < until)
                RemakeNewestCurve();
            if (m_Frames == kFrames)
                Debug.Log("racer: frame " + m_Frames + " played, " + (m_Remade > 0 ? "records remade" : "nothing remade") +
                          ", holders " + FindObjectsOfType(typeof(StoredCurveHolder)).Length);
        }

        void RemakeNewestCurve()
        {
            StoredCurveHolder holder = StoredCurveHolder.s_Newest;
            AnimationCurve curve = holder != null ? holder.curve : null;
            if (curve == null)
                return;
            s_Cleanup.Invoke(curve, null);
            s_Init.Invoke(curve, m_Keys);
            ++m_Remade;
        }
    }
}
