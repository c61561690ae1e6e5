using System;

// A circular queue of fixed capacity: it never grows, and refuses an item
// when full with a logged error. Indexes count from the oldest item.
public class RingBuffer
{
    public object[] items;
    public int capacity;
    public int tail;
    public int head;
    public int count;

    public RingBuffer(int capacity)
    {
        items = new object[capacity];
        this.capacity = capacity;
    }

    public int Count { get { return count; } }
    public bool IsEmpty { get { return count == 0; } }
    public bool IsFull { get { return count == capacity; } }

    public void Enqueue(object item)
    {
        if (count >= capacity)
        {
            GameEnvironment.LogError("RingBuffer.Enqueue: the queue is full (" + capacity + " items)");
            return;
        }
        items[tail] = item;
        tail = (tail + 1) % capacity;
        count += 1;
    }

    // The slot keeps its reference until it is written again or cleared.
    public object Dequeue()
    {
        if (count == 0)
        {
            GameEnvironment.LogError("RingBuffer.Dequeue: the queue is empty");
            return null;
        }
        object item = items[head];
        head = (head + 1) % capacity;
        count -= 1;
        return item;
    }

    public object Peek()
    {
        if (count == 0)
        {
            GameEnvironment.LogError("RingBuffer.Peek: the queue is empty");
            return null;
        }
        return items[head];
    }

    public object Get(int index)
    {
        if (index >= count)
        {
            LogIndexError(index);
            return null;
        }
        return items[(head + index) % capacity];
    }

    public void Set(int index, object item)
    {
        if (index >= count)
        {
            LogIndexError(index);
            return;
        }
        items[(head + index) % capacity] = item;
    }

    public void Swap(int first, int second)
    {
        if (first >= count || second >= count)
        {
            GameEnvironment.LogError("RingBuffer.Swap: " + first + " and " + second + " must both be below " + count);
            return;
        }
        object kept = Get(first);
        Set(first, Get(second));
        Set(second, kept);
    }

    public void Clear()
    {
        Array.Clear(items, 0, capacity);
        head = 0;
        tail = 0;
        count = 0;
    }

    void LogIndexError(int index)
    {
        GameEnvironment.LogError("RingBuffer: index " + index + " is not below the count " + count);
    }
}

// A queue kept in order by a comparison: a new item moves toward the front
// past every item it belongs in front of, so equal items keep their order.
public class SortedQueue
{
    // True when the first item belongs in front of the second.
    public delegate bool Before(object first, object second);

    public RingBuffer buffer;
    public Before before;

    public SortedQueue(int capacity, Before before)
    {
        buffer = new RingBuffer(capacity);
        this.before = before;
    }

    public void Insert(object item)
    {
        buffer.Enqueue(item);
        for (int i = buffer.count - 1; i > 0 && before(buffer.Get(i), buffer.Get(i - 1)); --i)
            buffer.Swap(i, i - 1);
    }

    public object Dequeue() { return buffer.Dequeue(); }
    public object Peek() { return buffer.Peek(); }
    public object Get(int index) { return buffer.Get(index); }
    public int Count { get { return buffer.Count; } }
    public bool IsEmpty { get { return buffer.IsEmpty; } }
    public bool IsFull { get { return buffer.IsFull; } }
    public void Clear() { buffer.Clear(); }
}
