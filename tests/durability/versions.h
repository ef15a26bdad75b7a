#pragma once
// The contents that tests/durability's helper saves over and over, and that
// the test expects to find after each kill.

#include "system/SettingsFile.h"
#include "transactions/TransactionList.h"

#include <memory>
#include <string>

namespace durability {

// The card whose archive is saved: purse account and bank code.
inline const std::string kArchiveBase = "0012345678_76050101";

// Transaction number i (from 1): loads and debits a minute apart, each on a
// terminal of its own, so no two are the same transaction.
zentavo::Transaction numberedTransaction(int i);

// The archive file with transactions 1 to count, as the program writes it.
std::string archiveText(int count);

// The settings with the terminal names of one of two versions (0 or 1); the
// two differ in every name and in length.
void setSettingsVersion(zentavo::SettingsFile& settings, int version);
// Which version the settings hold, -1 when neither.
int settingsVersion(const zentavo::SettingsFile& settings);

}  // namespace durability
