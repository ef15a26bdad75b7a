#pragma once
// The card data and system pages: what the GeldKarte object has read, as
// lines of "label:value", drawn in two columns.

#include "geldkarte/GeldKarte.h"

#include <QListWidget>
#include <QStringList>
#include <QStyledItemDelegate>

namespace zentavo::ui {

// The lines of the card data page, in their order; the PIN counter line is
// left out for a card without PIN counter file. Reads through the card
// object's cache (and sends no command once the card has been read).
QStringList cardDataLines(GeldKarte& card);

// The card version line of the system page.
QString versionLine(const CardVersion& version);
// The line of one valid error log entry.
QString errorLogLine(const ErrorLogEntry& entry);
// The closing line when no entry of the error log was valid.
QString emptyErrorLogLine();

// Splits a line at its first colon: the label keeps the colon; a line
// without a colon is all value.
void splitLabelValue(const QString& line, QString& label, QString& value);

// Draws the rows of both list boxes: label at 25 px, value at 25 px plus
// the value column, every row rowHeight high, selected rows in the
// highlight colour across the whole row.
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
