#pragma once
// The card data and system pages: what a read of the card gave, as lines
// of "label:value", drawn in two columns.

#include "session/CardSnapshot.h"

#include <QListWidget>
#include <QStringList>
#include <QStyledItemDelegate>

namespace zentavo::ui {

// One line of the card data or system page: a label ("aktuelles Guthaben:")
// and its value, drawn in two columns; label and value together are the
// line's text, as the export and the clipboard give it.
struct PageLine {
    QString label;
    QString value;
    QString text() const { return label + value; }
};

// The lines of the card data page, in their order, amounts in DM or EUR;
// the PIN counter line is left out for a card without PIN counter file.
// None before the purse's account and amounts are read. A card shown from
// its archive alone has what the archive knows: account, bank code, the last
// balance "laut Archiv", the currency, the transactions' number and dates,
// and how many lines could not be read.
QList<PageLine> cardDataLines(const CardSnapshot& card, bool displayDM);

// The lines of the system page: the card version, then every valid entry of
// the error log, or a line that says it is empty; as far as they were read.
// For a card shown from its archive, that it is in no reader.
QList<PageLine> systemLines(const CardSnapshot& card);

// "3 Zeilen können nicht gelesen werden", of an archive.
QString unreadableLinesText(size_t lines);

// The lines' texts.
QStringList lineTexts(const QList<PageLine>& lines);

// The balance as the status line shows it: "Guthaben: 135,45 EUR"; for a
// card shown from its archive "Archiv von Karte 1234567890 (nicht eingesteckt)".
QString balanceStatus(const CardSnapshot& card, bool displayDM);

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
