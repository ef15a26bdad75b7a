#include "session/CardReading.h"

#include "geldkarte/Timestamp.h"

#include <cctype>

namespace zentavo {

namespace {

bool isEuro(const std::string& currency)
{
    std::string lower;
    for (const char c : currency)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "eur";
}

ReadEnd readEndOf(CardFailure failure)
{
    switch (failure) {
    case CardFailure::None:
        break;
    case CardFailure::NoAnswer:
        return ReadEnd::CardGone;
    case CardFailure::Refused:
        return ReadEnd::CardRefused;
    case CardFailure::Unreadable:
        return ReadEnd::DataUnreadable;
    }
    return ReadEnd::Complete;
}

// Takes the file into `into` when it was read whole; otherwise the read of
// the card ends here, and the snapshot says how.
template <typename T>
bool took(CardFile<T>&& file, T& into, CardSnapshot& snapshot)
{
    if (!file.ok()) {
        snapshot.end = readEndOf(file.failure);
        snapshot.unreadableData = std::move(file.unreadable);
        return false;
    }
    into = std::move(file.value);
    return true;
}

// Reads into snapshot as far as the card lets it, and sets how the read ended.
void readParts(GeldKarte& card, CardSnapshot& snapshot, const ReadingObserver& observer)
{
    auto step = [&](ReadStep s) {
        if (observer.stepStarted)
            observer.stepStarted(s);
    };
    auto part = [&] {
        if (observer.partRead)
            observer.partRead(snapshot);
    };

    if (!card.open()) {
        snapshot.end = card.exchangeFailed() ? ReadEnd::CardGone : ReadEnd::NoGeldKarte;
        return;
    }
    snapshot.isGeldKarte = true;

    // A card pulled out is not a card without version: every part is shown
    // only when the card gave it whole.
    step(ReadStep::SystemData);
    if (!took(card.readVersion(), snapshot.version, snapshot))
        return;
    snapshot.versionRead = true;
    part();
    // The system page shows each line of the error log as the card gives it,
    // and keeps those read before a break.
    CardFile<std::array<ErrorLogEntry, kErrorLogEntries>> errorLog =
        card.readErrorLog([&](int number, const ErrorLogEntry& entry) {
            snapshot.errorLog[size_t(number - 1)] = entry;
            if (entry.valid)
                part();
        });
    if (!took(std::move(errorLog), snapshot.errorLog, snapshot))
        return;
    snapshot.errorLogRead = true;
    part();

    // The page shows the account and the balance: records the card never
    // answered would read as an empty account and 0,00.
    step(ReadStep::CardData);
    PinCounter pinCounter;
    CardIdentity identity;
    PurseAccount purseAccount;
    PurseAmounts amounts;
    if (!took(card.readPinCounter(), pinCounter, snapshot))
        return;
    CardFile<CardIdentity> identityRead = card.readIdentity();
    step(ReadStep::PurseData);
    if (!took(std::move(identityRead), identity, snapshot) || !took(card.readPurseAccount(), purseAccount, snapshot) ||
        !took(card.readAmounts(), amounts, snapshot))
        return;
    snapshot.pinCounter = pinCounter;
    snapshot.identity = identity;
    snapshot.purseAccount = purseAccount;
    snapshot.currency = isEuro(identity.currency) ? Currency::EUR : Currency::DM;
    snapshot.amounts = amounts;
    snapshot.balanceAt = currentTimestamp();
    snapshot.cardDataRead = true;
    part();

    // Half a debit log would show the debits not read as deleted ones and
    // would rewrite the archive from a broken read.
    step(ReadStep::LoadLog);
    std::array<LoadEntry, kLoadLogEntries> loads;
    if (!took(card.readLoadLog(), loads, snapshot))
        return;
    step(ReadStep::DebitLog);
    std::array<DebitEntry, kDebitLogEntries> debits;
    if (!took(card.readDebitLog(), debits, snapshot))
        return;
    snapshot.loadLog = loads;
    snapshot.debitLog = debits;
    snapshot.logsRead = true;
    snapshot.end = ReadEnd::Complete;
}

}  // namespace

CardSnapshot readCardSnapshot(GeldKarte& card, const ReadingObserver& observer)
{
    CardSnapshot snapshot;
    readParts(card, snapshot, observer);
    return snapshot;
}

void mergeWithArchive(CardSnapshot& card, bool useArchive, const std::string& folder, const ArchiveFormat& format,
                      const std::atomic<bool>* cancelled)
{
    TransactionList merged;
    merged.setCurrency(card.currency);
    card.usedArchive = useArchive;
    card.archive = mergeCardTransactions(merged, card.loadLog, card.debitLog, useArchive, folder,
                                         archiveBaseName(card.purseAccount), format, cancelled);
    card.transactions = std::move(merged);
}

CountingTransmitter::CountingTransmitter(CardTransmitter& next, const std::atomic<bool>& cancelled,
                                         std::function<void(int)> onCommand)
    : next_(next)
    , cancelled_(cancelled)
    , onCommand_(std::move(onCommand))
{ }

PcscResult CountingTransmitter::transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive,
                                         uint32_t& receiveLength)
{
    if (cancelled_.load())
        return SCARD_E_CANCELLED;  // as pcsc-lite answers a cancelled call
    const PcscResult result = next_.transmit(send, sendLength, receive, receiveLength);
    ++commands_;
    if (onCommand_)
        onCommand_(commands_);
    return result;
}

}  // namespace zentavo
