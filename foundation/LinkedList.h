#pragma once

#include <iterator>
#include <utility>

namespace Vantor
{

// A doubly linked list of values, index 0 the oldest.
//
// Appending and removing near the newest end are cheap; an index is reached by walking from
// whichever end is nearer. Indices are not checked: 0 <= index < size.
template <typename T>
class LinkedList
{
public:
    struct Node
    {
        T value;
        Node* next = nullptr;     // one index higher; null for the newest
        Node* previous = nullptr; // one index lower; null for index 0
    };

    template <typename Value, typename NodeType>
    class Iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        explicit Iterator(NodeType* n) noexcept : node(n) {}

        Value& operator*() const noexcept { return node->value; }
        Value* operator->() const noexcept { return &node->value; }
        Iterator& operator++() noexcept
        {
            node = node->next;
            return *this;
        }
        bool operator==(const Iterator& other) const noexcept { return node == other.node; }
        bool operator!=(const Iterator& other) const noexcept { return node != other.node; }

    private:
        NodeType* node;
    };

    using iterator = Iterator<T, Node>;
    using const_iterator = Iterator<const T, const Node>;

    LinkedList() noexcept = default;

    LinkedList(const LinkedList& other)
    {
        for (const T& value : other)
            add(value);
    }

    LinkedList(LinkedList&& other) noexcept { swapWith(other); }

    LinkedList& operator=(LinkedList other) noexcept
    {
        swapWith(other);
        return *this;
    }

    virtual ~LinkedList() { clear(); }

    // Appends a copy as the newest element and returns its node.
    Node* add(const T& value)
    {
        Node* const node = new Node{ value, nullptr, last };

        if (last != nullptr)
            last->next = node;
        else
            first = node;

        last = node;
        ++count;
        return node;
    }

    // Unlinks the element at index and hands it back.
    T remove(int index)
    {
        Node* const node = nodeAt(index);
        T removed(std::move(node->value));
        unlink(node);
        return removed;
    }

    // Removes the oldest element equal to value; whether there was one.
    bool removeFirst(const T& value)
    {
        for (Node* node = first; node != nullptr; node = node->next)
        {
            if (node->value == value)
            {
                unlink(node);
                return true;
            }
        }

        return false;
    }

    T& get(int index) noexcept { return nodeAt(index)->value; }
    const T& get(int index) const noexcept { return nodeAt(index)->value; }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }

    Node* getLast() const noexcept { return last; }

    // Deletes every node, the newest first.
    void clear() noexcept
    {
        while (last != nullptr)
        {
            Node* const node = last;
            last = node->previous;
            delete node;
        }

        first = nullptr;
        count = 0;
    }

    void swapWith(LinkedList& other) noexcept
    {
        std::swap(first, other.first);
        std::swap(last, other.last);
        std::swap(count, other.count);
    }

    iterator begin() noexcept { return iterator(first); }
    iterator end() noexcept { return iterator(nullptr); }
    const_iterator begin() const noexcept { return const_iterator(first); }
    const_iterator end() const noexcept { return const_iterator(nullptr); }

private:
    Node* nodeAt(int index) const noexcept
    {
        Node* node;

        if (index < count / 2)
            for (node = first; index > 0; --index)
                node = node->next;
        else
            for (node = last, index = count - 1 - index; index > 0; --index)
                node = node->previous;

        return node;
    }

    void unlink(Node* node) noexcept
    {
        (node->previous != nullptr ? node->previous->next : first) = node->next;
        (node->next != nullptr ? node->next->previous : last) = node->previous;
        --count;
        delete node;
    }

    Node* first = nullptr;
    Node* last = nullptr;
    int count = 0;
};

} // namespace Vantor
