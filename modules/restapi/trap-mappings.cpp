// SNMP trap to event mappings: listed, read, created, changed and deleted.
// A change refused for want of the right is audited as such, since trap
// mappings decide which events the server raises.
#include "device-access-registries.h"
#include "result-answers.h"

#include <ovcore-comm-trap-mappings.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
const ResultAnswer TRAP_MAPPING_ANSWERS[] = {
   {RCC_INVALID_ARGUMENT, ANY_OPERATION, 400, "Invalid trap OID or parameter OID"},
   {RCC_INVALID_EVENT_CODE, ANY_OPERATION, 400, "Invalid event code"},
   {RCC_NO_SUCH_TRAP_MAPPING, ANY_OPERATION, 404, nullptr},
};

bool MayChangeTrapMappings(Context *context)
{
   if (context->checkSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
      return true;
   context->writeAuditLog(L"SYSCFG", false, 0, L"Access denied on trap configuration update");
   return false;
}

int AnswerFailure(Context *context, uint32_t rcc)
{
   return AnswerResult(context, TRAP_MAPPING_ANSWERS, ANY_OPERATION, rcc);
}

// Audits the change with both forms (released here) and answers the new
// one, or nothing when there is none, with the status.
int AnswerChange(Context *context, uint32_t id, json_t *oldValue, json_t *newValue, const wchar_t *auditFormat, int status)
{
   context->writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, auditFormat, id);
   json_decref(oldValue);
   return (newValue != nullptr) ? AnswerWithDocument(context, newValue, status) : status;
}
} // namespace

int H_SnmpTrapMappingList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
      return 403;
   return AnswerWithDocument(context, GetTrapMappingsAsJson(), 200);
}

int H_SnmpTrapMappingDetails(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_CONFIGURE_TRAPS))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"trap-id", 0);
   if (id == 0)
      return 400;
   json_t *mapping = GetTrapMappingAsJson(id);
   return (mapping != nullptr) ? AnswerWithDocument(context, mapping, 200) : 404;
}

int H_SnmpTrapMappingCreate(Context *context)
{
   if (!MayChangeTrapMappings(context))
      return 403;
   json_t *request = RequireRequestDocument(context, "H_SnmpTrapMappingCreate");
   if ((request == nullptr) || !ValidateTrapMappingDocument(context, request, true))
      return 400;
   uint32_t id = 0;
   uint32_t rcc = CreateTrapMappingFromJson(request, &id);
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, rcc);
   return AnswerChange(context, id, nullptr, GetTrapMappingAsJson(id), L"Trap mapping [%u] created", 201);
}

int H_SnmpTrapMappingUpdate(Context *context)
{
   if (!MayChangeTrapMappings(context))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"trap-id", 0);
   if (id == 0)
      return 400;
   json_t *request = RequireRequestDocument(context, "H_SnmpTrapMappingUpdate");
   if ((request == nullptr) || !ValidateTrapMappingDocument(context, request, false))
      return 400;
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   uint32_t rcc = ModifyTrapMappingFromJson(id, request, &oldValue, &newValue);
   if (rcc != RCC_SUCCESS)
      return AnswerFailure(context, rcc);
   return AnswerChange(context, id, oldValue, newValue, L"Trap mapping [%u] updated", 200);
}

int H_SnmpTrapMappingDelete(Context *context)
{
   if (!MayChangeTrapMappings(context))
      return 403;
   uint32_t id = context->getPlaceholderValueAsUInt32(L"trap-id", 0);
   if (id == 0)
      return 400;
   json_t *oldValue = GetTrapMappingAsJson(id);
   if (oldValue == nullptr)
      return 404;
   uint32_t rcc = DeleteTrapMapping(id);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      return AnswerFailure(context, rcc);
   }
   return AnswerChange(context, id, oldValue, nullptr, L"Trap mapping [%u] deleted", 204);
}
