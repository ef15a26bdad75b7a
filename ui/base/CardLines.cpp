/*
 * Turns a card snapshot into label/value page lines for the card data and system pages, and into
 * the status and archive texts. cardDataLines and systemLines branch first on fromArchiveOnly: an
 * archive-only card gets a short set drawn from the archive summary, or a single line saying it is
 * in no reader. Every amount goes through shownAmount, so the DM/EUR choice and the card's
 * currency apply alike to the amount lines and the status line.
 */
#include "ui/base/CardLines.h"

#include "geldkarte/Amount.h"
#include "geldkarte/Timestamp.h"
#include "ui/base/Convert.h"

namespace zentavo::ui {

namespace {

PageLine versionLine(const CardVersion& version)
{
    // An empty version string gets a fixed sentence in place of a blank value; it begins with a
    // space because text() joins label and value without one.
    if (version.version.empty())
        return {QStringLiteral("Kartenversion:"), QString::fromUtf8(" Diese Karte enthält keine Versionsangaben.")};
    return {QStringLiteral("Kartenversion:"), toQ(version.version)};
}

PageLine errorLogLine(const ErrorLogEntry& e)
{
    return {QStringLiteral("letzte Kartenfehler:"),
            "CLA/INS:" + toQ(e.command) + " SW:" + toQ(e.statusWord) + " Pfad:" + toQ(e.path)};
}

// One of the card's amounts in the currency shown.
QString shownAmount(const CardSnapshot& card, double amount, bool displayDM)
{
    return toQ(amountText(amount, amountView(card.currency, displayDM)));
}

// What the archive of a card in no reader knows of it.
QList<PageLine> archivedCardLines(const CardSnapshot& card, bool displayDM)
{
    const ArchiveSummary& archive = card.archiveSummary;
    QList<PageLine> lines;
    lines.append({QString::fromUtf8("Börsenkartenkonto:"), toQ(card.purseAccount.accountNumber)});
    lines.append({QString::fromUtf8("Börsenkarten-BLZ:"), toQ(card.purseAccount.bankCode)});
    lines.append({"letztes Guthaben:", shownAmount(card, card.amounts.balance, displayDM) + " laut Archiv"});
    lines.append({QString::fromUtf8("Kartenwährung:"), QString::fromLatin1(currencyCode(card.currency))});
    lines.append({"Buchungen:", QString::number(archive.transactions)});
    // The first and last dates appear only when the archive holds transactions; with zero, the
    // timestamps are not shown.
    if (archive.transactions > 0) {
        lines.append({"erste Buchung:", toQ(dateText(archive.firstTimestamp))});
        lines.append({"letzte Buchung:", toQ(dateText(archive.lastTimestamp))});
    }
    // This line appears only when the count is above zero.
    if (archive.unreadableLines > 0)
        lines.append({"Archiv:", unreadableLinesText(archive.unreadableLines)});
    return lines;
}

}  // namespace

QString unreadableLinesText(size_t lines)
{
    // Only a count of one takes the singular wording; zero and larger counts take the plural, so 3
    // gives "3 Zeilen können nicht gelesen werden".
    return lines == 1 ? QStringLiteral("1 Zeile kann nicht gelesen werden")
                      : QStringLiteral("%1 Zeilen können nicht gelesen werden").arg(lines);
}

QList<PageLine> cardDataLines(const CardSnapshot& card, bool displayDM)
{
    // The cardDataRead check comes first, so an archive-only card also shows nothing until
    // cardDataRead is set.
    if (!card.cardDataRead)
        return {};
    if (card.fromArchiveOnly)
        return archivedCardLines(card, displayDM);
    const PurseAccount& purse = card.purseAccount;
    const CardIdentity& id = card.identity;
    const PinCounter& pin = card.pinCounter;
    const PurseAmounts& amounts = card.amounts;

    QList<PageLine> lines;
    lines.append({"Kartentyp:", toQ(purse.cardType)});
    lines.append({"Kartennummer:", toQ(id.cardNumber)});
    // The PIN counter line appears only when the card has the counter; remaining and total are
    // shown as the snapshot holds them.
    if (!pin.absent)
        lines.append({"Pineingaben:", "es verbleiben " + toQ(pin.remaining) + " von " + toQ(pin.total) + " Versuchen"});
    lines.append({"aktuelles Guthaben:", shownAmount(card, amounts.balance, displayDM)});
    lines.append({"maximales Guthaben:", shownAmount(card, amounts.maxBalance, displayDM)});
    lines.append({"Transaktionsbetrag:", shownAmount(card, amounts.maxTransaction, displayDM)});
    lines.append({QString::fromUtf8("Börsenkartenkonto:"), toQ(purse.accountNumber)});
    lines.append({QString::fromUtf8("Börsenkarten-BLZ:"), toQ(purse.bankCode)});
    lines.append({"Kurz BLZ:", toQ(id.shortBankCode)});
    lines.append({QString::fromUtf8("Karte gültig bis:"), toQ(id.validUntil)});
    lines.append({"Karte aktiviert am:", toQ(id.activatedOn)});
    lines.append({QString::fromUtf8("Länderkennung:"), toQ(id.countryCode)});
    lines.append({QString::fromUtf8("Währung:"), toQ(id.currency) + " / " + toQ(id.currencyQualifier)});
    return lines;
}

QList<PageLine> systemLines(const CardSnapshot& card)
{
    if (card.fromArchiveOnly)
        return {{QStringLiteral("Karte:"), QString::fromUtf8(" Die Karte steckt in keinem Lesegerät.")}};
    QList<PageLine> lines;
    if (card.versionRead)
        lines.append(versionLine(card.version));
    // The entries read, also those before a break; only a log read whole can
    // be called empty.
    bool any = false;
    // Invalid entries are skipped and do not set any, so a log holding only invalid entries counts
    // as empty once it was read whole.
    for (const ErrorLogEntry& e : card.errorLog) {
        if (!e.valid)
            continue;
        lines.append(errorLogLine(e));
        any = true;
    }
    // A log with no valid entry that was not read whole adds no error log line at all.
    if (card.errorLogRead && !any)
        lines.append({QStringLiteral("Fehlerprotokoll:"), QStringLiteral(" Die Fehlerprotokolldatei ist leer.")});
    return lines;
}

QStringList lineTexts(const QList<PageLine>& lines)
{
    QStringList texts;
    for (const PageLine& line : lines)
        texts << line.text();
    return texts;
}

QString balanceStatus(const CardSnapshot& card, bool displayDM)
{
    // The archive-only status names the card by its purse account number, in place of a balance.
    if (card.fromArchiveOnly)
        return "Archiv von Karte " + toQ(card.purseAccount.accountNumber) + " (nicht eingesteckt)";
    return "Guthaben: " + shownAmount(card, card.amounts.balance, displayDM);
}

}  // namespace zentavo::ui
