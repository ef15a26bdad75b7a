/*
 * Turns a CardSnapshot into the "label:value" text lines of the card data page and of the system
 * page, and draws them. splitLabelValue cuts each line at its first colon, and TwoColumnDelegate
 * paints the label at a fixed indent and the value at a fixed column, with the same row height
 * everywhere. makeLineListBox builds the borderless list boxes that use the delegate, and
 * balanceStatus gives the status-line text from the same amounts.
 */
#include "ui/CardDataPage.h"

#include "ui/Convert.h"

#include <QPainter>

namespace zentavo::ui {

namespace {

QString versionLine(const CardVersion& version)
{
    // A card without version data gets a line saying so, rather than a label with nothing after
    // it.
    if (version.version.empty())
        return QString::fromUtf8("Kartenversion: Diese Karte enthält keine Versionsangaben.");
    return "Kartenversion:" + toQ(version.version);
}

QString errorLogLine(const ErrorLogEntry& e)
{
    return "letzte Kartenfehler:CLA/INS:" + toQ(e.command) + " SW:" + toQ(e.statusWord) + " Pfad:" + toQ(e.path);
}

// The amounts in the currency shown.
PurseAmounts shownAmounts(const CardSnapshot& card, bool displayDM)
{
    // This is a copy, since card is const and setDisplayDM changes the amounts it is called on.
    PurseAmounts amounts = card.amounts;
    amounts.setDisplayDM(displayDM);
    return amounts;
}

}  // namespace

QStringList cardDataLines(const CardSnapshot& card, bool displayDM)
{
    // Until the card data is read there are no lines at all, so the page stays empty.
    if (!card.cardDataRead)
        return {};
    const PurseAccount& purse = card.purseAccount;
    const CardIdentity& id = card.identity;
    const PinCounter& pin = card.pinCounter;
    const PurseAmounts amounts = shownAmounts(card, displayDM);

    QStringList lines;
    lines << "Kartentyp:" + toQ(purse.cardType);
    lines << "Kartennummer:" + toQ(id.cardNumber);
    // The PIN line is left out when the card has no PIN counter.
    if (!pin.absent)
        lines << "Pineingaben:es verbleiben " + toQ(pin.remaining) + " von " + toQ(pin.total) + " Versuchen";
    lines << "aktuelles Guthaben:" + toQ(amounts.formatBalance());
    lines << "maximales Guthaben:" + toQ(amounts.formatMaxBalance());
    lines << "Transaktionsbetrag:" + toQ(amounts.formatMaxTransaction());
    lines << QString::fromUtf8("Börsenkartenkonto:") + toQ(purse.accountNumber);
    lines << QString::fromUtf8("Börsenkarten-BLZ:") + toQ(purse.bankCode);
    lines << "Kurz BLZ:" + toQ(id.shortBankCode);
    lines << QString::fromUtf8("Karte gültig bis:") + toQ(id.validUntil);
    lines << "Karte aktiviert am:" + toQ(id.activatedOn);
    lines << QString::fromUtf8("Länderkennung:") + toQ(id.countryCode);
    lines << QString::fromUtf8("Währung:") + toQ(id.currency) + " / " + toQ(id.currencyQualifier);
    return lines;
}

QStringList systemLines(const CardSnapshot& card)
{
    QStringList lines;
    // The version line can appear even when the error log was not read.
    if (card.versionRead)
        lines << versionLine(card.version);
    if (!card.errorLogRead)
        return lines;
    // Entries marked invalid are skipped; if no entry is valid, including when the log holds only
    // invalid ones, the log is reported as empty.
    bool any = false;
    for (const ErrorLogEntry& e : card.errorLog) {
        if (!e.valid)
            continue;
        lines << errorLogLine(e);
        any = true;
    }
    if (!any)
        lines << QStringLiteral("Fehlerprotokoll: Die Fehlerprotokolldatei ist leer.");
    return lines;
}

QString balanceStatus(const CardSnapshot& card, bool displayDM)
{
    return "Guthaben: " + toQ(shownAmounts(card, displayDM).formatBalance());
}

void splitLabelValue(const QString& line, QString& label, QString& value)
{
    // The split happens at the first colon only: "letzte Kartenfehler:CLA/INS:x SW:y" gives the
    // label "letzte Kartenfehler:" and the value "CLA/INS:x SW:y".
    const qsizetype colon = line.indexOf(':');
    label = colon < 0 ? QString() : line.left(colon + 1);
    // The colon stays with the label. A line without a colon has an empty label and is all value.
    value = colon < 0 ? line : line.mid(colon + 1);
}

QFont rowFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    return f;
}

TwoColumnDelegate::TwoColumnDelegate(int rowHeight, int valueColumn, QObject* parent)
    : QStyledItemDelegate(parent)
    , rowHeight_(rowHeight)
    , valueColumn_(valueColumn)
{
}

void TwoColumnDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QPalette& pal = option.palette;
    const bool selected = option.state & QStyle::State_Selected;
    // save and restore keep this row's pen, font and fill from leaking into the painter's later
    // use.
    p->save();
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->setFont(rowFont());
    QString label, value;
    splitLabelValue(index.data().toString(), label, value);
    const QFontMetrics fm(rowFont());
    // The baseline sits 2 px below the row's top plus the font ascent, so the text hangs from the
    // top of each fixed-height row.
    const int baseline = option.rect.top() + 2 + fm.ascent();
    p->drawText(option.rect.left() + 25, baseline, label);
    p->drawText(option.rect.left() + 25 + valueColumn_, baseline, value);
    p->restore();
}

QSize TwoColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Rows take the view's width and a fixed height, whatever their text.
    return QSize(option.rect.width(), rowHeight_);
}

QListWidget* makeLineListBox(const QString& objectName, QAbstractItemDelegate* delegate, QWidget* parent)
{
    auto* box = new QListWidget(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::NoFrame);
    box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    box->setItemDelegate(delegate);
    // Uniform sizes match the delegate's fixed row height and spare the view from measuring each
    // item.
    box->setUniformItemSizes(true);
    return box;
}

}  // namespace zentavo::ui
