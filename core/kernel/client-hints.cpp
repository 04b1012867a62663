// Client configuration hints sent at login: the "Client." variables of the configuration cache
// and the user's custom attributes of that prefix, as message fields or as one JSON object.
#include "ovcore-kernel-client-hints.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovunicode.h>

#include <atomic>
#include <cwchar>
#include <jansson.h>

static const wchar_t HINT_PREFIX[] = L"Client.";
static const size_t HINT_PREFIX_LENGTH = countof(HINT_PREFIX) - 1;

static std::atomic<UserAttributeEnumerator> s_userAttributeEnumerator{nullptr};

void SetUserAttributeEnumerator(UserAttributeEnumerator enumerator)
{
   s_userAttributeEnumerator = enumerator;
}

// Calls the sink for every hint: variables first, then the user's attributes.
template <typename Sink> static void CollectHints(uint32_t userId, Sink &sink)
{
   auto visit = [](const wchar_t *name, const wchar_t *value, void *context)
   {
      if (wcsncmp(name, HINT_PREFIX, HINT_PREFIX_LENGTH) == 0)
         (*static_cast<Sink *>(context))(name + HINT_PREFIX_LENGTH, value);
   };
   EnumerateConfigCache(visit, &sink);
   UserAttributeEnumerator enumerator = s_userAttributeEnumerator;
   if (enumerator != nullptr)
      enumerator(userId, visit, &sink);
}

void GetClientConfigurationHints(OVCPMessage *msg, uint32_t userId)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   auto sink = [&](const wchar_t *name, const wchar_t *value)
   {
      msg->setField(fieldId, name);
      if (value != nullptr)
         msg->setField(fieldId + 1, value);
      fieldId += 2;
      count++;
   };
   CollectHints(userId, sink);
   msg->setField(VID_CONFIG_HINT_COUNT, count);
}

json_t *GetClientConfigurationHintsAsJson(uint32_t userId)
{
   json_t *hints = json_object();
   auto sink = [hints](const wchar_t *name, const wchar_t *value)
   {
      char *utf8Name = UTF8StringFromWideString(name);
      char *utf8Value = UTF8StringFromWideString((value != nullptr) ? value : L"");
      json_object_set_new(hints, utf8Name, json_string(utf8Value));
      MemFree(utf8Name);
      MemFree(utf8Value);
   };
   CollectHints(userId, sink);
   return hints;
}
