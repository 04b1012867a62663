// The pattern of a log message: what stays when the parts that change from
// one repeat of a message to the next (long numbers, addresses, MAC
// addresses, hexadecimal values) are put as placeholders. Numbers of up to
// three digits stay, since they mostly tell things apart (ports,
// interfaces, slots) rather than count.
#include "logs.h"

#include <cctype>

namespace
{
const size_t MAC_LENGTH = 17;

bool IsDigit(char c)
{
   return (c >= '0') && (c <= '9');
}

bool IsHexDigit(char c)
{
   return isxdigit(static_cast<unsigned char>(c)) != 0;
}

size_t HexRunLength(const char *text)
{
   size_t length = 0;
   while (IsHexDigit(text[length]))
      length++;
   return length;
}

bool IsMacAddress(const char *text)
{
   for (size_t i = 0; i < MAC_LENGTH; i++)
   {
      bool separator = (i % 3) == 2;
      if (separator ? (text[i] != ':') : !IsHexDigit(text[i]))
         return false;
   }
   return true;
}

// The length of the IPv4 address at the text, 0 for none: dotted groups
// of one to three digits, exactly four of them; a fifth group spoils it.
size_t IPv4Length(const char *text)
{
   size_t i = 0, group = 0;
   int dots = 0;
   for (;; i++)
   {
      if (IsDigit(text[i]))
      {
         if (group == 3)
            break;
         group++;
      }
      else if ((text[i] == '.') && (group > 0))
      {
         if (++dots == 4)
            return 0;
         group = 0;
      }
      else
         break;
   }
   return ((dots == 3) && (group > 0)) ? i : 0;
}

size_t DigitRunLength(const char *text)
{
   size_t length = 0;
   while (IsDigit(text[length]))
      length++;
   return length;
}
} // namespace

std::string NormalizeLogMessage(const char *text)
{
   std::string pattern;
   for (const char *p = text; *p != 0;)
   {
      if ((p[0] == '0') && (p[1] == 'x'))
      {
         size_t digits = HexRunLength(p + 2);
         pattern += (digits > 0) ? "<HEX>" : "0x";
         p += 2 + digits;
      }
      else if (IsMacAddress(p))
      {
         pattern += "<MAC>";
         p += MAC_LENGTH;
      }
      else if (size_t address = IsDigit(*p) ? IPv4Length(p) : 0; address > 0)
      {
         pattern += "<IP>";
         p += address;
      }
      else if (IsDigit(*p))
      {
         size_t digits = DigitRunLength(p);
         pattern.append((digits >= 4) ? "<NUM>" : std::string(p, digits));
         p += digits;
      }
      else
         pattern += *p++;
   }
   return pattern;
}
