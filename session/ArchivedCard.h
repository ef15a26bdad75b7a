#pragma once
// A card's history without the card: a snapshot made from its archive alone,
// and the card's currency, which the archive lines do not carry, remembered
// in zvm.ini from the card's last complete read.

#include "session/CardSnapshot.h"
#include "system/SettingsFile.h"

#include <optional>
#include <string>

namespace zentavo {

// The card shown from folder/baseName.txt, its amounts in currency: the
// transactions with the gaps marked, the account and bank code from the
// archive's name, the balance after the newest transaction. Sends nothing to
// a card and writes nothing. An archive that cannot be read gives a snapshot
// whose archive.read says why, with no transactions.
CardSnapshot archivedCardSnapshot(const std::string& folder, const std::string& baseName, Currency currency,
                                  const ArchiveFormat& format);

// zvm.ini's section of the cards' currencies: "<archive base name>=DM" or "=EUR".
inline constexpr const char* kCardCurrencySection = "Kartenwaehrung";

// The currency a card's archive was last read in; none when it was never recorded.
std::optional<Currency> rememberedCardCurrency(const SettingsFile& settings, const std::string& baseName);
// Records it; true when that changed the settings (they need saving then).
bool rememberCardCurrency(SettingsFile& settings, const std::string& baseName, Currency currency);

}  // namespace zentavo
