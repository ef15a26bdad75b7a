/*
 * Narrows a set of readers to the one whose name matches. place() finds it anew on each call, so
 * it follows that reader wherever it sits among all. Every reader number passed in is ignored, so
 * to the cycle the chosen reader is always number 0.
 */
#include "session/ChosenReader.h"

namespace zentavo {

ChosenReader::ChosenReader(std::unique_ptr<CardReaders> all, std::string name)
    : all_(std::move(all))
    , name_(std::move(name))
{ }

int ChosenReader::place() const
{
    for (int i = 0; i < all_->count(); ++i)
        if (all_->name(i) == name_)
            return i;
    return -1;
}

int ChosenReader::count() const
{
    // Zero until a reader of that name is plugged in and appended by serviceAnswers; the next
    // count then finds it.
    return place() < 0 ? 0 : 1;
}

std::string ChosenReader::name(int) const
{
    return name_;
}

CardState ChosenReader::cardState(int)
{
    const int at = place();
    return at < 0 ? CardState::Undetermined : all_->cardState(at);
}

bool ChosenReader::serviceAnswers()
{
    return all_->serviceAnswers();
}

bool ChosenReader::reconnect()
{
    return all_->reconnect();
}

CardTransmitter* ChosenReader::connectCard(int)
{
    const int at = place();
    return at < 0 ? nullptr : all_->connectCard(at);
}

void ChosenReader::releaseCard(int)
{
    if (const int at = place(); at >= 0)
        all_->releaseCard(at);
}

void ChosenReader::watchCards(const Post& post, std::function<void()> wake)
{
    all_->watchCards(post, std::move(wake));
}

}  // namespace zentavo
