#pragma once

namespace Vantor
{

// Orders two values: negative when the first sorts before the second, 0 when they sort
// together, positive when it sorts after.
template <typename T>
class AbstractComparator
{
public:
    virtual ~AbstractComparator() = default;

    virtual int compare(const T& first, const T& second) const = 0;

    virtual bool equals(const T& first, const T& second) const { return compare(first, second) == 0; }
};

// Recursive quicksort of the elements first .. last (inclusive) of an indexable container
// with a swap (index, index) operation, around a copy of the middle element.
//
// Elements equal to the pivot stop both scans and are exchanged, so the sort is not stable.
// The comparator always gets the container's element first and the pivot second.
template <typename Container, typename T>
void quickSortRange(Container& elements, const AbstractComparator<T>& comparator, int first, int last, bool ascending)
{
    if (first >= last)
        return;

    const T pivot = elements[first + (last - first) / 2];

    const auto sortsBefore = [&](int index)
    {
        const int order = comparator.compare(elements[index], pivot);
        return ascending ? order < 0 : order > 0;
    };

    const auto sortsAfter = [&](int index)
    {
        const int order = comparator.compare(elements[index], pivot);
        return ascending ? order > 0 : order < 0;
    };

    int i = first;
    int j = last;

    while (i <= j)
    {
        while (sortsBefore(i))
            ++i;

        while (sortsAfter(j))
            --j;

        if (i <= j)
        {
            elements.swap(i, j);
            ++i;
            --j;
        }
    }

    if (first < j)
        quickSortRange(elements, comparator, first, j, ascending);

    if (i < last)
        quickSortRange(elements, comparator, i, last, ascending);
}

} // namespace Vantor
