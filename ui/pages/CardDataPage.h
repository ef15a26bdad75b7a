#pragma once
// The card data and system pages: what a read of the card gave, as lines
// of "label:value", drawn in two columns.

#include "session/CardSnapshot.h"
#include "ui/base/CardLines.h"

#include <QListWidget>
#include <QStringList>
#include <QStyledItemDelegate>

namespace zentavo::ui {

// Puts the lines into a page's list: each item's text, label and value.
void showLines(QListWidget& list, const QList<PageLine>& lines);

// Draws the rows of both list boxes: label at 25 px, value at 25 px plus
// the value column, every row rowHeight high, selected rows in the
// highlight colour across the whole row. An item without a label is all value.
class TwoColumnDelegate : public QStyledItemDelegate {
public:
    TwoColumnDelegate(int rowHeight, int valueColumn, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_;
    int valueColumn_;
};

// The font of the rows and of their measure: Arial 10 pt, regular.
QFont rowFont();

// A list box as both pages use it: no border, several rows selectable.
QListWidget* makeLineListBox(const QString& objectName, QAbstractItemDelegate* delegate, QWidget* parent);

}  // namespace zentavo::ui
