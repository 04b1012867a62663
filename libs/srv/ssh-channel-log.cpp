// Secrets masked in the log of an SSH channel: on each line, what follows a word naming a
// password, secret, key or community becomes "***".
#include "ssh-channel-log.h"

#include <algorithm>
#include <cctype>

static const char *const SECRET_WORDS[] = {"password", "passwd", "secret", "community", "key", "psk"};
static const char MASK[] = "***";

static bool IsLogBlank(char c)
{
   return (c == ' ') || (c == '\t');
}

static bool IsLogLineEnd(char c)
{
   return (c == '\n') || (c == '\r');
}

// Matches "enable secret", "snmp-server community", "pre-shared-key",
// "Password:" alike: the word is found inside the blank-separated token.
static bool NamesSecret(const char *token, size_t length)
{
   std::string lower(token, length);
   std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
   for (const char *word : SECRET_WORDS)
      if (lower.find(word) != std::string::npos)
         return true;
   return false;
}

std::string MaskSecretsForLog(const char *text, size_t size)
{
   std::string result;
   result.reserve(size);
   size_t i = 0;
   while (i < size)
   {
      if (IsLogBlank(text[i]) || IsLogLineEnd(text[i]))
      {
         result.push_back(text[i++]);
         continue;
      }
      size_t tokenStart = i;
      while ((i < size) && !IsLogBlank(text[i]) && !IsLogLineEnd(text[i]))
         i++;
      result.append(text + tokenStart, i - tokenStart);
      if (!NamesSecret(text + tokenStart, i - tokenStart))
         continue;

      size_t valueStart = i;
      while ((valueStart < size) && IsLogBlank(text[valueStart]))
         valueStart++;
      size_t lineEnd = valueStart;
      while ((lineEnd < size) && !IsLogLineEnd(text[lineEnd]))
         lineEnd++;
      if (lineEnd > valueStart)
      {
         result.append(text + i, valueStart - i);
         result.append(MASK);
         i = lineEnd;
      }
   }
   return result;
}
