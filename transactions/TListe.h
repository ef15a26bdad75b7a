#pragma once
// An intrusive, circular, doubly linked list whose head is the list object
// itself, with one cursor for callers' walks and a stable sort on four text
// keys. The transaction list builds on it.

#include <string>

namespace zentavo {

// One element. A new element is linked to itself: it is in no list.
class TListenElement {
public:
    TListenElement();
    virtual ~TListenElement();
    TListenElement(const TListenElement&) = delete;
    TListenElement& operator=(const TListenElement&) = delete;

    TListenElement* Next;  // for the last element: the list head
    TListenElement* Prev;  // for the first element: the list head
    std::string SortKey1;
    std::string SortKey2;
    std::string SortKey3;
    std::string SortKey4;
};

// The list owns the elements linked into it. Both cursors point at the head
// or at an element of this list; the head means "past the end".
//
// The walk every caller uses:
//     for (list.MoveFirst(); list.HasCurrent(); list.MoveNext())
//         work on list.Current();
// The current element may be unlinked or deleted during the walk: the cursor
// steps back, so the next MoveNext lands on the element that followed it.
class TListe : public TListenElement {
public:
    TListe();
    ~TListe() override;  // deletes every element

    // None of these moves a cursor; a null element is ignored.
    virtual void InsertFirst(TListenElement* element);
    virtual void Append(TListenElement* element);
    // Unlink and free the element.
    virtual void Delete(TListenElement* element);
    // Hands the element back to the caller, linked to itself. A cursor on it
    // steps back to its predecessor (possibly the head).
    virtual void Unlink(TListenElement* element);

    void Clear();
    // Puts SortCursor on the first element; never touches Cursor.
    bool IsEmpty();
    bool HasElements() const { return Next != this; }

    void MoveFirst() { Cursor = Next; }
    // The element the cursor moved to, or null at the end.
    TListenElement* MoveNext();
    bool HasCurrent() const { return Cursor != this; }
    TListenElement* Current() const { return Cursor; }

    // Ascending by SortKey1..SortKey4, each compared byte-wise as unsigned
    // bytes (a proper prefix is smaller); elements with equal keys keep their
    // order. Cursor stays on its element (past the end stays past the end);
    // SortCursor ends at the head.
    void Sort();

    TListenElement* Cursor;
    TListenElement* SortCursor;
};

}  // namespace zentavo
