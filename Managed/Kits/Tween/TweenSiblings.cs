using System.Collections.Generic;
using KestromEngine;

public partial class Tween
{
    // The tweens of one game object that conflict resolution reads: its value
    // tweens and its running tweens of each kind, each set in component
    // order. A tween joins when it wakes and leaves when it is destroyed, so
    // a tween disposed this frame still counts until its component goes, as
    // it does among the object's components.
    sealed class Siblings
    {
        static readonly Dictionary<int, Siblings> s_ByObject = new Dictionary<int, Siblings>();
        static readonly IComparer<Tween> s_InComponentOrder = new ComponentOrder();
        static readonly Tween[] s_None = new Tween[0];

        readonly int objectID;
        readonly SortedSet<Tween> values = new SortedSet<Tween>(s_InComponentOrder);
        readonly Dictionary<string, SortedSet<Tween>> runningByKind = new Dictionary<string, SortedSet<Tween>>();
        int members;

        Siblings(int objectID)
        {
            this.objectID = objectID;
        }

        public static Siblings Of(GameObject gameObject)
        {
            int objectID = gameObject.GetInstanceID();
            Siblings siblings;
            if (!s_ByObject.TryGetValue(objectID, out siblings))
            {
                siblings = new Siblings(objectID);
                s_ByObject.Add(objectID, siblings);
            }
            return siblings;
        }

        public void Woke(Tween tween)
        {
            ++members;
            if (tween.kind == "value")
                values.Add(tween);
        }

        public void Began(Tween tween)
        {
            SortedSet<Tween> running;
            if (!runningByKind.TryGetValue(tween.kind, out running))
            {
                running = new SortedSet<Tween>(s_InComponentOrder);
                runningByKind.Add(tween.kind, running);
            }
            running.Add(tween);
        }

        public void Ended(Tween tween)
        {
            SortedSet<Tween> running;
            if (tween.kind != null && runningByKind.TryGetValue(tween.kind, out running))
                running.Remove(tween);
        }

        public void Gone(Tween tween)
        {
            values.Remove(tween);
            Ended(tween);
            if (--members == 0)
                s_ByObject.Remove(objectID);
        }

        public Tween FirstValue()
        {
            return values.Count > 0 ? values.Min : null;
        }

        public IEnumerable<Tween> RunningOfKind(string kind)
        {
            SortedSet<Tween> running;
            return runningByKind.TryGetValue(kind, out running) ? (IEnumerable<Tween>)running : s_None;
        }

        sealed class ComponentOrder : IComparer<Tween>
        {
            public int Compare(Tween x, Tween y)
            {
                return x.wakeOrder.CompareTo(y.wakeOrder);
            }
        }
    }
}
