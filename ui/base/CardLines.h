#pragma once
// The lines of the card data and system pages: what a read of the card gave,
// as "label:value", in the currency shown; the pages draw them, the export,
// the clipboard and the status line take their texts.

#include "session/CardSnapshot.h"

#include <QList>
#include <QString>
#include <QStringList>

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

}  // namespace zentavo::ui
