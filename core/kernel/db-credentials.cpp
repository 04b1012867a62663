// Database credentials from outside the configuration file: a command of the
// operator's and a secrets vault, both consulted before the first database
// connection. Neither the password nor the command output is ever logged.
#include "ovcore-kernel-config.h"

#include <ovlog.h>
#include <ovsecret.h>
#include <ovvault.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstring>

#define DEBUG_TAG L"config"

static const uint32_t PASSWORD_COMMAND_TIMEOUT = 30000;
static const size_t MAX_COMMAND_PASSWORD_LENGTH = 255;

void LoadVaultDatabaseCredentials()
{
   VaultDatabaseCredentialConfig vault = {};
   vault.timeout = 5000;
   vault.tlsVerify = true;
   const OV_CFG_TEMPLATE vaultTemplate[] = {
       {L"AppRoleId", CT_MB_STRING, sizeof(vault.appRoleId), 0, vault.appRoleId, nullptr},
       {L"AppRoleSecretId", CT_MB_STRING, sizeof(vault.appRoleSecretId), 0, vault.appRoleSecretId, nullptr},
       {L"DBCredentialPath", CT_MB_STRING, 256, 0, vault.dbCredentialPath, nullptr},
       {L"TLSVerify", CT_BOOLEAN, 0, 0, &vault.tlsVerify, nullptr},
       {L"Timeout", CT_LONG, 0, 0, &vault.timeout, nullptr},
       {L"URL", CT_MB_STRING, sizeof(vault.url), 0, vault.url, nullptr},
       {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!g_serverConfig.parseTemplate(L"VAULT", vaultTemplate))
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid settings in section VAULT of the configuration file");
   RetrieveDatabaseCredentialsFromVault(&vault, g_szDbLogin, countof(g_szDbLogin), g_szDbPassword, countof(g_szDbPassword), DEBUG_TAG);
}

void ExecuteDatabasePasswordCommand()
{
   if (g_szDbPasswordCommand[0] == 0)
      return;

   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Executing database password command: %ls", g_szDbPasswordCommand);
   int exitCode;
   switch (ReadPasswordFromCommand(g_szDbPasswordCommand, PASSWORD_COMMAND_TIMEOUT, MAX_COMMAND_PASSWORD_LENGTH, g_szDbPassword,
                                   countof(g_szDbPassword), &exitCode))
   {
      case PasswordCommandResult::Success:
         ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Database password successfully retrieved from command");
         break;
      case PasswordCommandResult::ExecuteFailed:
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to execute database password command: %ls", g_szDbPasswordCommand);
         break;
      case PasswordCommandResult::TimedOut:
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Database password command timed out");
         break;
      case PasswordCommandResult::CommandFailed:
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Database password command failed with exit code %d", exitCode);
         break;
      case PasswordCommandResult::EmptyOutput:
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Database password command returned empty output");
         break;
      case PasswordCommandResult::TooLong:
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Database password command returned password that is too long (maximum length is %d bytes)",
                         static_cast<int>(MAX_COMMAND_PASSWORD_LENGTH));
         break;
   }
}
