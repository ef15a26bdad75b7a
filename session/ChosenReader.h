#pragma once
// One reader of many, chosen by its name: the reading cycle sees it alone,
// as if it were the only reader there is (the command line's --reader).

#include "session/CardReaders.h"

#include <memory>
#include <string>

namespace zentavo {

class ChosenReader : public CardReaders {
public:
    // all: the readers to choose from; name: the reader's whole name.
    ChosenReader(std::unique_ptr<CardReaders> all, std::string name);

    // One while a reader of that name is there, none before.
    int count() const override;
    std::string name(int reader) const override;
    CardState cardState(int reader) override;
    bool serviceAnswers() override;
    bool reconnect() override;
    CardTransmitter* connectCard(int reader) override;
    void releaseCard(int reader) override;
    void watchCards(const Post& post, std::function<void()> wake) override;

private:
    // The chosen reader's place among all, or -1.
    int place() const;

    std::unique_ptr<CardReaders> all_;
    std::string name_;
};

}  // namespace zentavo
