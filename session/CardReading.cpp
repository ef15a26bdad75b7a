#include "session/CardReading.h"

#include "geldkarte/CardDataError.h"

#include <cctype>

namespace zentavo {

namespace {

// False when the read must stop: the last exchange got no answer, or the
// card refused a read.
bool mayGoOn(const GeldKarte& card)
{
    return !card.exchangeFailed() && !card.unexpectedAnswer();
}

bool isEuro(const std::string& currency)
{
    std::string lower;
    for (const char c : currency)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "eur";
}

// Reads into snapshot as far as the card lets it; throws CardDataError.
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

    if (!card.open())
        return;
    snapshot.isGeldKarte = true;

    step(ReadStep::SystemData);
    snapshot.version = card.readVersion();
    if (!mayGoOn(card))
        return;  // a card pulled out is not a card without version
    snapshot.versionRead = true;
    const auto errorLog = card.readErrorLog();
    if (!mayGoOn(card))
        return;
    snapshot.errorLog = errorLog;
    snapshot.errorLogRead = true;
    part();

    step(ReadStep::CardData);
    const PinCounter pinCounter = card.readPinCounter();
    if (!mayGoOn(card))
        return;
    const CardIdentity identity = card.readIdentity();
    step(ReadStep::PurseData);
    if (!mayGoOn(card))
        return;
    // The page shows the account and the balance: records the card never
    // answered would read as an empty account and 0,00.
    const PurseAccount purseAccount = card.readPurseAccount();
    const PurseAmounts amounts = card.readAmounts();
    if (!mayGoOn(card))
        return;
    snapshot.pinCounter = pinCounter;
    snapshot.identity = identity;
    snapshot.purseAccount = purseAccount;
    snapshot.cardInDM = !isEuro(identity.currency);
    snapshot.amounts = amounts;
    snapshot.amounts.setCardDM(snapshot.cardInDM);
    snapshot.cardDataRead = true;
    part();

    step(ReadStep::LoadLog);
    const auto loads = card.readLoadLog();
    if (!mayGoOn(card))
        return;
    step(ReadStep::DebitLog);
    const auto debits = card.readDebitLog();
    // Half a debit log would show the debits not read as deleted ones and
    // would rewrite the archive from a broken read.
    if (!mayGoOn(card))
        return;
    snapshot.loadLog = loads;
    snapshot.debitLog = debits;
    snapshot.logsRead = true;
}

}  // namespace

CardSnapshot readCardSnapshot(GeldKarte& card, const ReadingObserver& observer)
{
    CardSnapshot snapshot;
    try {
        readParts(card, snapshot, observer);
    } catch (const CardDataError& e) {
        snapshot.unreadableData = e.what();
    }
    if (!snapshot.unreadableData.empty())
        snapshot.end = ReadEnd::DataUnreadable;
    else if (card.exchangeFailed())
        snapshot.end = ReadEnd::CardGone;
    else if (card.unexpectedAnswer())
        snapshot.end = ReadEnd::CardRefused;
    else if (!snapshot.isGeldKarte)
        snapshot.end = ReadEnd::NoGeldKarte;
    else
        snapshot.end = ReadEnd::Complete;
    return snapshot;
}

void mergeWithArchive(CardSnapshot& card, bool useArchive, const std::string& folder, char decimalSeparator,
                      const std::atomic<bool>* cancelled)
{
    TransactionList merged(decimalSeparator);
    merged.setStoredInDM(card.cardInDM);
    merged.setShowInDM(card.cardInDM);
    card.usedArchive = useArchive;
    card.archive = mergeCardTransactions(merged, card.loadLog, card.debitLog, useArchive, folder,
                                         archiveBaseName(card.purseAccount), cancelled);
    card.transactions = std::move(merged);
}

CountingTransmitter::CountingTransmitter(CardTransmitter& next, const std::atomic<bool>& cancelled,
                                         std::function<void(int)> onCommand)
    : next_(next)
    , cancelled_(cancelled)
    , onCommand_(std::move(onCommand))
{
}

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
