// The server's statement texts as raw libpq runs them: in UTF-8, their
// parameters numbered.
#pragma once

#include <ovstring.h>

#include <string>

inline std::string Utf8(const String &text)
{
   char *utf8 = text.getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// libpq numbers its parameters; a '?' inside a quoted pattern is none.
inline std::string NumberedParameters(const std::string &text, int *parameters = nullptr)
{
   std::string numbered;
   int parameter = 0;
   bool quoted = false;
   for (char c : text)
   {
      quoted = (c == '\'') ? !quoted : quoted;
      numbered += ((c == '?') && !quoted) ? "$" + std::to_string(++parameter) : std::string(1, c);
   }
   if (parameters != nullptr)
      *parameters = parameter;
   return numbered;
}
