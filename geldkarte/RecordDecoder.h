#pragma once
// How the bytes of a GeldKarte record become typed data.
//
// Positions are 1-based byte positions in the record as the card returns it.
// Packed decimal means two decimal digits per byte, high nibble first. A card
// can send anything, so every decoder checks the record's length first: a
// field beyond its end reads "ungültig" (an amount or a date number 0), never
// past the end of the record.

#include "geldkarte/CardDataError.h"
#include "geldkarte/Records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zentavo {

using Bytes = std::vector<uint8_t>;

// What card data that cannot be decoded reads as.
inline const std::string kUnreadableField = "ungültig";

// Field decoders. Each gives "ungültig" when the record holds fewer than
// p + n - 1 bytes.
// The n bytes as a big-endian unsigned number in decimal ("0" for zero).
std::string numberField(const Bytes& record, int p, int n);
// The 2n digits; "ungültig" as soon as one nibble is above 9.
std::string bcdField(const Bytes& record, int p, int n);
// The 2n hexadecimal digits, upper case.
std::string hexField(const Bytes& record, int p, int n);
// The n bytes as characters of the card's single-byte code page (Windows-1252),
// in UTF-8.
std::string textField(const Bytes& record, int p, int n);

// The first `capacity` characters of a UTF-8 text; a cut never splits a character.
std::string cutToCapacity(const std::string& text, size_t capacity);

// Operation texts of the log codes; empty for a code the log does not know.
std::string loadOperation(uint8_t code);
std::string debitOperation(uint8_t code);

// Record decoders. The record is what READ RECORD returned; the result is
// valid as each file's rule says. The decoders that need a number from digits
// tell the first field whose digits are no number (a nibble above 9) in
// their result.
PinCounter decodePinCounter(const Bytes& record);
CardVersion decodeVersion(const Bytes& record);
ErrorLogEntry decodeErrorEntry(const Bytes& record);
CardIdentity decodeIdentity(const Bytes& record);
PurseAccount decodePurseAccount(const Bytes& record);
Decoded<PurseAmounts> decodeAmounts(const Bytes& record);
// recordNumber only names the entry in the error text. An entry with an
// operation code the log does not know comes back empty.
Decoded<LoadEntry> decodeLoadEntry(const Bytes& record, int recordNumber);
// olderApplication: the purse answered only to the older identifier, whose
// debit records are laid out differently.
Decoded<DebitEntry> decodeDebitEntry(const Bytes& record, bool olderApplication, int recordNumber);

}  // namespace zentavo
