// The "maintenance" skill: maintenance periods started and ended through the
// core's own operations, which post the maintenance events and tell the
// clients. The object is named by identifier or exact name only, and each
// change is audited as the client's request for it is.
#include "aikit.h"
#include "exact-object-lookup.h"
#include "registration.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-security-audit.h>
#include <ovunicode-string.h>

#include <memory>
#include <string>

namespace
{
// The object for a maintenance change by the user; empty, with the object
// set, when the change may be tried.
std::string FindMaintenanceTarget(json_t *arguments, uint32_t userId, std::shared_ptr<NetObj> *object)
{
   std::string refusal = FindExactObject(arguments, "object", -1, userId, AI_OBJECT_NOT_FOUND, object);
   if (!refusal.empty())
      return refusal;
   if (!(*object)->checkAccessRights(userId, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE))
      return Refusal(AI_ACCESS_DENIED);
   if (!(*object)->isMaintenanceApplicable())
      return Refusal("Maintenance mode is not applicable for this object");
   return std::string();
}

std::string F_StartMaintenance(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<NetObj> object;
   std::string refusal = FindMaintenanceTarget(arguments, userId, &object);
   if (!refusal.empty())
      return refusal;
   if (object->getMaintenanceEventId() != 0)
      return Refusal("Object is already in maintenance mode");
   const char *message = GetJsonStringArgument(arguments, "message", "Maintenance period started via AI assistant");
   object->enterMaintenanceMode(userId, UTF8ToWide(message).c_str());
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object->getId(), L"AI assistant started maintenance mode for object %ls [%u]",
                 object->getName(), object->getId());
   return "Maintenance period started for object";
}

std::string F_EndMaintenance(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<NetObj> object;
   std::string refusal = FindMaintenanceTarget(arguments, userId, &object);
   if (!refusal.empty())
      return refusal;
   // Groups pass the end on to their members whatever their own state.
   if (object->isDataCollectionTarget() && (object->getMaintenanceEventId() == 0))
      return Refusal("Object is not in maintenance mode");
   object->leaveMaintenanceMode(userId);
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object->getId(), L"AI assistant ended maintenance mode for object %ls [%u]",
                 object->getName(), object->getId());
   return "Maintenance period ended for object";
}
} // namespace

std::vector<AssistantFunction> MaintenanceFunctions()
{
   AssistantFunctionParameter object("object", "name or ID of an object (mandatory)");
   return {SkillFunction("start-maintenance",
                         "Start maintenance period for given object (node, device, server, workstation, container, etc.). While in "
                         "maintenance mode, object will be monitored but alerts and notifications will be suppressed.",
                         {object, {"message", "optional maintenance message"}}, F_StartMaintenance),
           SkillFunction("end-maintenance", "End maintenance period for given object (node, device, server, workstation, container, etc.).",
                         {object}, F_EndMaintenance)};
}
