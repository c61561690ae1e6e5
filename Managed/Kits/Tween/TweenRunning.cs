using System.Collections;
using System.Collections.Generic;

public partial class Tween
{
    // Tween.running stays the plain list of tables, newest first, that the
    // control functions and callers read. Removing a tween's table by its id
    // must take the first table with that id; walking the list for it made
    // every disposal cost the whole list. The id index counts the tables of
    // each id, so a tween whose id only its own table holds finds that table
    // from whichever end of the list is nearer. The index trusts only a list
    // of the length it last saw: code that edits the list directly makes it
    // count again.
    static readonly Dictionary<string, int> s_IdUses = new Dictionary<string, int>();
    static int s_IndexedTables;

    static void InsertRunningTable(Hashtable table)
    {
        SyncIdIndex();
        running.Insert(0, table);
        CountId(table, 1);
    }

    // The first occurrence, as List.Remove takes it.
    static void RemoveRunningTable(Hashtable table)
    {
        SyncIdIndex();
        int index = IndexOfTable(table, IdUses(table[IdKey] as string) == 1);
        if (index >= 0)
            RemoveRunningAt(index);
    }

    static int IdUses(string id)
    {
        int uses = 0;
        if (id != null)
            s_IdUses.TryGetValue(id, out uses);
        return uses;
    }

    // Removes the first table whose id is id and returns it (null for none).
    static Hashtable RemoveFirstTableWithId(string id, Hashtable own)
    {
        SyncIdIndex();
        if (id != null)
        {
            int uses = IdUses(id);
            if (uses == 0)
                return null;
            if (uses == 1 && own != null && (own[IdKey] as string) == id)
            {
                // The one table with this id: own is in the list at most once.
                int index = IndexOfTable(own, true);
                if (index >= 0)
                {
                    RemoveRunningAt(index);
                    return own;
                }
            }
        }
        for (int i = 0; i < running.Count; ++i)
        {
            Hashtable table = running[i];
            if ((table[IdKey] as string) == id)
            {
                RemoveRunningAt(i);
                return table;
            }
        }
        return null;
    }

    // The first index of the table, searched from both ends at once: a
    // table sits near the front when it is new and near the back when old.
    // A table known to be listed once is taken wherever it is met first.
    static int IndexOfTable(Hashtable table, bool listedOnce)
    {
        int front = 0;
        int back = running.Count - 1;
        int found = -1;
        while (front <= back)
        {
            if (ReferenceEquals(running[front], table))
                return front;
            if (ReferenceEquals(running[back], table))
                found = back;
            ++front;
            --back;
            if (found >= 0 && listedOnce)
                return found;
            if (found >= 0)
            {
                // Found from the back: an earlier occurrence can only lie in
                // the part not yet searched (tables go in once, so rarely).
                for (int i = front; i <= back; ++i)
                {
                    if (ReferenceEquals(running[i], table))
                        return i;
                }
                return found;
            }
        }
        return -1;
    }

    static void RemoveRunningAt(int index)
    {
        Hashtable table = running[index];
        running.RemoveAt(index);
        CountId(table, -1);
    }

    static void CountId(Hashtable table, int change)
    {
        s_IndexedTables = running.Count;
        string id = table[IdKey] as string;
        if (id == null)
            return;
        int uses;
        s_IdUses.TryGetValue(id, out uses);
        uses += change;
        if (uses > 0)
            s_IdUses[id] = uses;
        else
            s_IdUses.Remove(id);
    }

    static void SyncIdIndex()
    {
        if (s_IndexedTables == running.Count)
            return;
        s_IdUses.Clear();
        s_IndexedTables = 0;
        foreach (Hashtable table in running)
            CountId(table, 1);
    }
}
