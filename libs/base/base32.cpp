// Base32 by five-bit groups, strict on the way in so that one byte string has one text.
#include "ovbase32.h"
#include <cstring>

static const char s_base32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::string Base32Encode(const BYTE *data, size_t size)
{
   std::string text;
   text.reserve((size * 8 + 4) / 5);
   uint32_t buffer = 0;
   int bits = 0;
   for (size_t i = 0; i < size; i++)
   {
      buffer = (buffer << 8) | data[i];
      bits += 8;
      while (bits >= 5)
      {
         bits -= 5;
         text.push_back(s_base32Alphabet[(buffer >> bits) & 0x1F]);
      }
   }
   if (bits > 0)
      text.push_back(s_base32Alphabet[(buffer << (5 - bits)) & 0x1F]);
   return text;
}

static int Base32Digit(char c)
{
   const char *at = (c != 0) ? strchr(s_base32Alphabet, c) : nullptr;
   return (at != nullptr) ? static_cast<int>(at - s_base32Alphabet) : -1;
}

bool Base32Decode(const char *text, std::vector<uint8_t> *bytes)
{
   bytes->clear();
   size_t length = strlen(text);
   // Lengths of 1, 3 or 6 characters past a full group of 8 are never written by an encoder.
   size_t tail = length % 8;
   if (tail == 1 || tail == 3 || tail == 6)
      return false;
   uint32_t buffer = 0;
   int bits = 0;
   for (size_t i = 0; i < length; i++)
   {
      int digit = Base32Digit(text[i]);
      if (digit < 0)
      {
         bytes->clear();
         return false;
      }
      buffer = (buffer << 5) | static_cast<uint32_t>(digit);
      bits += 5;
      if (bits >= 8)
      {
         bits -= 8;
         bytes->push_back(static_cast<uint8_t>(buffer >> bits));
      }
   }
   if ((buffer & ((1u << bits) - 1)) != 0)
   {
      bytes->clear();
      return false;
   }
   return true;
}
