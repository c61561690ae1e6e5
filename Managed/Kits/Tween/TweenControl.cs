using System.Collections;
using System.Collections.Generic;
using KestromEngine;

// Resume, pause, stop and count running tweens from outside: on one object
// (with its whole subtree when asked), or on the targets of every table in
// running, optionally only the tweens whose kind followed by mode starts with
// a filter, ignoring letter case ("move" every move, "moveto" only those).
// A paused tween is a disabled component that keeps its table and is counted.
public partial class Tween
{
    enum Control
    {
        Resume,
        Pause,
        Stop,
        Count,
    }

    // The empty filter matches every tween.
    const string NoFilter = "";

    public static void ResumeTweens(GameObject target) { ControlTarget(target, NoFilter, false, Control.Resume); }
    public static void ResumeTweens(GameObject target, bool includeChildren) { ControlTarget(target, NoFilter, includeChildren, Control.Resume); }
    public static void ResumeTweens(GameObject target, string kind) { ControlFiltered(target, kind, false, Control.Resume); }
    public static void ResumeTweens(GameObject target, string kind, bool includeChildren) { ControlFiltered(target, kind, includeChildren, Control.Resume); }
    public static void ResumeTweens() { ControlEveryEntry(Control.Resume); }
    public static void ResumeTweens(string kind) { ControlCollectedTargets(kind, Control.Resume); }

    public static void PauseTweens(GameObject target) { ControlTarget(target, NoFilter, false, Control.Pause); }
    public static void PauseTweens(GameObject target, bool includeChildren) { ControlTarget(target, NoFilter, includeChildren, Control.Pause); }
    public static void PauseTweens(GameObject target, string kind) { ControlFiltered(target, kind, false, Control.Pause); }
    public static void PauseTweens(GameObject target, string kind, bool includeChildren) { ControlFiltered(target, kind, includeChildren, Control.Pause); }
    public static void PauseTweens() { ControlEveryEntry(Control.Pause); }
    public static void PauseTweens(string kind) { ControlCollectedTargets(kind, Control.Pause); }

    public static void StopTweens(GameObject target) { ControlTarget(target, NoFilter, false, Control.Stop); }
    public static void StopTweens(GameObject target, bool includeChildren) { ControlTarget(target, NoFilter, includeChildren, Control.Stop); }
    public static void StopTweens(GameObject target, string kind) { ControlFiltered(target, kind, false, Control.Stop); }
    public static void StopTweens(GameObject target, string kind, bool includeChildren) { ControlFiltered(target, kind, includeChildren, Control.Stop); }
    public static void StopTweens(string kind) { ControlCollectedTargets(kind, Control.Stop); }

    public static void StopTweens()
    {
        DropDeadTargets();
        foreach (GameObject target in CollectTargets())
            ControlTarget(target, NoFilter, false, Control.Stop);
        running.Clear();
    }

    // Counts the components: a stopped tween is counted until the end of the frame.
    public static int CountTweens(GameObject target) { return ControlTarget(target, NoFilter, false, Control.Count); }
    public static int CountTweens(GameObject target, string kind) { return ControlFiltered(target, kind, false, Control.Count); }

    // Counts the tables.
    public static int CountTweens()
    {
        DropDeadTargets();
        return running.Count;
    }

    public static int CountTweens(string kind)
    {
        if (IsRefusedFilter(kind))
            return 0;
        DropDeadTargets();
        int count = 0;
        foreach (Hashtable table in running)
        {
            if (Matches(table[KindKey] as string, table[ModeKey] as string, kind))
                ++count;
        }
        return count;
    }

    // ---- The walks -----------------------------------------------------------------------------

    static bool IsRefusedFilter(string kind)
    {
        if (kind != null)
            return false;
        Debug.LogError("Tween: a kind filter may not be null; no tween is affected.");
        return true;
    }

    // A filter longer than a tween's kind and mode together matches nothing.
    static bool Matches(string kind, string mode, string filter)
    {
        if (filter.Length == 0)
            return true;
        string kindAndMode = kind + mode;
        return filter.Length <= kindAndMode.Length &&
               string.Compare(kindAndMode, 0, filter, 0, filter.Length, System.StringComparison.OrdinalIgnoreCase) == 0;
    }

    static int ControlFiltered(GameObject target, string kind, bool includeChildren, Control control)
    {
        return IsRefusedFilter(kind) ? 0 : ControlTarget(target, kind, includeChildren, control);
    }

    // The target's tweens in component order, then each child's subtree in child order.
    static int ControlTarget(GameObject target, string filter, bool includeChildren, Control control)
    {
        int count = 0;
        foreach (Component component in target.GetComponents(typeof(Tween)))
        {
            Tween tween = (Tween)component;
            if (!Matches(tween.kind, tween.mode, filter))
                continue;
            switch (control)
            {
                case Control.Resume:
                    tween.enabled = true;
                    break;
                case Control.Pause:
                    tween.Pause();
                    break;
                case Control.Stop:
                    tween.Dispose();
                    break;
                case Control.Count:
                    ++count;
                    break;
            }
        }
        if (includeChildren)
        {
            foreach (Transform child in target.transform)
                count += ControlTarget(child.gameObject, filter, true, control);
        }
        return count;
    }

    // Once per table, so a target with two tweens is handled twice (the second time changes nothing).
    static void ControlEveryEntry(Control control)
    {
        DropDeadTargets();
        for (int i = 0; i < running.Count; ++i)
        {
            GameObject target = running[i][TargetKey] as GameObject;
            if (target)
                ControlTarget(target, NoFilter, false, control);
        }
    }

    static void ControlCollectedTargets(string kind, Control control)
    {
        if (IsRefusedFilter(kind))
            return;
        DropDeadTargets();
        foreach (GameObject target in CollectTargets())
            ControlTarget(target, kind, false, control);
    }

    static List<GameObject> CollectTargets()
    {
        List<GameObject> targets = new List<GameObject>(running.Count);
        foreach (Hashtable table in running)
            targets.Add(table[TargetKey] as GameObject);
        return targets;
    }

    // Tables whose object is gone can never be controlled again.
    static void DropDeadTargets()
    {
        running.RemoveAll(table => !(table[TargetKey] as GameObject));
    }
}
