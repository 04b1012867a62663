// The SMS texts a GSM modem is given: UTF-8 cut without splitting a character, the
// SMS-SUBMIT PDU of a number and a text in the GSM 7-bit default alphabet, and what
// keeps message values from acting as AT commands.
#pragma once

#include <cstddef>
#include <string>

// At most size - 1 bytes of the source into the destination (always
// terminated), cut before a character whose bytes would not all fit.
void TruncateUtf8(const char *source, char *destination, size_t size);

// The text as GSM 7-bit septets: the default alphabet and its escape table,
// "?" for a character in neither; at most maxSeptets, an escape pair never
// split.
std::string Gsm7Septets(const char *utf8, size_t maxSeptets);

// The PDU in hexadecimal text for the number ("+" or "00" for international
// form) and the text; false, with "Phone number \"%hs\" is too long" at debug
// level 5, for more than 20 digits.
bool EncodeSmsPdu(const char *number, const char *text, std::string *pdu);

// A recipient is a number only: anything else could end the AT command and start another.
bool IsPhoneNumber(const char *recipient);
// The text without control bytes but line feeds: 0x1A would end the message early and
// 0x1B would cancel it.
std::string WithoutControlBytes(const char *text);
