// The notification channel drivers: built-in ones registered and libraries loaded with
// their API version checked, chat bot drivers beside them, and a channel's driver made.
#include "notification-channel.h"

#include "../kernel/library-folder.h"
#include "ovcore-ai.h"

#include <ovcp-fields.h>
#include <ovconfig.h>
#include <ovcp.h>
#include <ovdl.h>
#include <ovjson.h>
#include <ovlog.h>

#include <cstring>
#include <map>

namespace
{
constexpr size_t MAX_DRIVER_NAME = 63;

// Filled at activation before any channel exists and only grown afterwards,
// so lookups take no lock.
std::map<std::wstring, NCDriverDescriptor> s_drivers;

const NCConfigurationTemplate s_scriptDriverTemplate = {true, true};

// One library: refused with one error line, or registered for good.
void LoadDriverLibrary(const String &path)
{
   HMODULE handle = OpenPluginLibrary(path, NC_DEBUG_TAG);
   if (handle == nullptr)
      return;

   auto apiVersion = static_cast<const int32_t *>(DLGetSymbolAddr(handle, "NcdAPIVersion"));
   auto name = static_cast<const char *const *>(DLGetSymbolAddr(handle, "NcdName"));
   auto createInstance = reinterpret_cast<NCDriverFactory>(DLGetSymbolAddr(handle, "NcdCreateInstance"));
   auto getTemplate = reinterpret_cast<const NCConfigurationTemplate *(*)()>(DLGetSymbolAddr(handle, "NcdGetConfigurationTemplate"));
   if (apiVersion == nullptr || name == nullptr || createInstance == nullptr || getTemplate == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Unable to find entry point in notification channel driver \"%ls\"", path.cstr());
      DLClose(handle);
      return;
   }
   if (*apiVersion != NCD_API_VERSION)
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG,
                      L"Notification channel driver \"%ls\" cannot be loaded because of API version mismatch (driver: %d; server: %d)",
                      path.cstr(), *apiVersion, NCD_API_VERSION);
      DLClose(handle);
      return;
   }

   String driverName(*name);
   RegisterNotificationChannelDriver(driverName, createInstance, getTemplate(), true);
   auto createChatBot = reinterpret_cast<ChatBotDriverFactory>(DLGetSymbolAddr(handle, "NcdCreateChatBotInstance"));
   if (createChatBot != nullptr)
      RegisterChatBotDriver(driverName, createChatBot);
}

// The configuration a driver is made from: the channel's text parsed as INI
// with the driver name as default section, or kept whole as
// "/Configuration".
bool BuildDriverConfiguration(const NCDriverDescriptor &descriptor, const char *configuration, Config *config)
{
   const char *text = (configuration != nullptr) ? configuration : "";
   if (descriptor.parseConfiguration)
      return config->loadConfigFromMemory(text, strlen(text), descriptor.name, nullptr, true, false);
   return config->setValue(L"/Configuration", String(text));
}
} // namespace

void RegisterNotificationChannelDriver(const wchar_t *name, NCDriverFactory factory, const NCConfigurationTemplate *configurationTemplate,
                                       bool parseConfiguration)
{
   String driverName = String(name).left(MAX_DRIVER_NAME);
   s_drivers[driverName.cstr()] = NCDriverDescriptor{factory, configurationTemplate, parseConfiguration, driverName};
   ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Notification channel driver %ls registered successfully", driverName.cstr());
}

void LoadNotificationChannelDrivers()
{
   String folder = GetServerLibraryFolder() + L"/ncdrv";
   ovlog_debug_tag(NC_DEBUG_TAG, 1, L"Loading notification channel drivers from %ls", folder.cstr());
   for (const String &path : ListPluginLibraries(folder, ".ncd"))
      LoadDriverLibrary(path);
   RegisterNotificationChannelDriver(L"OVSL", CreateOVSLDriverInstance, &s_scriptDriverTemplate, false);
   ovlog_debug_tag(NC_DEBUG_TAG, 1, L"%d notification channel drivers loaded", static_cast<int>(s_drivers.size()));
}

const NCDriverDescriptor *FindNotificationChannelDriver(const wchar_t *name)
{
   auto it = s_drivers.find(name);
   return (it != s_drivers.end()) ? &it->second : nullptr;
}

bool IsNotificationChannelDriverKnown(const wchar_t *name)
{
   return FindNotificationChannelDriver(name) != nullptr;
}

void ForEachNotificationChannelDriver(const std::function<void(const NCDriverDescriptor &)> &callback)
{
   for (const auto &entry : s_drivers)
      callback(entry.second);
}

DriverCreation CreateChannelDriver(const wchar_t *driverName, const char *configuration, NCDriverStorageManager *storageManager,
                                   NCDriver **driver, const NCConfigurationTemplate **configurationTemplate)
{
   *driver = nullptr;
   *configurationTemplate = nullptr;
   const NCDriverDescriptor *descriptor = FindNotificationChannelDriver(driverName);
   if (descriptor == nullptr)
      return DriverCreation::NO_SUCH_DRIVER;
   Config config;
   if (!BuildDriverConfiguration(*descriptor, configuration, &config))
      return DriverCreation::BAD_CONFIGURATION;
   *driver = descriptor->factory(&config, storageManager);
   if (*driver == nullptr)
      return DriverCreation::FACTORY_FAILED;
   *configurationTemplate = descriptor->configurationTemplate;
   return DriverCreation::CREATED;
}

void GetNotificationDrivers(OVCPMessage *msg)
{
   uint32_t fieldId = VID_LIST_BASE;
   ForEachNotificationChannelDriver([msg, &fieldId](const NCDriverDescriptor &descriptor) { msg->setField(fieldId++, descriptor.name); });
   msg->setField(VID_DRIVER_COUNT, static_cast<int32_t>(fieldId - VID_LIST_BASE));
}

json_t *GetNotificationDriversAsJson()
{
   json_t *drivers = json_array();
   ForEachNotificationChannelDriver([drivers](const NCDriverDescriptor &descriptor)
                                    { json_array_append_new(drivers, json_string_w(descriptor.name)); });
   return drivers;
}
