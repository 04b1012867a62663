// The states web clients switch an object between: managed or not, a node
// decommissioned or back in service, and a sleeping host woken up.
#include "object-operations.h"
#include "object-requests.h"
#include "request-timestamps.h"
#include "result-answers.h"

#include <ovcore-classes-interface.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>

#include <ovrcc.h>
#include <ovtext.h>

#include <ctime>

namespace
{
constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr int64_t FIRST_TIME_OUT_OF_RANGE = INT64_C(2147483648);

const ResultAnswer s_wakeUpAnswers[] = {
    {RCC_NO_MAC_ADDRESS, ANY_OPERATION, 400, "Interface has no MAC address or IPv4 address needed for Wake-on-LAN"},
    {RCC_NO_WOL_INTERFACES, ANY_OPERATION, 400, "Node has no interface suitable for Wake-on-LAN"},
};

bool IsTemplateClass(int objectClass)
{
   return (objectClass == OBJECT_TEMPLATE) || (objectClass == OBJECT_TEMPLATEGROUP) || (objectClass == OBJECT_TEMPLATEROOT);
}

// The node of a decommissioning request, or null with the status: a user
// without the delete right is refused with a failed record of the action
// named in the format, an object of another class with the reason.
std::shared_ptr<Node> FindNodeToCommission(Context *context, const wchar_t *refusalFormat, const char *notNodeReason, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, status);
   if (object == nullptr)
      return nullptr;
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_DELETE))
   {
      context->writeAuditLog(L"OBJECTS", false, object->getId(), refusalFormat, object->getName());
      *status = 403;
      return nullptr;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      context->setErrorResponse(notNodeReason);
      *status = 400;
      return nullptr;
   }
   return std::static_pointer_cast<Node>(object);
}

// Absent: the server's default span from now. False for another form.
bool ReadExpirationTime(json_t *request, int64_t now, int64_t *expirationTime)
{
   json_t *value = json_object_get(request, "expirationTime");
   if (value == nullptr)
   {
      *expirationTime = now + ConfigReadInt(L"Objects.Nodes.DefaultDecommissionExpirationTime", 30) * SECONDS_PER_DAY;
      return true;
   }
   return ReadJsonTimestamp(value, expirationTime) && (!json_is_string(value) || (*expirationTime != 0));
}

bool ReadClearIpAddresses(json_t *request, bool *clear)
{
   json_t *value = json_object_get(request, "clearIpAddresses");
   if ((value != nullptr) && !json_is_boolean(value))
      return false;
   *clear = json_is_true(value);
   return true;
}
} // namespace

int H_ObjectSetManaged(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, &status);
   if (object == nullptr)
      return status;
   if (IsTemplateClass(object->getObjectClass()))
   {
      context->setErrorResponse("Incompatible operation");
      return 400;
   }
   json_t *request = RequireRequestDocument(context, "H_ObjectSetManaged");
   if (request == nullptr)
      return 400;
   bool managed = GetJsonBoolean(request, "managed");
   if (!object->isManagementStatusChangeAllowed(managed))
   {
      context->setErrorResponse("Management status change is not allowed for this object");
      return 400;
   }
   object->setMgmtStatus(managed);
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Object %ls set to %ls state", object->getName(),
                          managed ? L"managed" : L"unmanaged");
   return StoreObjectTreeChange(context, object) ? 204 : 503;
}

int H_ObjectDecommission(Context *context)
{
   int status;
   std::shared_ptr<Node> node =
       FindNodeToCommission(context, L"Access denied on decommission node %ls", "Only nodes can be decommissioned", &status);
   if (node == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_ObjectDecommission");
   if (request == nullptr)
      return 400;
   int64_t now = time(nullptr);
   int64_t expirationTime;
   if (!ReadExpirationTime(request, now, &expirationTime))
   {
      context->setErrorResponse("Invalid expirationTime format");
      return 400;
   }
   if (expirationTime <= now)
   {
      context->setErrorResponse("Expiration time must be in the future");
      return 400;
   }
   if (expirationTime >= FIRST_TIME_OUT_OF_RANGE)
   {
      context->setErrorResponse("Expiration time is out of range");
      return 400;
   }
   bool clearIpAddresses;
   if (!ReadClearIpAddresses(request, &clearIpAddresses))
   {
      context->setErrorResponse("Invalid clearIpAddresses value");
      return 400;
   }
   node->decommission(static_cast<time_t>(expirationTime), clearIpAddresses);
   context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Node %ls decommissioned, expiration time %u, clear IP addresses: %ls",
                          node->getName(), static_cast<uint32_t>(expirationTime), clearIpAddresses ? L"yes" : L"no");
   if (!StoreObjectChange(context, node))
      return 503;
   json_t *answer = json_object();
   json_object_set_new(answer, "expirationTime", json_string(FormatISO8601Timestamp(expirationTime).c_str()));
   json_object_set_new(answer, "clearIpAddresses", json_boolean(clearIpAddresses));
   return AnswerWithDocument(context, answer, 200);
}

int H_ObjectRecommission(Context *context)
{
   int status;
   std::shared_ptr<Node> node =
       FindNodeToCommission(context, L"Access denied on recommission node %ls", "Only nodes can be recommissioned", &status);
   if (node == nullptr)
      return status;
   if (node->getDecommissionTime() == 0)
   {
      context->setErrorResponse("Node is not decommissioned");
      return 409;
   }
   node->recommission();
   context->writeAuditLog(L"OBJECTS", true, node->getId(), L"Node %ls recommissioned", node->getName());
   return StoreObjectChange(context, node) ? 204 : 503;
}

int H_ObjectWakeUp(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, &status);
   if (object == nullptr)
      return status;
   int objectClass = object->getObjectClass();
   if ((objectClass != OBJECT_NODE) && (objectClass != OBJECT_INTERFACE))
   {
      context->setErrorResponse("Wake-on-LAN is supported only for nodes and interfaces");
      return 400;
   }
   if (!object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL))
   {
      context->writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on sending Wake-on-LAN packet to object %ls", object->getName());
      return 403;
   }
   uint32_t rcc = (objectClass == OBJECT_NODE) ? static_cast<Node &>(*object).wakeUp() : static_cast<Interface &>(*object).wakeUp();
   if (rcc == RCC_SUCCESS)
   {
      context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Wake-on-LAN packet sent to object %ls", object->getName());
      return 204;
   }
   context->writeAuditLog(L"OBJECTS", false, object->getId(), L"Cannot send Wake-on-LAN packet to object %ls", object->getName());
   return AnswerResult(context, s_wakeUpAnswers, ANY_OPERATION, rcc, "Cannot send Wake-on-LAN packet");
}
