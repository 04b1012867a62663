// The server's rules for a new password and the history of earlier ones,
// as the own change of a password applies them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// clang-format off
#define PSWD_MUST_CONTAIN_DIGITS      0x0001u
#define PSWD_MUST_CONTAIN_UPPERCASE   0x0002u
#define PSWD_MUST_CONTAIN_LOWERCASE   0x0004u
#define PSWD_MUST_CONTAIN_SPECIAL     0x0008u
#define PSWD_FORBID_ALPHABETICAL      0x0010u
#define PSWD_FORBID_KEYBOARD_SEQUENCE 0x0020u
// clang-format on

// Whether the UTF-8 password has at least minLength bytes and passes every
// rule of the complexity mask; bytes are compared case-sensitively.
bool IsPasswordStrongEnough(const char *password, int32_t minLength, uint32_t complexity);

// The stored history as hash texts, oldest first. Entries are separated by
// ";"; a run of 40-digit SHA-1 hashes without separators, as older
// databases keep them, gives one entry per hash.
std::vector<std::wstring> ParsePasswordHistory(const std::wstring &text);
std::wstring FormatPasswordHistory(const std::vector<std::wstring> &entries);
// Whether the password matches one of the newest depth entries.
bool IsPasswordInHistory(const std::vector<std::wstring> &entries, const char *password, size_t depth);
// The history after a change: the newest depth - 1 entries and the new
// one, so that it never holds more than depth.
std::vector<std::wstring> AddToPasswordHistory(std::vector<std::wstring> entries, const std::wstring &newEntry, size_t depth);
