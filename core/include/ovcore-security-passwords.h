// A user's password and account state outside a login, and the per-user
// variables clients keep on the server (table user_profiles).
//
// Passwords are UTF-8 texts. Hashing, verifying and the database run
// outside the user database's lock: each operation reads a copy of the
// user, works, and takes the write lock only to store the result, so a
// slow hash or directory never holds up other readers or writers.
//
// Thread-safety: any thread. Password changes of one user run one at a
// time; the variables use no lock and the database settles concurrent writes.
#pragma once

#include <ovpassword-limit.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

// A message field that carries a password is read into
// PASSWORD_FIELD_BUFFER_SIZE bytes: the reader cuts only whole characters,
// so a password over the limit still reads as longer.
constexpr size_t PASSWORD_FIELD_BUFFER_SIZE = MAX_PASSWORD_BYTES + 5;

// Sets the password as an administrator (changeOwnPassword false: no check,
// no policy, no history) or as the user, who must give the right old
// password and meet "Server.Security.MinPasswordLength",
// "Server.Security.PasswordComplexity" and the history of the last
// "Server.Security.PasswordHistoryLength" passwords. RCC_SUCCESS,
// RCC_INVALID_USER_ID, RCC_ACCESS_DENIED, RCC_WEAK_PASSWORD,
// RCC_REUSED_PASSWORD, RCC_INVALID_ARGUMENT (too long) or RCC_DB_FAILURE
// (history unreadable).
uint32_t SetUserPassword(uint32_t userId, const char *newPassword, const char *oldPassword, bool changeOwnPassword);

// Checks the password by the user's authentication method without logging
// in (login is the name given to RADIUS); a failure here is no failed
// login. RCC_SUCCESS with *isValid set, RCC_INVALID_USER_ID,
// RCC_UNSUPPORTED_AUTH_METHOD, or a directory's failure code.
uint32_t ValidateUserPassword(uint32_t userId, const wchar_t *login, const char *password, bool *isValid);

// One pass of the "AccountUpdate" thread at time now: temporary lockouts
// that ended are lifted, accounts without a login for
// "BlockInactiveUserAccounts" days are disabled, each with an audit record.
void UpdateUserAccountStatus(time_t now);

// RCC_SUCCESS with the value (empty for a null one), RCC_VARIABLE_NOT_FOUND
// or RCC_DB_FAILURE.
uint32_t GetUserVariable(uint32_t userId, const wchar_t *name, std::wstring *value);
// RCC_SUCCESS, RCC_INVALID_OBJECT_NAME (a name missing, of 128 characters
// or more, or not a valid object name) or RCC_DB_FAILURE; a null value is
// stored as empty.
uint32_t SetUserVariable(uint32_t userId, const wchar_t *name, const wchar_t *value);
// RCC_SUCCESS also when there was no such variable, or RCC_DB_FAILURE.
uint32_t DeleteUserVariable(uint32_t userId, const wchar_t *name);
// Adds the variables whose names match the pattern ("*" and "?", case
// sensitive; null, empty or "*" for all) to *variables.
uint32_t EnumerateUserVariables(uint32_t userId, const wchar_t *pattern, std::map<std::wstring, std::wstring> *variables);
// Copies (or with move, moves) the source user's variables whose names
// match the pattern ("*" any characters) to the destination user,
// overwriting variables of the same name there, and calls handled with
// each name once it is done. Not one transaction: a failure (RCC_DB_FAILURE)
// leaves the variables handled so far copied or moved.
uint32_t CopyUserVariables(uint32_t sourceUserId, uint32_t destinationUserId, const wchar_t *pattern, bool move,
                           const std::function<void(const wchar_t *name)> &handled);
