#pragma once
// A card for unit tests, answered in-process by the simulator's card logic
// from a profile under tests/data/cards. Extra "answer" lines give single
// commands a different response (a status word, a short or empty answer);
// the transport faults a real reader cannot be made to produce on demand are
// switches here.

#include "geldkarte/CardTransmitter.h"

#include "SimCard.h"
#include "tests/testkit/testkit.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zentavo::test {

class ScriptedCard : public CardTransmitter {
public:
    // answers: lines such as "00B202E421 = 6A83", as in a profile.
    explicit ScriptedCard(const std::string& profile, const std::vector<std::string>& answers = {})
    {
        // A name under tests/data/cards, or the path of a profile a test wrote.
        const bool path = profile.find('/') != std::string::npos;
        std::string text = testkit::readFile(path ? profile : testkit::dataPath("cards/" + profile));
        if (text.empty())
            throw std::runtime_error("no card profile " + profile);
        for (const std::string& a : answers)
            text += "\nanswer " + a;
        card_ = std::make_unique<sim::SimCard>(sim::parseProfile(text));
    }

    PcscResult transmit(const uint8_t* send, uint32_t sendLength, uint8_t* receive, uint32_t& receiveLength) override
    {
        const sim::Bytes command(send, send + sendLength);
        log.push_back(sim::toHex(command));
        if (failWith != 0)
            return failWith;
        const sim::Bytes response = card_->process(command);
        if (response.size() > receiveLength)
            return 0x80100008;  // SCARD_E_INSUFFICIENT_BUFFER
        std::copy(response.begin(), response.end(), receive);
        receiveLength = claimLength != 0 ? claimLength : uint32_t(response.size());
        return 0;
    }

    std::vector<std::string> log;  // every command received, in hex
    PcscResult failWith = 0;       // the reader reports this code instead of an answer
    uint32_t claimLength = 0;      // a reader that reports more bytes than it delivered

private:
    std::unique_ptr<sim::SimCard> card_;
};

}  // namespace zentavo::test
