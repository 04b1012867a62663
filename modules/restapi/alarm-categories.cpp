// Alarm categories for those who configure the event processing policy:
// the list, one category, and creating, changing and deleting one. A
// category that a policy rule assigns stays, so no rule names one gone.
#include "alarms.h"
#include "result-answers.h"

#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-policy.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
// The category as it is now; no body when it went meanwhile.
int AnswerCategory(Context *context, int status, uint32_t categoryId)
{
   json_t *category = GetAlarmCategoryAsJson(categoryId);
   if (category != nullptr)
   {
      context->setJsonResponse(category);
      json_decref(category);
   }
   return status;
}

// The category of ":category-id" when it exists and the user may configure
// the policy; otherwise 0 with the status to answer in *status.
uint32_t GetCategoryIdFromRequest(Context *context, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
   {
      *status = 403;
      return 0;
   }
   uint32_t categoryId = context->getPlaceholderValueAsUInt32(L"category-id", 0);
   if (categoryId == 0)
   {
      *status = 400;
      return 0;
   }
   if (!IsValidAlarmCategory(categoryId))
   {
      *status = 404;
      return 0;
   }
   return categoryId;
}

bool IsCategoryUsedByPolicy(uint32_t categoryId)
{
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   return (policy != nullptr) && policy->isCategoryInUse(categoryId);
}

// Creates (identifier 0) or changes the category from the request.
int SaveCategory(Context *context, uint32_t categoryId, json_t *request, const wchar_t *change, int successStatus)
{
   uint32_t rcc = ModifyAlarmCategoryFromJson(categoryId, request, &categoryId);
   if (rcc != RCC_SUCCESS)
      return AnswerAlarmResult(context, rcc, "Database failure");
   context->writeAuditLog(L"SYSCFG", true, 0, L"Alarm category [%u] %ls via REST API", categoryId, change);
   return AnswerCategory(context, successStatus, categoryId);
}
} // namespace

int H_AlarmCategoryList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   json_t *categories = GetAlarmCategoriesAsJson();
   return AnswerWithDocument(context, categories, 200);
}

int H_AlarmCategoryDetails(Context *context)
{
   int status;
   uint32_t categoryId = GetCategoryIdFromRequest(context, &status);
   return (categoryId != 0) ? AnswerCategory(context, 200, categoryId) : status;
}

int H_AlarmCategoryCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_EPP))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "name")))
   {
      context->setErrorResponse("Missing or invalid name field");
      return 400;
   }
   return SaveCategory(context, 0, request, L"created", 201);
}

int H_AlarmCategoryUpdate(Context *context)
{
   int status;
   uint32_t categoryId = GetCategoryIdFromRequest(context, &status);
   if (categoryId == 0)
      return status;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   return SaveCategory(context, categoryId, request, L"updated", 200);
}

int H_AlarmCategoryDelete(Context *context)
{
   int status;
   uint32_t categoryId = GetCategoryIdFromRequest(context, &status);
   if (categoryId == 0)
      return status;
   if (IsCategoryUsedByPolicy(categoryId))
   {
      context->setErrorResponse("Alarm category is in use by one or more event processing policy rules");
      return 409;
   }
   uint32_t rcc = DeleteAlarmCategory(categoryId);
   if (rcc != RCC_SUCCESS)
      return AnswerAlarmResult(context, rcc, "Database failure");
   context->writeAuditLog(L"SYSCFG", true, 0, L"Alarm category [%u] deleted via REST API", categoryId);
   return 204;
}
