#include "geldkarte/GeldKarte.h"

#include <algorithm>
#include <optional>

namespace zentavo {
namespace {

constexpr uint8_t kClaIso = 0x00;         // ISO 7816-4 interindustry class, no secure messaging
constexpr uint8_t kInsSelect = 0xA4;      // ISO 7816-4 SELECT
constexpr uint8_t kInsReadRecord = 0xB2;  // ISO 7816-4 READ RECORD
constexpr uint8_t kSelectMf = 0x00;       // SELECT P1: the master file
constexpr uint8_t kSelectEf = 0x02;       // SELECT P1: elementary file under the current DF
constexpr uint8_t kSelectByName = 0x04;   // SELECT P1: dedicated file by name
constexpr uint8_t kSelectNoFci = 0x0C;    // SELECT P2: first occurrence, no response data
constexpr uint8_t kRecordInP1 = 0x04;     // READ RECORD P2 bits 3..1: record number in P1

constexpr int kBareCommand = -1;  // sendCommand length mode: Lc and data, or the header alone

constexpr uint16_t kSwOk = 0x9000;
constexpr uint16_t kSwFileNotFound = 0x6A82;
constexpr uint16_t kSwRecordNotFound = 0x6A83;
constexpr uint16_t kSwNone = 0xFFFF;

constexpr size_t kResponseArea = 256;
constexpr size_t kMaxDfName = 16;
constexpr uint8_t kMaxShortId = 31;  // five bits of P2

// Files under the master file.
constexpr uint16_t kEfErrorLog = 0x0004;
constexpr uint16_t kEfPinCounter = 0x0016;
constexpr uint16_t kEfVersion = 0x0017;

// Short identifiers of the purse files and their record lengths.
constexpr uint8_t kSfiIdentity = 0x17;
constexpr uint8_t kSfiAmounts = 0x18;
constexpr uint8_t kSfiPurseAccount = 0x19;
constexpr uint8_t kSfiLoadLog = 0x1C;
constexpr uint8_t kSfiDebitLog = 0x1D;

constexpr uint8_t kLeVersion = 8;
constexpr uint8_t kLeErrorEntry = 10;
constexpr uint8_t kLePinCounter = 2;
constexpr uint8_t kLeIdentityNewer = 24;
constexpr uint8_t kLeIdentityOlder = 22;
constexpr uint8_t kLeAmountsNewer = 12;
constexpr uint8_t kLeAmountsOlder = 9;
constexpr uint8_t kLePurseAccount = 27;
constexpr uint8_t kLeLoadEntry = 33;
constexpr uint8_t kLeDebitEntry = 37;

}  // namespace

const Bytes GeldKarte::kPurseAidNewer = {0xD2, 0x76, 0x00, 0x00, 0x25, 0x45, 0x50, 0x02, 0x00};
const Bytes GeldKarte::kPurseAidOlder = {0xD2, 0x76, 0x00, 0x00, 0x25, 0x45, 0x50, 0x01, 0x00};
const Bytes GeldKarte::kSelectionLost = Bytes(8, '.');

// --- Command layer ---------------------------------------------------------

Bytes GeldKarte::sendCommand(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, int lengthMode, const Bytes& data)
{
    exchangeFailed_ = true;
    lastStatusWord_ = kSwNone;

    Bytes command = {cla, ins, p1, p2};
    if (lengthMode > 0) {
        command.push_back(uint8_t(lengthMode));
        command.insert(command.end(), data.begin(), data.end());
    } else if (!data.empty()) {
        const size_t lc = std::min<size_t>(data.size(), 255);  // short APDUs only
        command.push_back(uint8_t(lc));
        command.insert(command.end(), data.begin(), data.begin() + lc);
    }
    if (!device)
        return {};

    uint8_t response[kResponseArea] = {};
    uint32_t length = kResponseArea;
    if (device->transmit(command.data(), uint32_t(command.size()), response, length) != 0)
        return {};
    if (length > kResponseArea)
        return {};  // a length beyond our area is no answer we could have received

    // Every answer of a card ends in SW1 SW2. Fewer bytes are no answer: a
    // reader whose card has just been pulled out may hand back an empty
    // response, and taken as the card's word it would end a log early and
    // pass a broken read off as a complete one.
    if (length < 2)
        return {};
    lastStatusWord_ = uint16_t(response[length - 2] << 8 | response[length - 1]);
    Bytes result(response, response + (length - 2));
    exchangeFailed_ = false;
    return result;
}

bool GeldKarte::selectMasterFile()
{
    if (currentDfName_.empty())
        return true;
    sendCommand(kClaIso, kInsSelect, kSelectMf, kSelectNoFci, kBareCommand);
    currentFileId_ = 0;
    if (lastStatusWord_ != kSwOk) {
        currentDfName_ = kSelectionLost;
        return false;
    }
    currentDfName_.clear();
    return true;
}

bool GeldKarte::selectByName(const Bytes& dfName)
{
    if (currentDfName_ == dfName)
        return true;
    sendCommand(kClaIso, kInsSelect, kSelectByName, kSelectNoFci, kBareCommand, dfName);
    currentFileId_ = 0;
    if (lastStatusWord_ != kSwOk) {
        currentDfName_ = kSelectionLost;
        return false;
    }
    currentDfName_.assign(dfName.begin(), dfName.begin() + std::min(dfName.size(), kMaxDfName));
    return true;
}

bool GeldKarte::selectPurse()
{
    purseVersion2_ = true;
    if (selectByName(kPurseAidNewer))
        return true;
    // A card with only the older application leaves the selection unknown
    // here, so every later selectPurse tries both names again.
    purseVersion2_ = false;
    return selectByName(kPurseAidOlder);
}

bool GeldKarte::selectFile(uint16_t fileId)
{
    fileNotFound_ = false;
    if (currentFileId_ == fileId)
        return true;
    sendCommand(kClaIso, kInsSelect, kSelectEf, kSelectNoFci, kBareCommand,
                {uint8_t(fileId >> 8), uint8_t(fileId & 0xFF)});
    if (lastStatusWord_ != kSwOk) {
        currentFileId_ = 0;
        fileNotFound_ = lastStatusWord_ == kSwFileNotFound;
        return false;
    }
    currentFileId_ = fileId;
    return true;
}

bool GeldKarte::readRecord(RecordFile file, uint8_t recordNumber, uint8_t le)
{
    if (file.isFileId() && !selectFile(file.value()))
        return false;
    if (!file.isFileId() && file.value() > kMaxShortId)
        return false;
    // A selected file is read as the current one; a short identifier sits in bits 8 to 4.
    const uint8_t p2 = file.isFileId() ? kRecordInP1 : uint8_t(file.value() << 3 | kRecordInP1);
    recordBuffer_ = sendCommand(kClaIso, kInsReadRecord, recordNumber, p2, le);
    // A log ends where the card has no more records; a warning or a
    // technical error (6281, 6F00) says nothing of the kind.
    if (!exchangeFailed_ && lastStatusWord_ != kSwOk && lastStatusWord_ != kSwFileNotFound &&
        lastStatusWord_ != kSwRecordNotFound)
        unexpectedAnswer_ = true;
    return !recordBuffer_.empty() && lastStatusWord_ == kSwOk;
}

bool GeldKarte::open()
{
    unexpectedAnswer_ = false;
    if (!selectMasterFile())
        return false;      // no master file
    return selectPurse();  // no GeldKarte
}

// --- Card files --------------------------------------------------------------

namespace {

// Where a card file lives and how its records are read: under the master
// file by its file identifier, or in the purse by its short identifier.
struct FileRecords {
    bool inPurse;
    uint16_t id;
    int records;          // how many the file holds at most
    uint8_t le, leOlder;  // record length; leOlder in the older purse application
};

constexpr FileRecords kVersionFile{false, kEfVersion, 1, kLeVersion, kLeVersion};
constexpr FileRecords kErrorLogFile{false, kEfErrorLog, kErrorLogEntries, kLeErrorEntry, kLeErrorEntry};
constexpr FileRecords kPinCounterFile{false, kEfPinCounter, 1, kLePinCounter, kLePinCounter};
constexpr FileRecords kIdentityFile{true, kSfiIdentity, 1, kLeIdentityNewer, kLeIdentityOlder};
constexpr FileRecords kPurseAccountFile{true, kSfiPurseAccount, 1, kLePurseAccount, kLePurseAccount};
constexpr FileRecords kAmountsFile{true, kSfiAmounts, 1, kLeAmountsNewer, kLeAmountsOlder};
constexpr FileRecords kLoadLogFile{true, kSfiLoadLog, kLoadLogEntries, kLeLoadEntry, kLeLoadEntry};
constexpr FileRecords kDebitLogFile{true, kSfiDebitLog, kDebitLogEntries, kLeDebitEntry, kLeDebitEntry};

// Selects the file's folder and reads its records in turn, each handed to
// take(value, record, number), until the card gives no more or take tells of
// digits that are no number. fileMissing: the file's SELECT was answered 6A82.
template <typename T, typename Take>
CardFile<T> readFile(GeldKarte& card, const FileRecords& file, Take take, bool* fileMissing = nullptr)
{
    CardFile<T> result;
    if (file.inPurse ? card.selectPurse() : card.selectMasterFile()) {
        const RecordFile records =
            file.inPurse ? RecordFile::byShortId(uint8_t(file.id)) : RecordFile::byFileId(file.id);
        const uint8_t le = card.purseVersion2() ? file.le : file.leOlder;
        for (int n = 1; n <= file.records; ++n) {
            if (!card.readRecord(records, uint8_t(n), le))
                break;
            if (std::optional<CardDataError> error = take(result.value, card.recordBuffer(), n)) {
                result.failure = CardFailure::Unreadable;
                result.unreadable = error->text();
                return result;
            }
        }
        if (fileMissing)
            *fileMissing = card.fileNotFound();
    }
    if (card.exchangeFailed())
        result.failure = CardFailure::NoAnswer;
    else if (card.unexpectedAnswer())
        result.failure = CardFailure::Refused;
    return result;
}

// A file of one record that cannot hold digits that are no number.
template <typename T, typename Decode>
CardFile<T> readRecordFile(GeldKarte& card, const FileRecords& file, Decode decode, bool* fileMissing = nullptr)
{
    return readFile<T>(
        card, file,
        [&](T& value, const Bytes& record, int) -> std::optional<CardDataError> {
            value = decode(record);
            return std::nullopt;
        },
        fileMissing);
}

// A log: record n into slot n - 1, as far as its digits are numbers.
template <typename Entry, size_t N, typename Decode>
CardFile<std::array<Entry, N>> readLog(GeldKarte& card, const FileRecords& file, Decode decode)
{
    return readFile<std::array<Entry, N>>(
        card, file, [&](std::array<Entry, N>& log, const Bytes& record, int n) -> std::optional<CardDataError> {
            Decoded<Entry> entry = decode(record, n);
            if (entry.ok())
                log[size_t(n - 1)] = std::move(entry.value);
            return std::move(entry.error);
        });
}

}  // namespace

CardFile<PinCounter> GeldKarte::readPinCounter()
{
    // Cards without a PIN answer 6A82 to the file's SELECT.
    bool absent = false;
    CardFile<PinCounter> pin = readRecordFile<PinCounter>(*this, kPinCounterFile, decodePinCounter, &absent);
    pin.value.absent = absent;
    return pin;
}

CardFile<CardVersion> GeldKarte::readVersion()
{
    return readRecordFile<CardVersion>(*this, kVersionFile, decodeVersion);
}

CardFile<std::array<ErrorLogEntry, kErrorLogEntries>>
GeldKarte::readErrorLog(const std::function<void(int number, const ErrorLogEntry&)>& entryRead)
{
    return readLog<ErrorLogEntry, kErrorLogEntries>(*this, kErrorLogFile, [&](const Bytes& record, int number) {
        ErrorLogEntry entry = decodeErrorEntry(record);
        if (entryRead)
            entryRead(number, entry);
        return Decoded<ErrorLogEntry>{entry, std::nullopt};
    });
}

CardFile<CardIdentity> GeldKarte::readIdentity()
{
    // The older application's identity record is two bytes shorter.
    return readRecordFile<CardIdentity>(*this, kIdentityFile, decodeIdentity);
}

CardFile<PurseAccount> GeldKarte::readPurseAccount()
{
    return readRecordFile<PurseAccount>(*this, kPurseAccountFile, decodePurseAccount);
}

CardFile<PurseAmounts> GeldKarte::readAmounts()
{
    return readFile<PurseAmounts>(*this, kAmountsFile,
                                  [](PurseAmounts& amounts, const Bytes& record, int) -> std::optional<CardDataError> {
                                      Decoded<PurseAmounts> read = decodeAmounts(record);
                                      if (read.ok())
                                          amounts = read.value;
                                      return std::move(read.error);
                                  });
}

CardFile<std::array<LoadEntry, kLoadLogEntries>> GeldKarte::readLoadLog()
{
    return readLog<LoadEntry, kLoadLogEntries>(*this, kLoadLogFile, decodeLoadEntry);
}

CardFile<std::array<DebitEntry, kDebitLogEntries>> GeldKarte::readDebitLog()
{
    const bool older = !purseVersion2_;
    return readLog<DebitEntry, kDebitLogEntries>(
        *this, kDebitLogFile, [older](const Bytes& record, int n) { return decodeDebitEntry(record, older, n); });
}

}  // namespace zentavo
