// Bytes as lower-case hexadecimal text, as the fake terminal prints them.
#pragma once

#include <string>

inline std::string Hex(const std::string &bytes)
{
   static const char digits[] = "0123456789abcdef";
   std::string text;
   for (unsigned char c : bytes)
   {
      text.push_back(digits[c >> 4]);
      text.push_back(digits[c & 15]);
   }
   return text;
}
