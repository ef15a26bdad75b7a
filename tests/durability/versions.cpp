/*
 * Builds the contents the durability helper saves and the test checks: numbered transactions,
 * their archive text, and two settings versions. Transactions and settings share terminal ids from
 * terminal(i); settingsVersion tells the versions apart by terminal 1's name alone.
 */
#include "tests/durability/versions.h"

#include "geldkarte/Timestamp.h"

namespace durability {
namespace {

constexpr int kTerminals = 200;  // names enough to span several disk blocks

std::string terminal(int i)
{
    const std::string digits = std::to_string(i);
    // Pads the number to eight digits after the bank code, so 42 gives "7605010100000042"; a
    // longer number gets no padding.
    return "76050101" + std::string(8 - std::min<size_t>(8, digits.size()), '0') + digits;
}

std::string terminalName(int i, int version)
{
    if (version == 0)
        return "Kasse " + std::to_string(i);
    return "Automat am Hauptbahnhof, Ausgang Nord, Nummer " + std::to_string(i);
}

}  // namespace

zentavo::Transaction numberedTransaction(int i)
{
    // A minute apart from the first of January 2003 on, in whole seconds as
    // the archive keeps them.
    const double day = zentavo::dateValue(2003, 1, 1) + i / 1440;
    zentavo::Transaction r(day + zentavo::timeValue(i % 1440 / 60, i % 60, 0));
    // Every third transaction is a load, the rest debits.
    r.kind = i % 3 == 0 ? zentavo::TransactionKind::Load : zentavo::TransactionKind::Debit;
    r.operation = r.kind == zentavo::TransactionKind::Load ? "Laden" : "Abbuchen";
    r.amount = (i % 50) + 0.25;
    r.balance = (i % 200) + 0.5;
    (r.kind == zentavo::TransactionKind::Load ? r.loadTerminalId : r.debitTerminalId) = terminal(i);
    r.sortKey = zentavo::timestampKey(r.timestamp);
    return r;
}

std::string archiveText(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += numberedTransaction(i).formatArchiveLine({','}) + "\r\n";
    return text;
}

void setSettingsVersion(zentavo::SettingsFile& settings, int version)
{
    settings.writeString("FORM", "dm", version == 0 ? "1" : "0");
    for (int i = 1; i <= kTerminals; ++i)
        settings.writeStringVerbatim("Names", terminal(i), terminalName(i, version));
}

int settingsVersion(const zentavo::SettingsFile& settings)
{
    // A missing name reads as "", which matches neither version and gives -1.
    for (int version : {0, 1})
        if (settings.readString("Names", terminal(1), "") == terminalName(1, version))
            return version;
    return -1;
}

}  // namespace durability
