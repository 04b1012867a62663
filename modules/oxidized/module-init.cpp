// The Oxidized module's initialisation: the section "OXIDIZED" of the
// server configuration file, the model tables, the route of the node
// source, and the interface table with its first call to Oxidized.
#include "oxidized.h"

#include <ovcore-sessions-webapi.h>

#include <ovconfig.h>
#include <ovcurl.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstring>

OxidizedSettings g_oxidizedSettings;

static bool IsHttpUrl(const char *url)
{
   return !strncmp(url, "http://", 7) || !strncmp(url, "https://", 8);
}

bool OxidizedModuleInit(Config *config)
{
   OxidizedSettings settings;
   OV_CFG_TEMPLATE rows[] = {{L"BaseURL", CT_MB_STRING, sizeof(settings.baseUrl), 0, settings.baseUrl, nullptr},
                             {L"DefaultModel", CT_MB_STRING, sizeof(settings.defaultModel), 0, settings.defaultModel, nullptr},
                             {L"Login", CT_MB_STRING, sizeof(settings.login), 0, settings.login, nullptr},
                             {L"Password", CT_MB_STRING, sizeof(settings.password), 0, settings.password, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"OXIDIZED", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, OXIDIZED_DEBUG_TAG,
                      L"Oxidized integration module initialization failed (cannot parse module configuration)");
      return false;
   }
   BuildOxidizedModelTables();
   if (!IsHttpUrl(settings.baseUrl))
   {
      ovlog_write_tag(OVLOG_ERROR, OXIDIZED_DEBUG_TAG, L"Oxidized integration module initialization failed (invalid base URL)");
      return false;
   }
   size_t length = strlen(settings.baseUrl);
   if (settings.baseUrl[length - 1] == '/')
      settings.baseUrl[length - 1] = 0;
   if (settings.login[0] != 0)
   {
      char decrypted[sizeof(settings.password)];
      DecryptPasswordA(settings.login, settings.password, decrypted, sizeof(decrypted));
      memcpy(settings.password, decrypted, sizeof(decrypted));
   }
   if (!InitializeLibCURL())
   {
      ovlog_write_tag(OVLOG_ERROR, OXIDIZED_DEBUG_TAG, L"Oxidized integration module initialization failed (cannot initialize cURL)");
      return false;
   }
   g_oxidizedSettings = settings;

   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Oxidized base URL set to \"%hs\"", g_oxidizedSettings.baseUrl);
   if (g_oxidizedSettings.login[0] != 0)
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Oxidized HTTP Basic Auth enabled (user: %hs)", g_oxidizedSettings.login);
   if (g_oxidizedSettings.defaultModel[0] != 0)
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Oxidized default model set to \"%hs\"", g_oxidizedSettings.defaultModel);
   RouteBuilder("oxidized/nodes").GET(H_OxidizedNodes).auth(true).acceptJson(true).scope("oxydized").build();
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 2, L"Oxidized integration module version " OXIDIZED_VERSION_TEXT L" initialized");
   return true;
}

DeviceBackupApiStatus OxidizedInitialize()
{
   json_t *nodes = OxidizedGetJson("nodes.json");
   if (nodes != nullptr)
      ovlog_write_tag(OVLOG_INFO, OXIDIZED_DEBUG_TAG, L"Oxidized server responded successfully (%zu nodes)", json_array_size(nodes));
   else
      ovlog_write_tag(OVLOG_WARNING, OXIDIZED_DEBUG_TAG, L"Oxidized server is not reachable, will retry on demand");
   json_decref(nodes);
   return DeviceBackupApiStatus::SUCCESS;
}

DeviceBackupInterface g_oxidizedInterface = {
    OxidizedInitialize, OxidizedRegisterDevice,   OxidizedDeleteDevice,    OxidizedIsDeviceRegistered, OxidizedValidateDeviceRegistration,
    OxidizedStartJob,   OxidizedGetLastJobStatus, OxidizedGetLatestBackup, OxidizedGetBackupList,      OxidizedGetBackupById};
