using System.Collections.Generic;
using KestromEngine;

// A radio button's group member: turned off when another member turns on.
public interface IGroupedControl
{
    void SetOn(bool value);
}

// The radio buttons sharing one parent transform (null for the root).
// Each radio class keeps its own registry of groups; a group is kept when
// it empties, and reused when a control of that parent joins again.
public class ControlGroup
{
    public Transform groupKey;
    public List<MonoBehaviour> members = new List<MonoBehaviour>();

    public ControlGroup()
    {
    }

    public ControlGroup(Transform key)
    {
        groupKey = key;
    }

    // Every member but the one given, in list order, turned off.
    public void TurnOffAllBut(MonoBehaviour control)
    {
        for (int i = 0; i < members.Count; ++i)
        {
            IGroupedControl member = members[i] as IGroupedControl;
            if ((object)members[i] != (object)control && member != null)
                member.SetOn(false);
        }
    }

    // The group of the control's parent, found by identity (a destroyed
    // parent equals null but is no root) or made, with the control added.
    public static ControlGroup Join(List<ControlGroup> registry, MonoBehaviour control, ControlGroup current)
    {
        Leave(registry, control, current);
        Transform parent = control.transform.parent;
        ControlGroup found = null;
        for (int i = 0; i < registry.Count && found == null; ++i)
        {
            if ((object)registry[i].groupKey == (object)parent)
                found = registry[i];
        }
        if (found == null)
        {
            found = new ControlGroup(parent);
            registry.Add(found);
        }
        found.members.Add(control);
        return found;
    }

    // Out of its group; dead groups and members go at the same time.
    public static void Leave(List<ControlGroup> registry, MonoBehaviour control, ControlGroup current)
    {
        if (current != null)
            current.members.Remove(control);
        DropDestroyed(registry);
    }

    // A radio class's registry: empty, and cleared of destroyed groups and
    // members at every level load as well.
    public static List<ControlGroup> NewRegistry()
    {
        List<ControlGroup> registry = new List<ControlGroup>();
        UIInputManager.AddLevelLoadHook(() => DropDestroyed(registry));
        return registry;
    }

    // Groups whose parent was destroyed, and destroyed members of the others.
    public static void DropDestroyed(List<ControlGroup> registry)
    {
        registry.RemoveAll(group => (object)group.groupKey != null && group.groupKey == null);
        for (int i = 0; i < registry.Count; ++i)
            registry[i].members.RemoveAll(member => member == null);
    }
}
