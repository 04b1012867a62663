// The SMTP driver's header texts: encoded words for values beyond ASCII, folding of values
// too long for one line, the Date line in English with the local zone's offset, and the
// check that a recipient is one address and nothing more.
#include "smtp-driver.h"

#include <ovbase64.h>

#include <cstring>
#include <ctime>

// No header value carries a line break: one would start a header of its own.
std::string OneLine(const char *value)
{
   std::string out = (value != nullptr) ? value : "";
   for (char &c : out)
   {
      if (c == '\r' || c == '\n')
         c = ' ';
   }
   return out;
}

namespace
{
bool IsAscii(const std::string &value)
{
   for (char c : value)
   {
      if (static_cast<unsigned char>(c) >= 0x80)
         return false;
   }
   return true;
}

std::string EncodedWord(const std::string &bytes)
{
   char *base64 = Base64Encode(reinterpret_cast<const BYTE *>(bytes.data()), bytes.size());
   std::string word = std::string("=?utf-8?B?") + base64 + "?=";
   MemFree(base64);
   return word;
}

// Encoded words of at most 45 bytes each (60 Base64 characters, so a word
// stays within 75), never splitting a UTF-8 sequence, joined by folding.
std::string FoldedWords(const std::string &value)
{
   std::string out;
   size_t start = 0;
   while (start < value.size())
   {
      size_t end = std::min(start + 45, value.size());
      while (end < value.size() && end > start + 1 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
         end--;
      if (!out.empty())
         out += "\r\n ";
      out += EncodedWord(value.substr(start, end - start));
      start = end;
   }
   return out;
}
} // namespace

std::string EncodeHeader(const char *name, const char *value, size_t limit)
{
   std::string text = OneLine(value);
   std::string prefix = (name != nullptr) ? std::string(name) + ": " : std::string();
   std::string suffix = (name != nullptr) ? "\r\n" : "";
   std::string encoded = IsAscii(text) ? text : EncodedWord(text);
   if (prefix.size() + encoded.size() + suffix.size() > limit)
      encoded = FoldedWords(text);
   return prefix + encoded + suffix;
}

std::string DateHeader(time_t now)
{
   static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
   static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
   struct tm local;
   localtime_r(&now, &local);
   long offset = local.tm_gmtoff / 60;
   char line[64];
   snprintf(line, sizeof(line), "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld\r\n", days[local.tm_wday], local.tm_mday,
            months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, (offset >= 0) ? '+' : '-',
            labs(offset) / 60, labs(offset) % 60);
   return line;
}

bool IsSingleMailAddress(const char *address)
{
   if (address == nullptr || *address == 0 || *address == '@')
      return false;
   const char *at = strrchr(address, '@');
   if (at == nullptr || at[1] == 0)
      return false;
   for (const char *c = address; *c != 0; c++)
   {
      auto byte = static_cast<unsigned char>(*c);
      if (byte <= ' ' || byte == 0x7F || *c == '<' || *c == '>' || *c == ',')
         return false;
   }
   return true;
}

void AppendWithCRLF(ByteStream *mail, const char *text)
{
   const char *start = text;
   for (const char *c = text; *c != 0; c++)
   {
      if (*c == '\n' && (c == text || c[-1] != '\r'))
      {
         mail->write(start, c - start);
         mail->write("\r\n", 2);
         start = c + 1;
      }
   }
   mail->write(start, strlen(start));
}
