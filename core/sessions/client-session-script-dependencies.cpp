// Which library scripts other configuration depends on, so that a client
// can export them with it: the imports of library scripts, the scripts of
// an object's items (and a template's auto-bind filters), of policy rules
// and of summary tables. Every reply is a list of names, each once.
#include "ovcore-classes-template.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-datacoll-script-dependencies.h"
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-events-policy.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovstrset.h>
#include <ovuuid.h>

#include <memory>
#include <vector>

void ClientSession::sendScriptNames(uint32_t requestId, const StringSet &names)
{
   OVCPMessage msg(CMD_REQUEST_COMPLETED, requestId);
   msg.setField(VID_RCC, RCC_SUCCESS);
   names.fillMessage(&msg, VID_LIST_BASE, VID_NUM_SCRIPTS);
   sendMessage(msg);
}

void ClientSession::getScriptDependencies(const OVCPMessage &request)
{
   StringSet names;
   uint32_t count = ReadListCount(request, VID_NUM_SCRIPTS);
   for (uint32_t i = 0; i < count; i++)
   {
      wchar_t name[256];
      if (GetScriptName(static_cast<uint32_t>(request.getFieldAsUInt64(VID_LIST_BASE + i)), name, 256))
         AddScriptDependencies(&names, name);
   }
   sendScriptNames(request.getId(), names);
}

void ClientSession::getDCIScriptList(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG))
   {
      writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on reading data collection configuration for object %ls",
                    object->getName());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   auto owner = dynamic_cast<DataCollectionOwner *>(object.get());
   if (owner == nullptr)
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   std::unique_ptr<StringSet> names(owner->getDCIScriptList());
   if (object->getObjectClass() == OBJECT_TEMPLATE)
      static_cast<Template *>(object.get())->getAutoBindScriptDependencies(names.get());
   sendScriptNames(request.getId(), *names);
}

void ClientSession::getEPPScriptList(const OVCPMessage &request)
{
   if ((getUserId() != 0) && ((getSystemAccessRights() & SYSTEM_ACCESS_EPP) == 0))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   int count = ReadListCount(request, VID_NUM_RULES);
   std::vector<uuid> rules(count);
   for (int i = 0; i < count; i++)
      rules[i] = request.getFieldAsGUID(VID_LIST_BASE + i);
   StringSet names;
   // Before the policy is loaded no rule can need a script.
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   if (policy != nullptr)
      policy->getScriptDependencies(count, rules.data(), &names);
   sendScriptNames(request.getId(), names);
}

// The table ids stand in consecutive fields from VID_ITEM_LIST.
void ClientSession::getSummaryTableScriptList(const OVCPMessage &request)
{
   if ((getUserId() != 0) && ((getSystemAccessRights() & SYSTEM_ACCESS_MANAGE_SUMMARY_TBLS) == 0))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   StringSet names;
   uint32_t count = ReadListCount(request, VID_NUM_ITEMS);
   for (uint32_t i = 0; i < count; i++)
      GetSummaryTableScriptDependencies(request.getFieldAsUInt32(VID_ITEM_LIST + i), &names);
   sendScriptNames(request.getId(), names);
}
