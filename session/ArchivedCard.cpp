/*
 * Builds a CardSnapshot for a card known only from its archive, and stores or reads the currency
 * remembered for each card in the settings.
 */
#include "session/ArchivedCard.h"

#include "transactions/ArchiveFolder.h"

#include <cctype>

namespace zentavo {

// The snapshot is marked finished, complete and from the archive. The list gets the currency
// before readArchive fills it. The purse account and the balance come from the summary readArchive
// returns.
CardSnapshot archivedCardSnapshot(const std::string& folder, const std::string& baseName, Currency currency,
                                  const ArchiveFormat& format)
{
    CardSnapshot card;
    card.finished = true;
    card.end = ReadEnd::Complete;
    card.isGeldKarte = true;
    card.fromArchiveOnly = true;
    card.currency = currency;

    TransactionList list;
    list.setCurrency(currency);
    card.archiveSummary = readArchive(folder, baseName, format, list);
    const ArchiveSummary& summary = card.archiveSummary;
    card.archive.path = summary.path;
    card.archive.read = summary.read;
    card.usedArchive = true;
    card.transactions = std::move(list);

    card.cardDataRead = true;
    card.purseAccount.valid = true;
    card.purseAccount.accountNumber = summary.accountNumber;
    card.purseAccount.bankCode = summary.bankCode;
    card.amounts.balance = summary.lastBalance;
    card.balanceAt = summary.lastTimestamp;
    return card;
}

// Matching ignores case, so "eur" and "Dm" count. A missing entry or any other text gives nullopt.
std::optional<Currency> rememberedCardCurrency(const SettingsFile& settings, const std::string& baseName)
{
    std::string value = settings.readString(kCardCurrencySection, baseName, "");
    for (char& c : value)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (value == "DM")
        return Currency::DM;
    if (value == "EUR")
        return Currency::EUR;
    return std::nullopt;
}

// A currency not yet stored compares unequal and is written. True means the settings were changed.
bool rememberCardCurrency(SettingsFile& settings, const std::string& baseName, Currency currency)
{
    if (rememberedCardCurrency(settings, baseName) == currency)
        return false;
    settings.writeStringVerbatim(kCardCurrencySection, baseName, currencyCode(currency));
    return true;
}

}  // namespace zentavo
