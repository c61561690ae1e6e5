using System.Collections.Generic;

// The kits' intrusive doubly linked list: items carry their own links
// (ZarnListItem), so adding and removing allocate nothing. New items go to
// the front. Two ways to walk it while items leave: the built-in cursor,
// which saves its successor before the caller acts on the current item, and
// pooled iterators, which Remove moves off an item as it leaves: to its
// predecessor, so that the next step lands on the item after the one
// removed, or, when it was the head, to its successor, which the next step
// then keeps (it has not been visited yet).
public class ZarnLinkedList<T> where T : class, ZarnListItem
{
    readonly List<ZarnListIterator<T>> iterators = new List<ZarnListIterator<T>>();
    readonly List<ZarnListIterator<T>> freeIterators = new List<ZarnListIterator<T>>();
    T head;
    T cursor;
    T cursorNext;
    int count;

    public T Head { get { return head; } }
    public int Count { get { return count; } }
    public bool Empty { get { return head == null; } }

    public T Cursor
    {
        get { return cursor; }
        set { cursor = value; }
    }

    public void Add(T item)
    {
        item.prev = null;
        if (head != null)
        {
            item.next = head;
            head.prev = item;
        }
        head = item;
        ++count;
    }

    // False for null, or for an item that is not linked into this list (a
    // second removal would otherwise miscount and move iterators).
    public bool Remove(T item)
    {
        if (head == null || item == null)
            return false;
        T after = (T)item.next;
        if (ReferenceEquals(item, head))
        {
            head = after;
            if (after != null)
                after.prev = null;
            MoveIterators(item, after, true);
        }
        else
        {
            T before = (T)item.prev;
            if (before == null)
                return false;
            MoveIterators(item, before, false);
            before.next = after;
            if (after != null)
                after.prev = before;
        }
        // A walk by the cursor whose saved successor leaves goes on past it.
        if (ReferenceEquals(item, cursorNext))
            cursorNext = after;
        item.next = null;
        item.prev = null;
        --count;
        return true;
    }

    // Unlinks every item; handed-out iterators stay where they are.
    public void Clear()
    {
        T item = head;
        while (item != null)
        {
            T after = (T)item.next;
            item.prev = null;
            item.next = null;
            item = after;
        }
        head = null;
        cursor = null;
        cursorNext = null;
        count = 0;
    }

    public bool Rewind()
    {
        cursor = head;
        cursorNext = cursor != null ? (T)cursor.next : null;
        return cursor != null;
    }

    public bool MoveNext()
    {
        cursor = cursorNext;
        cursorNext = cursor != null ? (T)cursor.next : null;
        return cursor != null;
    }

    // An iterator on the head, from the list's pool; it goes back by itself
    // when Next walks off the end, or by End.
    public ZarnListIterator<T> GetIterator()
    {
        ZarnListIterator<T> it;
        int last = freeIterators.Count - 1;
        if (last >= 0)
        {
            it = freeIterators[last];
            freeIterators.RemoveAt(last);
        }
        else
            it = new ZarnListIterator<T>();
        iterators.Add(it);
        it.Begin(this);
        return it;
    }

    public void ReleaseIterator(ZarnListIterator<T> it)
    {
        if (iterators.Remove(it))
            freeIterators.Add(it);
    }

    void MoveIterators(T from, T to, bool forward)
    {
        for (int i = 0; i < iterators.Count; ++i)
        {
            if (ReferenceEquals(iterators[i].Current, from))
                iterators[i].MoveOff(to, forward);
        }
    }
}

// A walk over a ZarnLinkedList that survives removals (see Remove).
public class ZarnListIterator<T> where T : class, ZarnListItem
{
    T current;
    ZarnLinkedList<T> list;
    // A removal moved the walk onto an item it has not visited.
    bool unvisited;

    // True when there is nothing to walk.
    public bool Begin(ZarnLinkedList<T> walked)
    {
        list = walked;
        current = walked.Head;
        unvisited = false;
        return current == null;
    }

    public T Current
    {
        get { return current; }
        set
        {
            current = value;
            unvisited = false;
        }
    }

    public bool Done { get { return current == null; } }

    internal void MoveOff(T to, bool forward)
    {
        current = to;
        unvisited = forward;
    }

    // False at the end, where the iterator goes back to its list's pool.
    public bool Next()
    {
        if (NextNoRelease())
            return true;
        End();
        return false;
    }

    // Stays on an item that a removal moved the walk onto.
    public bool NextNoRelease()
    {
        if (unvisited)
            unvisited = false;
        else if (current != null)
            current = (T)current.next;
        return current != null;
    }

    public void End()
    {
        if (list != null)
            list.ReleaseIterator(this);
    }
}

// Holds a value that is no list item itself (a game object, a handler).
public class ZarnListNode<T> : ZarnListItem
{
    public T value;
    public ZarnListNode<T> prevLink;
    public ZarnListNode<T> nextLink;

    public ZarnListItem prev
    {
        get { return prevLink; }
        set { prevLink = (ZarnListNode<T>)value; }
    }

    public ZarnListItem next
    {
        get { return nextLink; }
        set { nextLink = (ZarnListNode<T>)value; }
    }
}
