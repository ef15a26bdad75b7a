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
    // any stable sort gives the same order. This one merges the ascending runs
    // the list already has: a list that is nearly in order, as the archive
    // is, sorts in about linear time, any other in O(n log n). The elements
    // stay linked into this list throughout, so a derived list keeps what it
    // knows of them.
    std::vector<TListenElement*> elements;
    std::vector<size_t> runStart{0};
    for (TListenElement* e = Next; e != this; e = e->Next) {
        if (!elements.empty() && keysBefore(e, elements.back()))
            runStart.push_back(elements.size());
        elements.push_back(e);
    }
    runStart.push_back(elements.size());
    SortCursor = this;  // Cursor is untouched: it stays on its element
    if (runStart.size() == 2)
        return;  // already in order

    std::vector<TListenElement*> merged(elements.size());
    while (runStart.size() > 2) {
        const size_t runs = runStart.size() - 1;
        std::vector<size_t> next{0};
        size_t k = 0;
        for (; k + 1 < runs; k += 2) {
            // std::merge takes from the first run on ties: stable.
            std::merge(elements.begin() + long(runStart[k]), elements.begin() + long(runStart[k + 1]),
                       elements.begin() + long(runStart[k + 1]), elements.begin() + long(runStart[k + 2]),
                       merged.begin() + long(runStart[k]), keysBefore);
            next.push_back(runStart[k + 2]);
        }
        if (k < runs) {
            std::copy(elements.begin() + long(runStart[k]), elements.end(), merged.begin() + long(runStart[k]));
            next.push_back(runStart[runs]);
        }
        elements.swap(merged);
        runStart.swap(next);
    }

    TListenElement* last = this;
    for (TListenElement* e : elements) {
        last->Next = e;
        e->Prev = last;
        last = e;
    }
    last->Next = this;
    Prev = last;
}

}  // namespace zentavo
