// The checks, uptime and tickets of business services that clients read
// and change. Checks belong to services and prototypes alike; uptime and
// tickets only to services. A check that runs a script, or is pointed at an
// object, asks more than the modify right of whoever sets it.
#include "business-service-requests.h"

#include "readable-object.h"

#include "ovcore-business-service-history.h"
#include "ovcore-business-service.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <ctime>
#include <functional>
#include <memory>

namespace
{
constexpr uint32_t CHECK_FIELD_BLOCK = 100;

// The service or prototype whose checks the request names, when the user
// holds the rights on it; else null with the code in the response.
std::shared_ptr<BaseBusinessService> FindCheckOwner(ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                                    uint64_t accessMask, const wchar_t *deniedAuditText)
{
   std::shared_ptr<NetObj> object = FindObjectWithRights(session, request, response, accessMask, {}, deniedAuditText);
   if (object == nullptr)
      return nullptr;
   auto owner = std::dynamic_pointer_cast<BaseBusinessService>(object);
   if (owner == nullptr)
      response->setField(VID_RCC, RCC_INCOMPATIBLE_OPERATION);
   return owner;
}

// What a check's new settings ask beyond the modify right. A check's script
// runs with the system's rights, so a check that runs one asks the right to
// run scripts on its owner; and the object it is pointed at must be one the
// user may read, or the check's state would tell of that object.
uint32_t CheckSettingsRights(const ClientSession &session, const BaseBusinessService &owner, const OVCPMessage &request)
{
   std::shared_ptr<BusinessServiceCheck> current = owner.getCheck(request.getFieldAsUInt32(VID_CHECK_ID));
   if (BusinessServiceCheck::RunsScriptAfter(request, current.get()) &&
       !owner.checkAccessRights(session.getUserId(), OBJECT_ACCESS_EXECUTE_SCRIPT))
      return RCC_ACCESS_DENIED;
   uint32_t objectId = request.getFieldAsUInt32(VID_RELATED_OBJECT);
   if (objectId == 0)
      return RCC_SUCCESS;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   return object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_READ) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

// Runs a check change once the user holds the modify right and whatever
// permits asks. The change is audited as done before it is tried, so a
// change that then fails is still in the audit log.
void ChangeCheck(ClientSession &session, const OVCPMessage &request, const wchar_t *deniedAuditText, const wchar_t *doneAuditText,
                 const std::function<uint32_t(const BaseBusinessService &)> &permits,
                 const std::function<uint32_t(BaseBusinessService &)> &change)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<BaseBusinessService> owner = FindCheckOwner(session, request, &response, OBJECT_ACCESS_MODIFY, deniedAuditText);
   uint32_t rcc = (owner != nullptr) ? permits(*owner) : RCC_SUCCESS;
   if (rcc != RCC_SUCCESS)
   {
      if (rcc == RCC_ACCESS_DENIED)
         session.writeAuditLog(L"OBJECTS", false, owner->getId(), L"%ls", deniedAuditText);
      response.setField(VID_RCC, rcc);
   }
   else if (owner != nullptr)
   {
      session.writeAuditLog(L"OBJECTS", true, owner->getId(), L"%ls", doneAuditText);
      rcc = change(*owner);
      response.setField(VID_RCC, (rcc == RCC_SUCCESS) ? StoredChangeResult(owner) : rcc);
   }
   session.sendMessage(response);
}

// The business service an uptime or ticket request names, when the user
// may read it, and the period: VID_TIME_FROM, 0 when absent, and VID_TIME_TO,
// now when absent; a time past the stored ones is an invalid argument.
std::shared_ptr<NetObj> FindServiceAndPeriod(ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                             const wchar_t *deniedAuditText, uint64_t *from, uint64_t *to)
{
   std::shared_ptr<NetObj> service = FindReadableObject(session, request, response, {OBJECT_BUSINESSSERVICE}, deniedAuditText);
   if (service == nullptr)
      return nullptr;
   *from = request.getFieldAsUInt64(VID_TIME_FROM);
   *to = request.isFieldExist(VID_TIME_TO) ? request.getFieldAsUInt64(VID_TIME_TO) : static_cast<uint64_t>(time(nullptr));
   if ((*from > LATEST_SERVICE_HISTORY_TIME) || (*to > LATEST_SERVICE_HISTORY_TIME))
   {
      response->setField(VID_RCC, RCC_INVALID_ARGUMENT);
      return nullptr;
   }
   return service;
}
} // namespace

void HandleGetBusinessServiceCheckList(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<BaseBusinessService> owner =
       FindCheckOwner(session, request, &response, OBJECT_ACCESS_READ, L"Access denied on reading business service check list");
   if (owner != nullptr)
   {
      std::vector<std::shared_ptr<BusinessServiceCheck>> checks = owner->getChecks();
      uint32_t fieldId = VID_LIST_BASE;
      for (const auto &check : checks)
      {
         check->fillMessage(&response, fieldId);
         fieldId += CHECK_FIELD_BLOCK;
      }
      response.setField(VID_CHECK_COUNT, static_cast<int32_t>(checks.size()));
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   session.sendMessage(response);
}

void HandleModifyBusinessServiceCheck(ClientSession &session, const OVCPMessage &request)
{
   ChangeCheck(
       session, request, L"Access denied on modifying business service check", L"Business service check modified",
       [&session, &request](const BaseBusinessService &owner) { return CheckSettingsRights(session, owner, request); },
       [&request](BaseBusinessService &owner) { return owner.modifyCheckFromMessage(request); });
}

void HandleDeleteBusinessServiceCheck(ClientSession &session, const OVCPMessage &request)
{
   ChangeCheck(
       session, request, L"Access denied on deleting business service check", L"Business service check deleted",
       [](const BaseBusinessService &) { return static_cast<uint32_t>(RCC_SUCCESS); },
       [&request](BaseBusinessService &owner) { return owner.deleteCheck(request.getFieldAsUInt32(VID_CHECK_ID)); });
}

void HandleGetBusinessServiceUptime(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint64_t from, to;
   std::shared_ptr<NetObj> service =
       FindServiceAndPeriod(session, request, &response, L"Access denied on reading business service uptime", &from, &to);
   if (service != nullptr)
   {
      double uptime = GetServiceUptime(service->getId(), from, to);
      if (uptime >= 0)
      {
         response.setField(VID_BUSINESS_SERVICE_UPTIME, uptime);
         response.setField(VID_RCC, RCC_SUCCESS);
      }
      else
      {
         response.setField(VID_RCC, RCC_DB_FAILURE);
      }
   }
   session.sendMessage(response);
}

void HandleGetBusinessServiceTickets(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint64_t from, to;
   std::shared_ptr<NetObj> service =
       FindServiceAndPeriod(session, request, &response, L"Access denied on reading business service tickets", &from, &to);
   if (service != nullptr)
   {
      GetServiceTicketsIntoMessage(service->getId(), from, to, &response);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   session.sendMessage(response);
}
