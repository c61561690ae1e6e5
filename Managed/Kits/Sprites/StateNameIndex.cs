using System;
using System.Collections.Generic;
using System.Globalization;

// A state that a sprite looks up by name.
internal interface INamedState
{
    ref StateName Name { get; }
}

// A state's name. Once an index has read it, a change of it tells every
// index to read again.
internal struct StateName
{
    string m_Text;
    bool m_Indexed;

    public string Text { get { return m_Text; } }

    public void Set(string text)
    {
        if (m_Indexed && !string.Equals(m_Text, text, StringComparison.Ordinal))
            StateNameIndex.NoteNameEdit();
        m_Text = text;
    }

    public void MarkIndexed()
    {
        m_Indexed = true;
    }
}

// A sprite's state indices by name, matched ignoring case the same way in
// every culture, the first state of a name winning, as a walk of the list
// would answer. Built once over a list, and again only when the sprite
// holds another list, the state found is no longer in its place, or a
// listed state's name was changed since: a look-up costs one hash, not a
// comparison with every state.
internal sealed class StateNameIndex
{
    // Counts the name changes of indexed states, in any sprite.
    static int s_NameEdits;

    Array m_List;
    INamedState[] m_Listed;
    int m_Edits;
    Dictionary<string, int> m_ByName;
    // The first state without a name, which a null name finds.
    int m_FirstUnnamed = -1;

    // A state's setter calls it when an indexed state's name changes.
    public static void NoteNameEdit()
    {
        unchecked { ++s_NameEdits; }
    }

    // -1 when no state has that name.
    public int IndexOf<T>(T[] list, string stateName) where T : class, INamedState
    {
        if (!IsCurrent(list))
            Build(list);
        int index;
        if (stateName == null)
            index = m_FirstUnnamed;
        else if (!m_ByName.TryGetValue(stateName, out index))
            return -1;
        if (index < 0 || ReferenceEquals(list[index], m_Listed[index]))
            return index;
        // A script put another state in that place.
        Build(list);
        return IndexOf(list, stateName);
    }

    bool IsCurrent(Array list)
    {
        return m_ByName != null && ReferenceEquals(list, m_List) && m_Edits == s_NameEdits;
    }

    void Build<T>(T[] list) where T : class, INamedState
    {
        m_List = list;
        m_Listed = new INamedState[list.Length];
        m_Edits = s_NameEdits;
        m_ByName = new Dictionary<string, int>(list.Length, NameComparer.Instance);
        m_FirstUnnamed = -1;
        for (int i = 0; i < list.Length; ++i)
        {
            INamedState state = list[i];
            m_Listed[i] = state;
            if (state == null)
                continue;
            state.Name.MarkIndexed();
            string name = state.Name.Text;
            if (name == null)
            {
                if (m_FirstUnnamed < 0)
                    m_FirstUnnamed = i;
            }
            else if (!m_ByName.ContainsKey(name))
                m_ByName.Add(name, i);
        }
    }

    // State names compared as GetStateIndex compares them. The hash is taken
    // over the whole sort key: the runtime's own hash of an invariant,
    // case-blind key fell on about one value in four for names such as
    // "State 1" .. "State 3000", and the look-ups walked the collisions.
    public sealed class NameComparer : IEqualityComparer<string>
    {
        public static readonly NameComparer Instance = new NameComparer();
        static readonly CompareInfo s_Invariant = CultureInfo.InvariantCulture.CompareInfo;

        public bool Equals(string a, string b)
        {
            return string.Equals(a, b, StringComparison.InvariantCultureIgnoreCase);
        }

        public int GetHashCode(string name)
        {
            byte[] key = s_Invariant.GetSortKey(name, CompareOptions.IgnoreCase).KeyData;
            unchecked
            {
                int hash = (int)2166136261;
                for (int i = 0; i < key.Length; ++i)
                    hash = (hash ^ key[i]) * 16777619;
                return hash;
            }
        }
    }
}
