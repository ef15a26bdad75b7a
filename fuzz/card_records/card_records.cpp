// Card answers -> decoded records. A hostile card can answer anything: the
// input is a series of answers, each a length byte followed by that many
// bytes, handed out one per command. When they run out the reader reports the
// card gone. Nothing may crash, read out of bounds or loop; every text must
// stay within its capacity.

#include "geldkarte/CardDataError.h"
#include "geldkarte/GeldKarte.h"
#include "geldkarte/RecordDecoder.h"
#include "transactions/ShownText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using zentavo::Bytes;

class AnswerScript : public zentavo::CardTransmitter {
public:
    AnswerScript(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size)
    { }

    zentavo::PcscResult transmit(const uint8_t*, uint32_t, uint8_t* receive, uint32_t& receiveLength) override
    {
        if (pos_ >= size_)
            return 0x80100069;  // SCARD_W_REMOVED_CARD
        size_t n = data_[pos_++];
        n = std::min({n, size_ - pos_, size_t(receiveLength)});
        std::memcpy(receive, data_ + pos_, n);
        pos_ += n;
        receiveLength = uint32_t(n);
        return 0;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

size_t characters(const std::string& s)
{
    size_t n = 0;
    for (char c : s)
        n += (uint8_t(c) & 0xC0) != 0x80;
    return n;
}

void within(const std::string& text, size_t capacity)
{
    if (characters(text) > capacity)
        __builtin_trap();
}

void checkLog(const zentavo::LogEntry& e, size_t terminalCapacity)
{
    within(e.operation, 20);
    within(e.terminalId, terminalCapacity);
}

// An unreadable field is told in a text for the user.
template <typename T>
const T& checked(const T& value, const std::optional<zentavo::CardDataError>& error)
{
    if (error && error->text().empty())
        __builtin_trap();
    return value;
}

// The whole read of the reading cycle, on past a failure: each file is
// read by itself, whatever the one before left selected.
void readCard(zentavo::GeldKarte& card)
{
    auto take = [](auto file) {
        if (file.failure == zentavo::CardFailure::Unreadable && file.unreadable.empty())
            __builtin_trap();
        return file.value;
    };
    const auto version = take(card.readVersion());
    within(version.version, 16);
    for (const auto& e : take(card.readErrorLog())) {
        within(e.command, 4);
        within(e.statusWord, 4);
        within(e.path, 12);
    }
    const auto pin = take(card.readPinCounter());
    within(pin.total, 3);
    within(pin.remaining, 3);
    const auto id = take(card.readIdentity());
    within(id.shortBankCode, 6);
    within(id.cardNumber, 10);
    within(id.validUntil, 5);
    within(id.activatedOn, 8);
    within(id.countryCode, 4);
    within(id.currency, 3);
    within(id.currencyQualifier, 6);
    const auto account = take(card.readPurseAccount());
    within(account.cardType, 20);
    within(account.bankCode, 8);
    within(account.accountNumber, 10);
    const auto amounts = take(card.readAmounts());
    for (const double amount : {amounts.balance, amounts.maxBalance, amounts.maxTransaction})
        zentavo::amountText(amount, zentavo::AmountView{zentavo::Currency::DM, zentavo::Currency::EUR, ','});
    for (const auto& e : take(card.readLoadLog()))
        checkLog(e, 16);
    for (const auto& e : take(card.readDebitLog()))
        checkLog(e, 20);
}

// Every record decoder over one answer, as if any file had sent it.
void decodeAll(const Bytes& record)
{
    zentavo::decodePinCounter(record);
    zentavo::decodeVersion(record);
    zentavo::decodeErrorEntry(record);
    zentavo::decodeIdentity(record);
    zentavo::decodePurseAccount(record);
    const auto amounts = zentavo::decodeAmounts(record);
    checked(amounts.value, amounts.error);
    const auto load = zentavo::decodeLoadEntry(record, 1);
    checkLog(checked(load.value, load.error), 16);
    for (bool older : {false, true}) {
        const auto debit = zentavo::decodeDebitEntry(record, older, 1);
        checkLog(checked(debit.value, debit.error), 20);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnswerScript script(data, size);
    zentavo::GeldKarte card;
    card.device = &script;
    // Twice: the second card meets whatever selection the first one left.
    for (int i = 0; i < 2; ++i)
        if (card.open())
            readCard(card);

    decodeAll(Bytes(data, data + size));

    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        for (zentavo::Currency card : {zentavo::Currency::DM, zentavo::Currency::EUR})
            for (zentavo::Currency shown : {zentavo::Currency::DM, zentavo::Currency::EUR})
                if (zentavo::amountText(v, zentavo::AmountView{card, shown, ','}).empty())
                    __builtin_trap();
    }
    return 0;
}
