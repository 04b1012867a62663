// The checks of a business service or prototype for web clients: listed
// and read with the read right on the service, created, changed and
// deleted with the modify right, each change audited with the check before
// and after. A check that runs a script also asks the right to run scripts
// on the service, and one pointed at an object asks the right to read it.
// Checks a prototype or auto-binding made are the server's own and cannot
// be changed.
#include "assets.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-business-service.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>

#include <ovrcc.h>

namespace
{
const char *const CHECK_NOT_FOUND = "Business service check not found";

const ResultAnswer s_checkAnswers[] = {
    {RCC_INVALID_BUSINESS_CHECK_ID, ANY_OPERATION, 404, CHECK_NOT_FOUND},
    {RCC_CHECK_NOT_EDITABLE, ANY_OPERATION, 409,
     "Check was created automatically (from prototype or by auto-binding) and cannot be modified"},
};

bool IsBusinessService(const NetObj &object)
{
   return (object.getObjectClass() == OBJECT_BUSINESSSERVICE) || (object.getObjectClass() == OBJECT_BUSINESSSERVICEPROTOTYPE);
}

// The service or prototype of the request when the user holds the right
// (read or modify); else null with the status, a refusal audited.
std::shared_ptr<BaseBusinessService> GetBusinessServiceFromRequest(Context *context, uint64_t right, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, 0, 0, status);
   if (object == nullptr)
      return nullptr;
   if (!IsBusinessService(*object))
   {
      context->setErrorResponse("Object is not a business service or business service prototype");
      *status = 400;
      return nullptr;
   }
   if (!object->checkAccessRights(context->getUserId(), right))
   {
      context->writeAuditLog(L"OBJECTS", false, object->getId(),
                             (right == OBJECT_ACCESS_READ) ? L"Access denied on reading business service checks of %ls"
                                                           : L"Access denied on modifying business service checks of %ls",
                             object->getName());
      *status = 403;
      return nullptr;
   }
   return std::static_pointer_cast<BaseBusinessService>(object);
}

// The request document; null with the 400 body.
json_t *GetCheckDocument(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      context->setErrorResponse("Missing or invalid JSON body");
   return request;
}

// The ":check-id" check of the request's service, with the service, when
// the user holds the right (and, for a change, a document came); else null
// with the status.
std::shared_ptr<BusinessServiceCheck> GetCheckFromRequest(Context *context, uint64_t right, bool needsDocument,
                                                          std::shared_ptr<BaseBusinessService> *service, int *status)
{
   *service = GetBusinessServiceFromRequest(context, right, status);
   if (*service == nullptr)
      return nullptr;
   if (needsDocument && (GetCheckDocument(context) == nullptr))
   {
      *status = 400;
      return nullptr;
   }
   uint32_t checkId = context->getPlaceholderValueAsUInt32(L"check-id", 0);
   std::shared_ptr<BusinessServiceCheck> check = (checkId != 0) ? (*service)->getCheck(checkId) : nullptr;
   if (check == nullptr)
   {
      context->setErrorResponse(CHECK_NOT_FOUND);
      *status = 404;
   }
   return check;
}

// What a check's new settings ask beyond the modify right, as for clients
// of the message protocol: a check's script runs with the server's rights,
// so a check that runs one asks the right to run scripts on the service;
// and the object it points at must be one the user may read, or the
// check's state would tell of that object. A refusal is audited.
bool MayApplyCheckSettings(Context *context, const BaseBusinessService &service, json_t *request, const BusinessServiceCheck *current)
{
   uint32_t userId = context->getUserId();
   bool permitted =
       !BusinessServiceCheck::RunsScriptAfter(request, current) || service.checkAccessRights(userId, OBJECT_ACCESS_EXECUTE_SCRIPT);
   json_t *related = json_object_get(request, "relatedObjectId");
   if (permitted && json_is_integer(related) && (json_integer_value(related) > 0) && (json_integer_value(related) <= UINT32_MAX))
   {
      std::shared_ptr<NetObj> object = FindObjectById(static_cast<uint32_t>(json_integer_value(related)));
      permitted = (object != nullptr) && object->checkAccessRights(userId, OBJECT_ACCESS_READ);
   }
   if (!permitted)
      context->writeAuditLog(L"OBJECTS", false, service.getId(), L"Access denied on modifying business service checks of %ls",
                             service.getName());
   return permitted;
}

// Why the core refused a change of a check: the validation's own text for
// an invalid field or a script that does not compile.
int BusinessServiceCheckErrorResponse(Context *context, uint32_t rcc, const String &errorText)
{
   if (rcc == RCC_INVALID_ARGUMENT)
      return AnswerFormattedReason(context, 400, L"%ls", errorText.cstr());
   if (rcc == RCC_SCRIPT_COMPILATION_ERROR)
      return AnswerFormattedReason(context, 400, L"Script compilation error: %ls", errorText.cstr());
   return AnswerResult(context, s_checkAnswers, ANY_OPERATION, rcc, "Internal server error");
}
} // namespace

int H_BusinessServiceCheckList(Context *context)
{
   int status;
   std::shared_ptr<BaseBusinessService> service = GetBusinessServiceFromRequest(context, OBJECT_ACCESS_READ, &status);
   if (service == nullptr)
      return status;
   json_t *checks = json_array();
   for (const std::shared_ptr<BusinessServiceCheck> &check : service->getChecks())
      json_array_append_new(checks, check->toJson());
   return AnswerWithDocument(context, checks, 200);
}

int H_BusinessServiceCheckCreate(Context *context)
{
   int status;
   std::shared_ptr<BaseBusinessService> service = GetBusinessServiceFromRequest(context, OBJECT_ACCESS_MODIFY, &status);
   if (service == nullptr)
      return status;
   json_t *request = GetCheckDocument(context);
   if (request == nullptr)
      return 400;
   if (!MayApplyCheckSettings(context, *service, request, nullptr))
      return 403;
   std::shared_ptr<BusinessServiceCheck> check;
   String errorText;
   uint32_t rcc = service->createCheckFromJSON(request, &check, &errorText);
   if (rcc != RCC_SUCCESS)
      return BusinessServiceCheckErrorResponse(context, rcc, errorText);
   json_t *json = check->toJson();
   context->writeAuditLogWithValues(L"OBJECTS", true, service->getId(), nullptr, json, L"Business service check [%u] created in %ls",
                                    check->getId(), service->getName());
   if (!StoreObjectChange(context, service))
   {
      json_decref(json);
      return 503;
   }
   return AnswerWithDocument(context, json, 201);
}

int H_BusinessServiceCheckDetails(Context *context)
{
   int status;
   std::shared_ptr<BaseBusinessService> service;
   std::shared_ptr<BusinessServiceCheck> check = GetCheckFromRequest(context, OBJECT_ACCESS_READ, false, &service, &status);
   return (check != nullptr) ? AnswerWithDocument(context, check->toJson(), 200) : status;
}

int H_BusinessServiceCheckUpdate(Context *context)
{
   int status;
   std::shared_ptr<BaseBusinessService> service;
   std::shared_ptr<BusinessServiceCheck> check = GetCheckFromRequest(context, OBJECT_ACCESS_MODIFY, true, &service, &status);
   if (check == nullptr)
      return status;
   json_t *request = context->getRequestDocument();
   if (!MayApplyCheckSettings(context, *service, request, check.get()))
      return 403;
   json_t *oldValue = check->toJson();
   String errorText;
   uint32_t rcc = service->modifyCheckFromJSON(check->getId(), request, &errorText);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      return BusinessServiceCheckErrorResponse(context, rcc, errorText);
   }
   json_t *newValue = check->toJson();
   context->writeAuditLogWithValues(L"OBJECTS", true, service->getId(), oldValue, newValue, L"Business service check [%u] modified in %ls",
                                    check->getId(), service->getName());
   json_decref(oldValue);
   if (!StoreObjectChange(context, service))
   {
      json_decref(newValue);
      return 503;
   }
   return AnswerWithDocument(context, newValue, 200);
}

int H_BusinessServiceCheckDelete(Context *context)
{
   int status;
   std::shared_ptr<BaseBusinessService> service;
   std::shared_ptr<BusinessServiceCheck> check = GetCheckFromRequest(context, OBJECT_ACCESS_MODIFY, false, &service, &status);
   if (check == nullptr)
      return status;
   uint32_t rcc = service->deleteCheck(check->getId());
   if (rcc != RCC_SUCCESS)
      return BusinessServiceCheckErrorResponse(context, rcc, String());
   json_t *oldValue = check->toJson();
   context->writeAuditLogWithValues(L"OBJECTS", true, service->getId(), oldValue, nullptr, L"Business service check [%u] deleted from %ls",
                                    check->getId(), service->getName());
   json_decref(oldValue);
   return StoreObjectChange(context, service) ? 204 : 503;
}
