// Database credentials from a secrets vault over HTTPS. Kept apart from the
// base library because it alone needs the HTTP client, whose dependencies
// every program of the base library would otherwise load at start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cwchar>

// Vault settings as the configuration template fills them.
struct VaultDatabaseCredentialConfig
{
   char url[512];             // service address; empty: no vault configured
   char appRoleId[256];       // role identifier of the app-role login
   char appRoleSecretId[256]; // secret identifier of the app-role login
   char dbCredentialPath[512]; // path of the secret holding "username" and "password"
   int32_t timeout;           // milliseconds per request
   bool tlsVerify;            // verify the service's certificate and host name
};

// Logs in with the app role, reads the credential secret and overwrites the
// login (when the secret has one) and the password. Buffers are in
// characters. Nothing changes when no vault is configured or on any
// failure. Messages go to the log under logTag ("vault" when null) or, with
// consoleOutput, to the terminal.
bool RetrieveDatabaseCredentialsFromVault(const VaultDatabaseCredentialConfig *config, wchar_t *login, size_t loginSize, wchar_t *password,
                                          size_t passwordSize, const wchar_t *logTag = nullptr, bool consoleOutput = false);
