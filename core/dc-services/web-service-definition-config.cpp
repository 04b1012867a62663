// A web service definition as the legacy configuration document holds it:
// an entry of sub-entries, the headers under "headers" as "header..."
// entries of a name and a value.
#include "ovcore-dc-services-websvc.h"
#include "ovcore-kernel-ids.h"
#include "web-service-fields.h"

#include <ovconfig.h>

#include <memory>

static String EntryText(const ConfigEntry &config, const wchar_t *name)
{
   return String(config.getSubEntryValue(name, 0, L""));
}

static StringMap HeadersFromConfig(const ConfigEntry &config)
{
   StringMap headers;
   ConfigEntry *list = config.findEntry(L"headers");
   if (list == nullptr)
      return headers;
   std::unique_ptr<ObjectArray<ConfigEntry>> entries = list->getSubEntries(L"header*");
   for (int i = 0; i < entries->size(); i++)
   {
      const ConfigEntry *header = entries->get(i);
      const wchar_t *name = header->getSubEntryValue(L"name", 0, nullptr);
      if ((name != nullptr) && (*name != 0))
         headers.set(name, header->getSubEntryValue(L"value", 0, L""));
   }
   return headers;
}

WebServiceDefinition::WebServiceDefinition(const ConfigEntry &config, uint32_t id)
    : id((id != 0) ? id : CreateUniqueId(IDG_WEBSVC_DEFINITION)), guid(uuid::parse(EntryText(config, L"guid").cstr())),
      name(EntryText(config, L"name")), description(EntryText(config, L"description")), url(EntryText(config, L"url")),
      httpRequestMethod(HttpRequestMethodOrGet(config.getSubEntryValueAsInt(L"httpRequestMethod", 0, 0))),
      requestData(EntryText(config, L"requestData")),
      authType(WebServiceAuthTypeOrNone(config.getSubEntryValueAsInt(L"authType", 0, 0))), login(EntryText(config, L"login")),
      password(EntryText(config, L"password")), passwordGiven(config.findEntry(L"password") != nullptr),
      cacheRetentionTime(config.getSubEntryValueAsUInt(L"retentionTime", 0, 0)), requestTimeout(config.getSubEntryValueAsUInt(L"timeout", 0, 0)),
      headers(HeadersFromConfig(config)), flags(config.getSubEntryValueAsUInt(L"flags", 0, 0))
{
   if (guid.isNull())
      guid = uuid::generate();
}
