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
    // Members at the last sweep for destroyed ones: a join sweeps the group
    // again only once it has doubled, so k joins cost k sweeps' worth of
    // members in all, not k each.
    int sweptCount;

    public ControlGroup()
    {
    }

    public ControlGroup(Transform key)
    {
        groupKey = key;
    }

    // Every live member but the one given, in list order, turned off; one
    // destroyed since the last sweep is passed over.
    public void TurnOffAllBut(MonoBehaviour control)
    {
        for (int i = 0; i < members.Count; ++i)
        {
            MonoBehaviour other = members[i];
            IGroupedControl member = other as IGroupedControl;
            if ((object)other != (object)control && member != null && other != null)
                member.SetOn(false);
        }
    }

    // The group of the control's parent, found by identity (a destroyed
    // parent equals null but is no root) or made, with the control added.
    public static ControlGroup Join(List<ControlGroup> registry, MonoBehaviour control, ControlGroup current)
    {
        Leave(registry, control, current);
        DropDestroyedGroups(registry);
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
        found.DropDestroyedMembersOnceDoubled();
        found.members.Add(control);
        return found;
    }

    // Out of its group: the first place holding this very control goes.
    // Destroyed groups and members go at joins and level loads.
    public static void Leave(List<ControlGroup> registry, MonoBehaviour control, ControlGroup current)
    {
        if (current != null)
            current.RemoveMember(control);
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
        DropDestroyedGroups(registry);
        for (int i = 0; i < registry.Count; ++i)
            registry[i].DropDestroyedMembers();
    }

    static void DropDestroyedGroups(List<ControlGroup> registry)
    {
        registry.RemoveAll(group => (object)group.groupKey != null && group.groupKey == null);
    }

    void DropDestroyedMembers()
    {
        members.RemoveAll(member => member == null);
        sweptCount = members.Count;
    }

    void DropDestroyedMembersOnceDoubled()
    {
        if (members.Count >= 2 * sweptCount)
            DropDestroyedMembers();
    }

    void RemoveMember(MonoBehaviour control)
    {
        for (int i = 0; i < members.Count; ++i)
        {
            if (ReferenceEquals(members[i], control))
            {
                members.RemoveAt(i);
                sweptCount = System.Math.Min(sweptCount, members.Count);
                return;
            }
        }
    }
}
