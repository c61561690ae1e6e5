#pragma once
// Intrusive doubly linked list: the node lives inside the listed object, so
// linking never allocates and an object can leave its list in constant time
// from its own destructor. A node is in a list exactly when its prev is set;
// a node belongs to at most one list and is unlinked before it is relinked.
// The head of an empty list points to itself both ways. No locking.

#include <cstddef>

template <class T>
class List;

template <class T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Owner(owner) {}
    // The owner unlinks its node before it goes away; the node does not.
    ~ListNode() {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Next->m_Prev = m_Prev;
        m_Prev->m_Next = m_Next;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    T* GetData() const { return m_Owner; }
    void SetData(T* owner) { m_Owner = owner; }
    T& operator*() const { return *m_Owner; }
    T* operator->() const { return m_Owner; }

    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }

    // Links node (leaving its list first) right after this node, which is in a list.
    void InsertAfter(ListNode& node)
    {
        node.RemoveFromList();
        node.InsertBefore(m_Next);
    }

private:
    friend class List<T>;

    // Links this (unlinked) node immediately before position.
    void InsertBefore(ListNode* position)
    {
        m_Next = position;
        m_Prev = position->m_Prev;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Owner;
};

template <class T>
class ListIterator
{
public:
    typedef ListNode<T> Node;

    explicit ListIterator(Node* node = nullptr) : m_Node(node) {}

    Node& operator*() const { return *m_Node; }
    Node* operator->() const { return m_Node; }
    Node* GetNode() const { return m_Node; }

    ListIterator& operator++()
    {
        m_Node = m_Node->GetNext();
        return *this;
    }
    ListIterator operator++(int)
    {
        ListIterator previous = *this;
        ++*this;
        return previous;
    }
    ListIterator& operator--()
    {
        m_Node = m_Node->GetPrev();
        return *this;
    }

    bool operator==(const ListIterator& other) const { return m_Node == other.m_Node; }
    bool operator!=(const ListIterator& other) const { return m_Node != other.m_Node; }

private:
    Node* m_Node;
};

template <class T>
class List
{
public:
    typedef ListNode<T> Node;
    typedef ListIterator<T> iterator;

    List() { MakeEmpty(); }
    // Owners clear their lists first; destroying a head leaves nodes alone.
    ~List() {}
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }

    Node& front() { return *m_Root.m_Next; }
    Node& back() { return *m_Root.m_Prev; }

    bool empty() const { return m_Root.m_Next == &m_Root; }

    size_t size() const
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

    void push_back(Node& node)
    {
        node.RemoveFromList();
        node.InsertBefore(&m_Root);
    }

    void push_front(Node& node) { insert(begin(), node); }

    void insert(iterator position, Node& node)
    {
        if (position.GetNode() == &node)
            return;
        node.RemoveFromList();
        node.InsertBefore(position.GetNode());
    }

    // Unlinks the node at position; returns the position after it.
    iterator erase(iterator position)
    {
        iterator next(position->m_Next);
        position->RemoveFromList();
        return next;
    }

    // Moves every node of other, in order, to the end of this list.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        Node* first = other.m_Root.m_Next;
        Node* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.MakeEmpty();
    }

    void clear()
    {
        Node* node = m_Root.m_Next;
        while (node != &m_Root)
        {
            Node* next = node->m_Next;
            node->m_Prev = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        MakeEmpty();
    }

    void swap(List& other)
    {
        if (&other == this)
            return;
        Node* prev = m_Root.m_Prev;
        Node* next = m_Root.m_Next;
        m_Root.m_Prev = other.m_Root.m_Prev;
        m_Root.m_Next = other.m_Root.m_Next;
        other.m_Root.m_Prev = prev;
        other.m_Root.m_Next = next;
        AdoptNodes(&other.m_Root);
        other.AdoptNodes(&m_Root);
    }

private:
    void MakeEmpty()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    // After a swap the head may point at the other (empty) head, or its end
    // nodes still point back at the other head; both are repaired here.
    void AdoptNodes(Node* otherRoot)
    {
        if (m_Root.m_Next == otherRoot)
        {
            MakeEmpty();
            return;
        }
        m_Root.m_Next->m_Prev = &m_Root;
        m_Root.m_Prev->m_Next = &m_Root;
    }

    Node m_Root;
};
