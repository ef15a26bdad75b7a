#include "ui/CardDataPage.h"

#include "ui/Convert.h"

#include <QPainter>

namespace zentavo::ui {

QStringList CardDataLines(GeldKarte& card)
{
    const PurseAccount purse = card.ReadPurseAccount();
    const CardIdentity id = card.ReadIdentity();
    const PinCounter pin = card.ReadPinCounter();
    PurseAmounts& amounts = card.ReadAmounts();

    QStringList lines;
    lines << "Kartentyp:" + toQ(purse.CardType);
    lines << "Kartennummer:" + toQ(id.CardNumber);
    if (!pin.Absent)
        lines << "Pineingaben:es verbleiben " + toQ(pin.Remaining) + " von " + toQ(pin.Total) + " Versuchen";
    lines << "aktuelles Guthaben:" + toQ(amounts.FormatBalance());
    lines << "maximales Guthaben:" + toQ(amounts.FormatMaxBalance());
    lines << "Transaktionsbetrag:" + toQ(amounts.FormatMaxTransaction());
    lines << QString::fromUtf8("Börsenkartenkonto:") + toQ(purse.AccountNumber);
    lines << QString::fromUtf8("Börsenkarten-BLZ:") + toQ(purse.BankCode);
    lines << "Kurz BLZ:" + toQ(id.ShortBankCode);
    lines << QString::fromUtf8("Karte gültig bis:") + toQ(id.ValidUntil);
    lines << "Karte aktiviert am:" + toQ(id.ActivatedOn);
    lines << QString::fromUtf8("Länderkennung:") + toQ(id.CountryCode);
    lines << QString::fromUtf8("Währung:") + toQ(id.Currency) + " / " + toQ(id.CurrencyQualifier);
    return lines;
}

QString VersionLine(const CardVersion& version)
{
    if (version.Version.empty())
        return QString::fromUtf8("Kartenversion: Diese Karte enthält keine Versionsangaben.");
    return "Kartenversion:" + toQ(version.Version);
}

QString ErrorLogLine(const ErrorLogEntry& e)
{
    return "letzte Kartenfehler:CLA/INS:" + toQ(e.Command) + " SW:" + toQ(e.StatusWord) + " Pfad:" + toQ(e.Path);
}

QString EmptyErrorLogLine()
{
    return "Fehlerprotokoll: Die Fehlerprotokolldatei ist leer.";
}

void SplitLabelValue(const QString& line, QString& label, QString& value)
{
    const qsizetype colon = line.indexOf(':');
    label = colon < 0 ? QString() : line.left(colon + 1);
    value = colon < 0 ? line : line.mid(colon + 1);
}

QFont RowFont()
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
    p->save();
    p->fillRect(option.rect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    p->setFont(RowFont());
    QString label, value;
    SplitLabelValue(index.data().toString(), label, value);
    const QFontMetrics fm(RowFont());
    const int baseline = option.rect.top() + 2 + fm.ascent();
    p->drawText(option.rect.left() + 25, baseline, label);
    p->drawText(option.rect.left() + 25 + valueColumn_, baseline, value);
    p->restore();
}

QSize TwoColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight_);
}

QListWidget* MakeLineListBox(const QString& objectName, QAbstractItemDelegate* delegate, QWidget* parent)
{
    auto* box = new QListWidget(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::NoFrame);
    box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    box->setItemDelegate(delegate);
    box->setUniformItemSizes(true);
    return box;
}

}  // namespace zentavo::ui
