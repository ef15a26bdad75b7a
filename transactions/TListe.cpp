#include "transactions/TListe.h"

#include <algorithm>
#include <vector>

namespace zentavo {
namespace {

// std::string compares through char_traits<char>, which orders bytes as
// unsigned char and puts a proper prefix first: exactly the byte-wise order.
bool keysBefore(const TListenElement* a, const TListenElement* b)
{
    if (int c = a->SortKey1.compare(b->SortKey1))
        return c < 0;
    if (int c = a->SortKey2.compare(b->SortKey2))
        return c < 0;
    if (int c = a->SortKey3.compare(b->SortKey3))
        return c < 0;
    return a->SortKey4.compare(b->SortKey4) < 0;
}

}  // namespace

TListenElement::TListenElement() : Next(this), Prev(this) {}

TListenElement::~TListenElement() = default;

TListe::TListe() : Cursor(this), SortCursor(this) {}

TListe::~TListe()
{
    // Unlinked by hand: a derived list's Unlink is gone by the time this runs.
    while (Next != this) {
        TListenElement* e = Next;
        Next = e->Next;
        delete e;
    }
}

void TListe::InsertFirst(TListenElement* element)
{
    if (!element)
        return;
    element->Prev = this;
    element->Next = Next;
    Next->Prev = element;
    Next = element;
}

void TListe::Append(TListenElement* element)
{
    if (!element)
        return;
    element->Next = this;
    element->Prev = Prev;
    Prev->Next = element;
    Prev = element;
}

void TListe::Unlink(TListenElement* element)
{
    if (!element)
        return;
    if (SortCursor == element)
        SortCursor = element->Prev;
    if (Cursor == element)
        Cursor = element->Prev;
    element->Prev->Next = element->Next;
    element->Next->Prev = element->Prev;
    element->Next = element;
    element->Prev = element;
}

void TListe::Delete(TListenElement* element)
{
    if (!element)
        return;
    Unlink(element);
    delete element;
}

void TListe::Clear()
{
    while (HasElements())
        Delete(Next);
}

bool TListe::IsEmpty()
{
    SortCursor = Next;
    return SortCursor == this;
}

TListenElement* TListe::MoveNext()
{
    Cursor = Cursor->Next;
    return Cursor == this ? nullptr : Cursor;
}

void TListe::Sort()
{
    if (IsEmpty())
        return;
    // Picking the first smallest element again and again is a stable sort, so
    // a stable O(n log n) sort gives the same order. The elements stay linked
    // into this list throughout, so a derived list keeps what it knows of them.
    std::vector<TListenElement*> elements;
    for (TListenElement* e = Next; e != this; e = e->Next)
        elements.push_back(e);
    std::stable_sort(elements.begin(), elements.end(), keysBefore);

    TListenElement* last = this;
    for (TListenElement* e : elements) {
        last->Next = e;
        e->Prev = last;
        last = e;
    }
    last->Next = this;
    Prev = last;
    SortCursor = this;  // Cursor is untouched: it is still on its element
}

}  // namespace zentavo
