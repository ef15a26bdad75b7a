#pragma once
// GeldKarte: the program's only view of the purse application on a GeldKarte.
//
// The lower half builds ISO 7816-4 commands, exchanges them through device and
// keeps track of what the card has selected, so no selection is sent twice;
// its answers are booleans, the status word and exchangeFailed. The upper
// half reads a card file, decodes it and returns it with what stopped the
// read, if anything; it keeps nothing of the file (the snapshot does).
//
// It only reads: every command is a SELECT or a READ RECORD with class 00. No
// PIN is presented, nothing is written. Nothing throws.

#include "geldkarte/CardTransmitter.h"
#include "geldkarte/RecordDecoder.h"
#include "geldkarte/Records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zentavo {

// The file a READ RECORD addresses: the current file, a short file identifier
// of the selected application, or a file identifier, which is selected first.
// File identifiers and short identifiers overlap (0004 and 04), so the caller
// says which one it means.
class RecordFile {
public:
    static RecordFile current() { return RecordFile(Kind::ShortId, 0); }
    static RecordFile byShortId(uint8_t sfi) { return RecordFile(Kind::ShortId, sfi); }
    static RecordFile byFileId(uint16_t fid) { return RecordFile(Kind::FileId, fid); }

    bool isFileId() const { return kind_ == Kind::FileId; }
    uint16_t value() const { return value_; }

private:
    enum class Kind {
        ShortId,
        FileId
    };
    RecordFile(Kind kind, uint16_t value)
        : kind_(kind)
        , value_(value)
    { }
    Kind kind_;
    uint16_t value_;
};

// What stopped a read of a card file.
enum class CardFailure {
    None,
    NoAnswer,    // an exchange got no answer: the card was pulled out, the reader went away
    Refused,     // the card answered a read with an error or a warning
    Unreadable,  // digits that are no number where the program needs one
};

// A card file as read. A file the card does not have, or cannot select, is
// no failure: its value stays empty (a log ends at the first record the card
// does not give). On a failure a log holds the records read before it; any
// other value holds nothing to rely on.
template <typename T>
struct [[nodiscard]] CardFile {
    T value{};
    CardFailure failure = CardFailure::None;
    std::string unreadable;  // Unreadable: which digits, in German, for the user

    bool ok() const { return failure == CardFailure::None; }
};

class GeldKarte {
public:
    // Application identifiers of the purse (ISO 7816-5 national registration D2 76).
    static const Bytes kPurseAidNewer;  // D2 76 00 00 25 45 50 02 00
    static const Bytes kPurseAidOlder;  // D2 76 00 00 25 45 50 01 00
    // currentDfName when the card's selection is not known.
    static const Bytes kSelectionLost;  // "........"

    GeldKarte() = default;
    GeldKarte(const GeldKarte&) = delete;
    GeldKarte& operator=(const GeldKarte&) = delete;

    // Where commands go; not owned. nullptr: no card is being read, and no
    // command is sent.
    CardTransmitter* device = nullptr;

    // --- Command layer ---------------------------------------------------

    // One exchange. lengthMode > 0: it is Le, sent as the fifth byte (then the
    // data, if any); lengthMode <= 0: the data with Lc in front, or the bare
    // header when there is none. Gives the response data without SW1 SW2 (empty
    // when the exchange failed) and sets lastStatusWord and exchangeFailed.
    Bytes sendCommand(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, int lengthMode, const Bytes& data = {});
    // Each true on status 9000, or at once without sending when the card is
    // believed to have that file selected already. A refused selection is
    // forgotten: currentDfName becomes kSelectionLost, currentFileId 0.
    bool selectMasterFile();
    bool selectByName(const Bytes& dfName);
    // The newer purse application first, then the older one; sets purseVersion2.
    bool selectPurse();
    // Sets fileNotFound when the card answers 6A82.
    bool selectFile(uint16_t fileId);
    // recordBuffer becomes the response data, whatever the status word. True
    // only for a non-empty record with status 9000. A file identifier that
    // cannot be selected, or a short identifier above 31, gives false without
    // sending anything and leaves recordBuffer alone.
    bool readRecord(RecordFile file, uint8_t recordNumber, uint8_t le);
    // Start of work with a newly inserted card: forgets what the card before
    // refused, selects the master file and then the purse. False for a card
    // without the purse application (or without a master file), and when the
    // card gave no answer (exchangeFailed).
    bool open();

    // Name of the dedicated file the card is believed to have selected: empty
    // for the master file, kSelectionLost when not known, else the name.
    const Bytes& currentDfName() const { return currentDfName_; }
    // Elementary file selected by identifier; 0 = none.
    uint16_t currentFileId() const { return currentFileId_; }
    // SW1 SW2 of the last exchange; FFFF until a response of at least two bytes arrives.
    uint16_t lastStatusWord() const { return lastStatusWord_; }
    // The purse answered to the newer application identifier.
    bool purseVersion2() const { return purseVersion2_; }
    // Response data of the last READ RECORD, at most 254 bytes.
    const Bytes& recordBuffer() const { return recordBuffer_; }
    // The last SELECT by identifier was answered 6A82.
    bool fileNotFound() const { return fileNotFound_; }
    // The last exchange got no response from the reader.
    bool exchangeFailed() const { return exchangeFailed_; }
    // Since open(), a READ RECORD was answered with a status that is neither
    // success nor "file not found" (6A82) or "record not found" (6A83): a
    // technical error or a warning, after which nothing the card said can be
    // taken as complete. The reading cycle stops as for a card pulled out.
    bool unexpectedAnswer() const { return unexpectedAnswer_; }

    // --- Card files ------------------------------------------------------
    // Each selects what it needs and reads its records, a log up to the first
    // record the card does not give.

    CardFile<PinCounter> readPinCounter();
    CardFile<CardVersion> readVersion();
    // entryRead is told of each entry as the card gives it: number from 1.
    CardFile<std::array<ErrorLogEntry, kErrorLogEntries>>
    readErrorLog(const std::function<void(int number, const ErrorLogEntry&)>& entryRead = {});
    CardFile<CardIdentity> readIdentity();
    CardFile<PurseAccount> readPurseAccount();
    CardFile<PurseAmounts> readAmounts();
    CardFile<std::array<LoadEntry, kLoadLogEntries>> readLoadLog();
    CardFile<std::array<DebitEntry, kDebitLogEntries>> readDebitLog();

private:
    Bytes currentDfName_;
    uint16_t currentFileId_ = 0;
    uint16_t lastStatusWord_ = 0xFFFF;
    bool purseVersion2_ = false;
    Bytes recordBuffer_;
    bool fileNotFound_ = false;
    bool exchangeFailed_ = false;
    bool unexpectedAnswer_ = false;
};

}  // namespace zentavo
