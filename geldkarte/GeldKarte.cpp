#include "geldkarte/GeldKarte.h"

#include <algorithm>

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

GeldKarte::GeldKarte(bool showDM, bool cardDM, char decimalSeparator)
    : amounts_(showDM, cardDM, decimalSeparator)
{
}

// --- Command layer ---------------------------------------------------------

Bytes GeldKarte::sendCommand(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2, int lengthMode,
                              const Bytes& data)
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
    try {
        if (device->transmit(command.data(), uint32_t(command.size()), response, length) != 0)
            return {};
    } catch (...) {
        return {};  // a reader that throws is a reader that gave no answer
    }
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
    forgetCard();
    if (!selectMasterFile())
        return false;  // no master file
    return selectPurse();  // no GeldKarte
}

void GeldKarte::forgetCard()
{
    read_ = {};
    unexpectedAnswer_ = false;
    pinCounter_ = {};
    identity_ = {};
    errorLog_ = {};
    version_ = {};
    purseAccount_ = {};
    loadLog_ = {};
    debitLog_ = {};
    // The amounts too: a card whose amounts are never read must not show the last card's.
    amounts_.balance = amounts_.maxBalance = amounts_.maxTransaction = 0;
}

// --- Card files --------------------------------------------------------------

bool GeldKarte::readMasterFileRecord(uint16_t fileId, uint8_t recordNumber, uint8_t le)
{
    return selectMasterFile() && readRecord(RecordFile::byFileId(fileId), recordNumber, le);
}

PinCounter GeldKarte::readPinCounter()
{
    if (read_.pinCounter)
        return pinCounter_;
    read_.pinCounter = true;
    bool absent = false;
    if (selectMasterFile()) {
        if (readRecord(RecordFile::byFileId(kEfPinCounter), 1, kLePinCounter))
            pinCounter_ = decodePinCounter(recordBuffer_);
        // Cards without a PIN answer 6A82 to the file's SELECT.
        absent = fileNotFound_;
    }
    pinCounter_.absent = absent;
    return pinCounter_;
}

CardVersion GeldKarte::readVersion()
{
    if (read_.version)
        return version_;
    read_.version = true;
    if (readMasterFileRecord(kEfVersion, 1, kLeVersion))
        version_ = decodeVersion(recordBuffer_);
    return version_;
}

std::array<ErrorLogEntry, kErrorLogEntries> GeldKarte::readErrorLog()
{
    if (read_.errorLog)
        return errorLog_;
    read_.errorLog = true;
    if (!selectMasterFile())
        return errorLog_;
    for (int n = 1; n <= kErrorLogEntries; ++n) {
        if (!readRecord(RecordFile::byFileId(kEfErrorLog), uint8_t(n), kLeErrorEntry))
            break;
        errorLog_[size_t(n - 1)] = decodeErrorEntry(recordBuffer_);
    }
    return errorLog_;
}

CardIdentity GeldKarte::readIdentity()
{
    if (read_.identity)
        return identity_;
    read_.identity = true;
    if (!selectPurse())
        return identity_;
    // The older application's identity record is two bytes shorter.
    if (readRecord(RecordFile::byShortId(kSfiIdentity), 1, purseVersion2_ ? kLeIdentityNewer : kLeIdentityOlder))
        identity_ = decodeIdentity(recordBuffer_);
    return identity_;
}

PurseAmounts& GeldKarte::readAmounts()
{
    if (read_.amounts)
        return amounts_;
    read_.amounts = true;
    amounts_.balance = amounts_.maxBalance = amounts_.maxTransaction = 0;
    if (!selectPurse())
        return amounts_;
    if (readRecord(RecordFile::byShortId(kSfiAmounts), 1, purseVersion2_ ? kLeAmountsNewer : kLeAmountsOlder)) {
        const AmountRecord a = decodeAmounts(recordBuffer_);
        amounts_.balance = a.balance;
        amounts_.maxBalance = a.maxBalance;
        amounts_.maxTransaction = a.maxTransaction;
    }
    return amounts_;
}

PurseAccount GeldKarte::readPurseAccount()
{
    if (read_.purseAccount)
        return purseAccount_;
    read_.purseAccount = true;
    if (selectPurse() && readRecord(RecordFile::byShortId(kSfiPurseAccount), 1, kLePurseAccount))
        purseAccount_ = decodePurseAccount(recordBuffer_);
    return purseAccount_;
}

std::array<LoadEntry, kLoadLogEntries> GeldKarte::readLoadLog()
{
    if (read_.loadLog)
        return loadLog_;
    read_.loadLog = true;
    if (!selectPurse())
        return loadLog_;
    for (int n = 1; n <= kLoadLogEntries; ++n) {
        if (!readRecord(RecordFile::byShortId(kSfiLoadLog), uint8_t(n), kLeLoadEntry))
            break;
        loadLog_[size_t(n - 1)] = decodeLoadEntry(recordBuffer_, n);
    }
    return loadLog_;
}

std::array<DebitEntry, kDebitLogEntries> GeldKarte::readDebitLog()
{
    if (read_.debitLog)
        return debitLog_;
    read_.debitLog = true;
    if (!selectPurse())
        return debitLog_;
    for (int n = 1; n <= kDebitLogEntries; ++n) {
        if (!readRecord(RecordFile::byShortId(kSfiDebitLog), uint8_t(n), kLeDebitEntry))
            break;
        debitLog_[size_t(n - 1)] = decodeDebitEntry(recordBuffer_, !purseVersion2_, n);
    }
    return debitLog_;
}

}  // namespace zentavo
