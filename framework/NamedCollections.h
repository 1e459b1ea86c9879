#pragma once

#include "foundation/Array.h"
#include "foundation/NamedVariant.h"
#include "foundation/OwnedPointersArray.h"
#include "foundation/String.h"
#include "foundation/Variant.h"

// What a bank's programs and an aggregator's banks share: finding an item by name and the
// JSON form of the list; objectMembers serves every JSON form of programs and banks.
namespace Vantor::NamedCollections
{

// The first item whose getName() equals name ignoring case; -1 for a null name or none.
template <typename T>
int indexOfName(const OwnedPointersArray<T>& items, const String& name)
{
    if (name.isNull())
        return -1;

    for (int i = 0; i < items.size(); ++i)
        if (items[i]->getName().equalsIgnoreCase(name))
            return i;

    return -1;
}

// The members of value, which is made an empty object first unless it is one.
inline NamedVariantArray& objectMembers(Variant& value)
{
    if (!value.isObject())
        value = Variant(Variant::Type::Object);
    return value.getObjectRef();
}

// The JSON forms of the items, in order.
template <typename T>
Variant formsOf(const OwnedPointersArray<T>& items)
{
    Array<Variant> forms(items.size());
    for (int i = 0; i < items.size(); ++i)
    {
        Variant form;
        items[i]->toVariant(form);
        forms.add(form);
    }
    return Variant(forms);
}

// Calls read(element) for each element that is an object with a "Name" member; others are
// skipped as no item's form.
template <typename Read>
void forEachNamedForm(const Array<Variant>& elements, Read read)
{
    for (int i = 0; i < elements.size(); ++i)
    {
        const Variant& element = elements[i];
        if (element.isObject() && element.getObjectRef().hasName("Name"))
            read(element);
    }
}

// A stored current index brought into 0..count-1 (0 when not an int); -1 when count is 0.
inline int storedIndexWithin(const Variant& stored, int count)
{
    const int index = stored.isInt() ? stored.getInt() : 0;
    return count == 0 ? -1 : index < 0 ? 0 : index >= count ? count - 1 : index;
}

} // namespace Vantor::NamedCollections
