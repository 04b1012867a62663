// Where hardware addresses, whole or in part, are seen in the network: the
// owner of each address and the switch port it is seen on, limited to what
// the user may read.
#include "object-forms.h"
#include "ovcore-nodes-mac-search.h"
#include "registries.h"
#include "result-answers.h"

#include <ovcore-classes-interface.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-topology-mac-search.h>

#include <ovmacaddr.h>

#include <vector>

namespace
{
bool UnreadableByUser(const std::shared_ptr<NetObj> &object, uint32_t userId)
{
   return (object != nullptr) && !object->checkAccessRights(userId, OBJECT_ACCESS_READ);
}

// A place the user may not know of: its owner, or the port it is seen on,
// belongs to an object the user cannot read.
bool HiddenFromUser(const MacAddressInfo &info, uint32_t userId)
{
   return UnreadableByUser(info.owner, userId) || UnreadableByUser(info.connectionPoint, userId);
}
} // namespace

int H_FindMacAddress(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_NETWORK_SEARCH))
   {
      context->setErrorResponse("Access denied");
      return 403;
   }
   const char *text = context->getQueryParameter("macAddress");
   MacAddress pattern = MacAddress::parse((text != nullptr) ? text : "", true);
   int32_t limit = context->getQueryParameterAsInt32("searchLimit", 100);
   bool includeObjects = context->getQueryParameterAsBoolean("includeObjects", false);

   // A text that names no bytes would be the empty pattern, which matches
   // every address: it finds nothing instead.
   std::vector<MacAddressInfo> results;
   if ((pattern.length() > 0) || (text == nullptr) || (*text == 0))
      FindMacAddresses(pattern.value(), pattern.length(), &results, limit);

   json_t *entries = json_array();
   for (const MacAddressInfo &info : results)
   {
      if (static_cast<int32_t>(json_array_size(entries)) >= limit)
         break;
      if (HiddenFromUser(info, context->getUserId()))
         continue;
      json_t *entry = json_object();
      info.fillJson(entry, context->getUserId(), includeObjects, [](const NetObj &object) { return ObjectSummaryToJson(object); });
      json_array_append_new(entries, entry);
   }
   return AnswerWithDocument(context, entries, 200);
}
