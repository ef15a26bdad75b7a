#pragma once
// How the program's lists look: the row with the keyboard focus is framed
// clearly, on light and on dark palettes; and the transactions list draws
// its cells as a report list does, its icons and texts close together, so
// that a column's width holds the texts it held there.

#include <QAbstractItemView>
#include <QPainter>
#include <QPalette>
#include <QRect>
#include <QStyledItemDelegate>

namespace zentavo::ui {

// Draws the focus frame, 2 pixels wide, inside rect, a row drawn on ground
// (the list's background, or the selection's): in the first of the
// highlight colour, the selection's text colour and the text colour that
// stands out from ground (3:1, as WCAG asks of a control's outline), else in
// black or white.
void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, const QColor& ground);

// Gives view the clear focus frame, over whatever style the desktop uses.
void useListLook(QAbstractItemView& view);

// Cells of a report list: the icon 2 pixels from the cell's left edge, the
// text 2 pixels from the icon or the edge it is aligned to, cut with "…"
// where it is wider; the background and the selection as the style draws
// them.
class ReportCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zentavo::ui
