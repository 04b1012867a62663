// Stored secrets: passwords kept in configuration files in an encrypted text
// form, and database credentials fetched from a vault service.
//
// Encrypted form: "ovenc1:" followed by the Base64 text of salt (16 bytes),
// AES-256-GCM cipher text and tag (16 bytes). The key and nonce come from
// HKDF-SHA256 over the login name with the salt, so a stored password
// decrypts only with the login it was encrypted for, and any change to the
// text is detected. The form keeps passwords out of plain sight; it is not
// protection against someone who can read the file and knows the login.
//
// Decryption leaves text that is not in the encrypted form unchanged, so
// every caller can pass a setting through it whether or not the operator
// encrypted it. Input and output may be the same buffer (decrypt in place).
//
// All functions are thread-safe. No function logs a secret.
#pragma once

#include "ovtypes.h"

#define ENCRYPTED_PASSWORD_PREFIX "ovenc1:"

// False when the output buffer (units, terminator included) is too small.
bool EncryptPasswordA(const char *login, const char *password, char *encrypted, size_t size);
bool EncryptPasswordW(const wchar_t *login, const wchar_t *password, wchar_t *encrypted, size_t size);

// True when the text was in the encrypted form and was decrypted. Otherwise
// the output holds the input text (cut to the buffer when it is another one).
bool DecryptPasswordA(const char *login, const char *encrypted, char *decrypted, size_t size);
bool DecryptPasswordW(const wchar_t *login, const wchar_t *encrypted, wchar_t *decrypted, size_t size);

// The login that agent shared secrets are encrypted under, here and by the
// agents: the environment variable ORVANE_AGENT_SECRET_LOGIN, or "secret"
// when it is unset or empty. A site that changes it sets the same value for
// the agents.
const char *AgentSecretLogin();

// Outcome of running an operator's password command.
enum class PasswordCommandResult
{
   Success,
   ExecuteFailed,
   TimedOut,
   CommandFailed, // non-zero exit code
   EmptyOutput,
   TooLong        // more than maxBytes after trailing blanks and line ends are cut
};

// Runs the command line through the shell (operators write it as a shell
// command) and takes its standard output, without trailing blanks and line
// ends, as the password. The password buffer (characters) changes only on
// success; exitCode receives the command's exit code. Nothing is logged.
PasswordCommandResult ReadPasswordFromCommand(const wchar_t *command, uint32_t timeoutMs, size_t maxBytes, wchar_t *password,
                                              size_t size, int *exitCode);
