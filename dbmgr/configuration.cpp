// The database settings of the server's configuration file, as the manager connects with them:
// the password asked for when it is "?", decrypted, or taken from a command or the vault.
#include "dbmgr.h"
#include <ovconfig.h>
#include <ovsecret.h>
#include <ovvault.h>
#include <cwchar>
#include <ovterminal.h>

DatabaseSettings g_dbSettings;

namespace
{
VaultDatabaseCredentialConfig s_vault = {"", "", "", "", 5000, true};

const OV_CFG_TEMPLATE s_serverTemplate[] = {{L"CodePage", CT_MB_STRING, 260, 0, g_dbSettings.codePage, nullptr},
                                            {L"DBDriver", CT_STRING, 260, 0, g_dbSettings.driver, nullptr},
                                            {L"DBDriverOptions", CT_STRING, 260, 0, g_dbSettings.driverOptions, nullptr},
                                            {L"DBDrvParams", CT_STRING, 260, 0, g_dbSettings.driverOptions, nullptr},
                                            {L"DBEncryptedPassword", CT_STRING, 256, 0, g_dbSettings.password, nullptr},
                                            {L"DBLogin", CT_STRING, 64, 0, g_dbSettings.login, nullptr},
                                            {L"DBName", CT_STRING, 256, 0, g_dbSettings.name, nullptr},
                                            {L"DBPassword", CT_STRING, 256, 0, g_dbSettings.password, nullptr},
                                            {L"DBPasswordCommand", CT_STRING, 260, 0, g_dbSettings.passwordCommand, nullptr},
                                            {L"DBSchema", CT_STRING, 256, 0, g_dbSettings.schema, nullptr},
                                            {L"DBServer", CT_STRING, 260, 0, g_dbSettings.server, nullptr},
                                            {L"Module", CT_STRING_CONCAT, 0, L'\n', &g_dbSettings.modules, nullptr},
                                            {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};

const OV_CFG_TEMPLATE s_vaultTemplate[] = {{L"AppRoleId", CT_MB_STRING, 256, 0, s_vault.appRoleId, nullptr},
                                           {L"AppRoleSecretId", CT_MB_STRING, 256, 0, s_vault.appRoleSecretId, nullptr},
                                           {L"DBCredentialPath", CT_MB_STRING, 512, 0, s_vault.dbCredentialPath, nullptr},
                                           {L"Timeout", CT_LONG, 0, 0, &s_vault.timeout, nullptr},
                                           {L"TLSVerify", CT_BOOLEAN, 0, 0, &s_vault.tlsVerify, nullptr},
                                           {L"URL", CT_MB_STRING, 512, 0, s_vault.url, nullptr},
                                           {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};

// A line or a value that does not parse fails the load, so a typo never
// leaves a setting silently at its default. Absent vault keys keep their
// defaults; the base library decides whether a vault is configured at all.
bool ReadConfigurationFile(Config *config)
{
   if (!config->loadIniConfig(g_options.configFile, L"server", false) || !config->parseTemplate(L"server", s_serverTemplate) ||
       !config->parseTemplate(L"VAULT", s_vaultTemplate))
   {
      const StringList &errors = config->getErrors();
      for (int i = 0; i < errors.size(); i++)
         WriteToTerminalEx(L"%ls\n", errors.get(i));
      WriteToTerminalEx(L"Error loading configuration file\n");
      return false;
   }
   return true;
}
} // namespace

int LoadConfiguration()
{
   Config config;
   if (!ReadConfigurationFile(&config))
      return EXIT_CONFIG;

   if (!wcscmp(g_dbSettings.password, L"?"))
   {
      if (!ReadPassword(L"Database password: ", g_dbSettings.password, 256))
      {
         WriteToTerminalEx(L"Cannot read password from terminal\n");
         return EXIT_DRIVER;
      }
   }
   DecryptPasswordW(g_dbSettings.login, g_dbSettings.password, g_dbSettings.password, 256);

   RunPasswordCommand();

   RetrieveDatabaseCredentialsFromVault(&s_vault, g_dbSettings.login, 64, g_dbSettings.password, 256, nullptr, true);
   return -1;
}
