// Password complexity rules and the history of earlier passwords: which a new password must pass
// and differ from, and which entries are kept.
#include "password-policy.h"

#include "ovcore-security-password-hash.h"

#include <cstring>
#include <cwctype>

namespace
{
bool ContainsAnyOf(const char *password, const char *characters)
{
   return strpbrk(password, characters) != nullptr;
}

// The bound last - 2 keeps the whole run inside the range: for 'A' to 'Z' the last accepted start
// is 'X', so "XYZ" is a run, while "YZ[" is not, although its bytes follow each other. The caller
// must make sure that three bytes can be read at p.
bool IsRunOfThree(const char *p, char first, char last)
{
   return p[0] >= first && p[0] <= last - 2 && p[1] == p[0] + 1 && p[2] == p[0] + 2;
}

// Letters as written: "aBc" is no run.
bool ContainsAlphabeticalRun(const char *password)
{
   size_t length = strlen(password);
   // Written as i + 2 < length because length is unsigned: length - 2 would wrap to a huge number
   // for a password of one byte or none.
   for (size_t i = 0; i + 2 < length; i++)
      if (IsRunOfThree(password + i, 'A', 'Z') || IsRunOfThree(password + i, 'a', 'z'))
         return true;
   return false;
}

bool ContainsKeyboardRun(const char *password)
{
   // The unshifted and shifted rows are separate strings, read left to right, so "qwe" and "QWE"
   // are found but "ewq" and "qWe" are not.
   static const char *const rows[] = {"~!@#$%^&*()_+", "1234567890-=", "qwertyuiop[]", "asdfghjkl;'",
                                      "zxcvbnm,./",    "QWERTYUIOP{}", "ASDFGHJKL:\"", "ZXCVBNM<>?"};
   size_t length = strlen(password);
   for (size_t i = 0; i + 2 < length; i++)
   {
      char triple[4] = {password[i], password[i + 1], password[i + 2], 0};
      for (const char *row : rows)
         if (strstr(row, triple) != nullptr)
            return true;
   }
   return false;
}

const char SPECIAL_CHARACTERS[] = "`~!@#$%^&*()_-=+{}[]|\\'\";:,.<>/?";

// The empty token is refused explicitly because 0 % 40 is 0 and it would pass the length test. A
// token of 80 hex digits passes and is later split into two hashes.
bool IsLegacySha1Run(const std::wstring &token)
{
   if (token.empty() || token[0] == L'$' || token.size() % 40 != 0)
      return false;
   for (wchar_t c : token)
      if (!iswxdigit(c))
         return false;
   return true;
}
} // namespace

bool IsPasswordStrongEnough(const char *password, int32_t minLength, uint32_t complexity)
{
   // Compared as signed 64-bit values, so that a negative minLength admits any length instead of
   // turning into a huge unsigned one.
   if (static_cast<int64_t>(strlen(password)) < minLength)
      return false;
   if ((complexity & PSWD_MUST_CONTAIN_DIGITS) && !ContainsAnyOf(password, "0123456789"))
      return false;
   if ((complexity & PSWD_MUST_CONTAIN_UPPERCASE) && !ContainsAnyOf(password, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
      return false;
   if ((complexity & PSWD_MUST_CONTAIN_LOWERCASE) && !ContainsAnyOf(password, "abcdefghijklmnopqrstuvwxyz"))
      return false;
   if ((complexity & PSWD_MUST_CONTAIN_SPECIAL) && !ContainsAnyOf(password, SPECIAL_CHARACTERS))
      return false;
   if ((complexity & PSWD_FORBID_ALPHABETICAL) && ContainsAlphabeticalRun(password))
      return false;
   if ((complexity & PSWD_FORBID_KEYBOARD_SEQUENCE) && ContainsKeyboardRun(password))
      return false;
   return true;
}

std::vector<std::wstring> ParsePasswordHistory(const std::wstring &text)
{
   std::vector<std::wstring> entries;
   size_t start = 0;
   // With start equal to the size, the last pass yields an empty token, which is dropped; start
   // then moves past the size and ends the loop. Empty text therefore gives no entries.
   while (start <= text.size())
   {
      size_t end = text.find(L';', start);
      if (end == std::wstring::npos)
         end = text.size();
      std::wstring token = text.substr(start, end - start);
      if (IsLegacySha1Run(token))
      {
         for (size_t i = 0; i < token.size(); i += 40)
            entries.push_back(token.substr(i, 40));
      }
      else if (!token.empty())
      {
         // Kept without checking that it parses, so an unreadable entry still takes up one place
         // of the depth.
         entries.push_back(token);
      }
      start = end + 1;
   }
   return entries;
}

std::wstring FormatPasswordHistory(const std::vector<std::wstring> &entries)
{
   std::wstring text;
   for (const std::wstring &entry : entries)
   {
      if (!text.empty())
         text += L';';
      text += entry;
   }
   return text;
}

bool IsPasswordInHistory(const std::vector<std::wstring> &entries, const char *password, size_t depth)
{
   // With five entries and a depth of 3, first is 2 and the entries 2 to 4 are checked. A depth of
   // 0 checks none.
   size_t first = (entries.size() > depth) ? entries.size() - depth : 0;
   for (size_t i = first; i < entries.size(); i++)
   {
      PasswordHash hash;
      bool needsUpgrade;
      // An entry that does not parse is skipped, not treated as a match. Each Argon2id entry costs
      // a full hash run, so the time taken grows with the depth.
      if (hash.parse(entries[i].c_str()) && hash.verify(password, &needsUpgrade))
         return true;
   }
   return false;
}

std::vector<std::wstring> AddToPasswordHistory(std::vector<std::wstring> entries, const std::wstring &newEntry, size_t depth)
{
   entries.push_back(newEntry);
   // The size test keeps end() - depth from pointing before begin(). With a depth of 0 the new
   // entry is erased as well and the history stays empty.
   if (entries.size() > depth)
      entries.erase(entries.begin(), entries.end() - depth);
   return entries;
}
