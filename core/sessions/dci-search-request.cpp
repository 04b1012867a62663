// A client's search for data collection items below an object by a search
// text, answered with the last values of what matched.
#include "dci-search-request.h"

#include "dc-request-object.h"
#include "ovcore-datacoll-child-targets.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-dc-services-search.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

void HandleFindDci(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object;
   uint32_t rcc = FindRequestObject(
       request, session.getUserId(), OBJECT_ACCESS_READ, [](const NetObj &) { return true; }, &object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   wchar_t *text = request.getFieldAsString(VID_SEARCH_QUERY);
   SearchQuery query(String(text != nullptr ? text : L""));
   MemFree(text);

   SharedObjectArray<DataCollectionTarget> targets;
   if (object->isDataCollectionTarget())
      targets.add(std::static_pointer_cast<DataCollectionTarget>(object));
   AddChildDCTargetsToList(*object, &targets, session.getUserId());
   SharedObjectArray<DCObject> found;
   for (int i = 0; i < targets.size(); i++)
   {
      DataCollectionTarget *target = targets.get(i);
      if (target->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ))
         target->findDcis(query, session.getUserId(), &found);
   }

   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   for (int i = 0; i < found.size(); i++)
      found.get(i)->fillLastValueSummaryMessage(&reply, VID_LIST_BASE + static_cast<uint32_t>(i) * DCObject::LAST_VALUE_RECORD_SIZE);
   reply.setField(VID_NUM_ITEMS, static_cast<uint32_t>(found.size()));
   session.sendMessage(reply);
}
