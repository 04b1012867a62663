// SMS PDU encoding: UTF-8 truncation, the GSM 03.38 default alphabet with its escape
// table, septet packing and the SMS-SUBMIT fields.
#include "sms-pdu.h"

#include <ovlog.h>

#include <cstdio>
#include <cstring>
#include <regex>

// Turns a phone number and a UTF-8 text into the hexadecimal PDU handed to a GSM modem, and offers
// separate helpers that shorten, check and clean strings. EncodeSmsPdu swaps the number's digits,
// gets the text's septets from Gsm7Septets, packs them with PackSeptets and writes them out with
// Hex. Gsm7Septets walks the text by code point and maps each through the two tables. No state is
// kept between calls.
#define GSM_DEBUG_TAG L"ncd.gsm"

namespace
{
// The default alphabet in septet order.
const char32_t DEFAULT_ALPHABET[128] = {
   U'@', U'£', U'$', U'¥', U'è', U'é', U'ù', U'ì', U'ò', U'Ç', U'\n', U'Ø', U'ø', U'\r', U'Å', U'å',
   U'Δ', U'_', U'Φ', U'Γ', U'Λ', U'Ω', U'Π', U'Ψ', U'Σ', U'Θ', U'Ξ', 0xFFFF, U'Æ', U'æ', U'ß', U'É',
   U' ', U'!', U'"', U'#', U'¤', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
   U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
   U'¡', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
   U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'Ä', U'Ö', U'Ñ', U'Ü', U'§',
   U'¿', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
   U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'ä', U'ö', U'ñ', U'ü', U'à'};

struct EscapedCharacter
{
   char32_t character;
   char septet;
};
const EscapedCharacter ESCAPE_TABLE[] = {{U'\f', 0x0A}, {U'^', 0x14}, {U'{', 0x28}, {U'}', 0x29}, {U'\\', 0x2F},
                                         {U'[', 0x3C},  {U'~', 0x3D}, {U']', 0x3E}, {U'|', 0x40}, {U'€', 0x65}};
constexpr char ESCAPE = 0x1B;

// The next code point of the UTF-8 text; a malformed byte counts as one character.
char32_t NextCodePoint(const unsigned char **p)
{
   // Worked example: "é" is C3 A9, so length is 1, the mask 0x3F >> 1 leaves 3 of the lead, and (3
   // << 6) | 0x29 gives 0xE9.
   unsigned char lead = *(*p)++;
   int length = (lead >= 0xF0) ? 3 : (lead >= 0xE0) ? 2 : (lead >= 0xC0) ? 1 : 0;
   // A continuation byte (0x80 to 0xBF) in lead position; 0xFFFD is in neither table, so it ends
   // up as "?".
   if (lead >= 0x80 && length == 0)
      return 0xFFFD;
   char32_t code = (length == 0) ? lead : (lead & (0x3F >> length));
   for (int i = 0; i < length; i++)
   {
      // The offending byte is not consumed, so it starts the next character. This also keeps the
      // pointer from stepping over the terminator when the text ends inside a character.
      if ((**p & 0xC0) != 0x80)
         return 0xFFFD;
      code = (code << 6) | (*(*p)++ & 0x3F);
   }
   return code;
}

// The septets of one character: one, an escape pair, or "?".
std::string SeptetsOf(char32_t code)
{
   // The index is the septet itself: "A" sits at 65 and gives 0x41. "@" gives 0x00, so septet
   // strings may hold zero bytes and must be measured with size(), not strlen.
   for (int i = 0; i < 128; i++)
   {
      if (DEFAULT_ALPHABET[i] == code)
         return std::string(1, static_cast<char>(i));
   }
   for (const EscapedCharacter &e : ESCAPE_TABLE)
   {
      // The braces matter: they list two characters, while parentheses would mean 27 (0x1B) copies
      // of the septet.
      if (e.character == code)
         return std::string{ESCAPE, e.septet};
   }
   return std::string(1, '?');
}

// Each septet goes in above the bits left over from the previous ones, low bits first. "hi" (68
// 69) gives 0x68, then 0x34E8, which yields E8 and leaves 0x34 as the last, zero-padded octet. At
// most 7 bits are pending when a septet is added, so the accumulator holds no more than 14.
std::string PackSeptets(const std::string &septets)
{
   std::string octets;
   unsigned int bits = 0;
   int count = 0;
   for (char septet : septets)
   {
      bits |= static_cast<unsigned int>(septet & 0x7F) << count;
      count += 7;
      while (count >= 8)
      {
         octets += static_cast<char>(bits & 0xFF);
         bits >>= 8;
         count -= 8;
      }
   }
   if (count > 0)
      octets += static_cast<char>(bits & 0xFF);
   return octets;
}

std::string Hex(const std::string &bytes)
{
   std::string out;
   char digits[3];
   for (char byte : bytes)
   {
      // Without the cast a byte such as 0xE8 could be sign-extended and print as eight digits
      // instead of two.
      snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(byte));
      out += digits;
   }
   return out;
}
} // namespace

// The size must be at least 1, because size - 1 is unsigned.
void TruncateUtf8(const char *source, char *destination, size_t size)
{
   size_t length = strlen(source);
   size_t kept = (length < size - 1) ? length : size - 1;
   memcpy(destination, source, kept);
   destination[kept] = 0;
   if (kept == length)
      return;
   size_t start = kept;
   // Steps back over at most four bytes, the longest UTF-8 sequence, to the lead byte of the last
   // character copied.
   while (start > 0 && kept - start < 4)
   {
      start--;
      if ((static_cast<unsigned char>(destination[start]) & 0xC0) != 0x80)
         break;
   }
   unsigned char lead = static_cast<unsigned char>(destination[start]);
   size_t expected = (lead > 0xEF) ? 4 : (lead > 0xDF) ? 3 : (lead >= 0xC0) ? 2 : 1;
   // With "ab€" and size 5, four bytes are kept (61 62 E2 82); the lead E2 expects three but has
   // two, so the result is "ab".
   if (kept - start < expected)
      destination[start] = 0;
}

std::string Gsm7Septets(const char *utf8, size_t maxSeptets)
{
   std::string septets;
   const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
   while (*p != 0)
   {
      std::string next = SeptetsOf(NextCodePoint(&p));
      // Ends the text instead of skipping ahead: at 159 of 160 septets a "€" needs two, so it and
      // everything after it is dropped.
      if (septets.size() + next.size() > maxSeptets)
         break;
      septets += next;
   }
   return septets;
}

bool EncodeSmsPdu(const char *number, const char *text, std::string *pdu)
{
   int addressType = 0x81;
   const char *digits = number;
   if (*number == '+')
   {
      addressType = 0x91;
      digits = number + 1;
   }
   else if (strncmp(number, "00", 2) == 0)
   {
      addressType = 0x91;
      digits = number + 2;
   }
   size_t count = strlen(digits);
   // The limit counts the digits left after "+" or "00" has been removed.
   if (count > 20)
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Phone number \"%hs\" is too long", number);
      return false;
   }
   std::string semiOctets;
   // Digits go out in swapped pairs, and an odd last digit is paired with "F": "+4912345" becomes
   // "942143F5" with a count of 7.
   for (size_t i = 0; i + 1 < count; i += 2)
      semiOctets.append(1, digits[i + 1]).append(1, digits[i]);
   if (count % 2 != 0)
      semiOctets.append(1, 'F').append(1, digits[count - 1]);
   ovlog_debug_tag(GSM_DEBUG_TAG, 7, L"Formatted phone: %hs (%d digits)", semiOctets.c_str(), static_cast<int>(count));
   std::string septets = Gsm7Septets(text, 160);
   std::string octets = PackSeptets(septets);
   ovlog_debug_tag(GSM_DEBUG_TAG, 7, L"%d characters packed into %d octets", static_cast<int>(septets.size()), static_cast<int>(octets.size()));
   char head[32];
   snprintf(head, sizeof(head), "001100%02X%02X", static_cast<unsigned int>(count), addressType);
   char userDataLength[8];
   // The length is given in septets, not octets: 7 and 8 septets both pack into 7 octets, so an
   // octet count could not tell them apart.
   snprintf(userDataLength, sizeof(userDataLength), "%02X", static_cast<unsigned int>(septets.size()));
   *pdu = std::string(head) + semiOctets + "0000AA" + userDataLength + Hex(octets);
   return true;
}

bool IsPhoneNumber(const char *recipient)
{
   // Compiled once, on the first call. A leading "00" counts towards the 20 digits here, so a
   // number that matches also passes the length check of EncodeSmsPdu.
   static const std::regex number("^\\+?[0-9]{1,20}$");
   return std::regex_match(recipient, number);
}

std::string WithoutControlBytes(const char *text)
{
   std::string out;
   for (const char *p = text; *p != 0; p++)
   {
      // The cast keeps bytes from 0x80 up, which a signed char would make negative, so UTF-8
      // characters survive. Tabs and carriage returns are dropped.
      if (static_cast<unsigned char>(*p) >= 0x20 || *p == '\n')
         out += *p;
   }
   return out;
}
