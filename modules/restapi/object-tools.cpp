// The object tool definitions for web clients: the tools a user may use,
// overall or offered on one object, one tool's definition, and the changes
// that users who manage object tools make. The JSON forms are the store's,
// passed through as they stand.
#include "object-requests.h"
#include "object-tools.h"
#include "result-answers.h"

#include <ovcore-config-tools-object-tools.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

namespace
{
constexpr uint32_t STORE_CHANGE = 0x1;

const ResultAnswer STORE_ANSWERS[] = {
    {RCC_INVALID_REQUEST, STORE_CHANGE, 400, "Missing or invalid tool type"},
    {RCC_INVALID_OBJECT_NAME, STORE_CHANGE, 400, "Missing or invalid tool name"},
    {RCC_INVALID_TOOL_ID, STORE_CHANGE, 404, nullptr},
};

bool HasFullAccess(Context *context)
{
   return context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS);
}

int AnswerToolList(Context *context, uint32_t objectId)
{
   json_t *tools = GetObjectToolsIntoJSON(context->getUserId(), HasFullAccess(context), context->getQueryParameter("types"), objectId);
   if (tools == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return AnswerWithDocument(context, tools, 200);
}

// The stored tool after a change, answered with the status.
int AnswerChangedTool(Context *context, uint32_t toolId, const wchar_t *auditFormat, int status)
{
   json_t *tool = GetObjectToolIntoJSON(toolId, context->getUserId(), true);
   if ((tool == nullptr) || json_is_null(tool))
   {
      json_decref(tool);
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, auditFormat, toolId);
   return AnswerWithDocument(context, tool, status);
}

// Creation and replacement: the right, the tool (replacement only) and the document.
json_t *ReadToolChange(Context *context, const char *handlerName, bool replaces, uint32_t *toolId, int *status)
{
   *status = 0;
   if (!HasFullAccess(context))
   {
      *status = 403;
      return nullptr;
   }
   if (replaces && ((*toolId = context->getPlaceholderValueAsUInt32(L"tool-id", 0)) == 0))
   {
      *status = 400;
      return nullptr;
   }
   json_t *document = RequireRequestDocument(context, handlerName);
   if (document == nullptr)
   {
      context->setErrorResponse("Missing request body");
      *status = 400;
   }
   return document;
}

// Deletion and status changes: the right and the tool identifier; 0 when
// the request may go on.
int ReadToolOperation(Context *context, uint32_t *toolId)
{
   if (!HasFullAccess(context))
      return 403;
   *toolId = context->getPlaceholderValueAsUInt32(L"tool-id", 0);
   return (*toolId == 0) ? 400 : 0;
}

int ChangeToolStatus(Context *context, bool enable)
{
   uint32_t toolId;
   if (int refusal = ReadToolOperation(context, &toolId); refusal != 0)
      return refusal;
   if (ChangeObjectToolStatus(toolId, enable) != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, L"Object tool [%u] %ls", toolId, enable ? L"enabled" : L"disabled");
   return 204;
}
} // namespace

int H_ObjectTools(Context *context)
{
   return AnswerToolList(context, 0);
}

int H_ObjectToolsForObject(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   return AnswerToolList(context, object->getId());
}

int H_ObjectToolDetails(Context *context)
{
   uint32_t toolId = context->getPlaceholderValueAsUInt32(L"tool-id", 0);
   if (toolId == 0)
      return 400;
   json_t *tool = GetObjectToolIntoJSON(toolId, context->getUserId(), HasFullAccess(context));
   if (tool == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   if (json_is_null(tool))
   {
      json_decref(tool);
      return 403;
   }
   return AnswerWithDocument(context, tool, 200);
}

int H_ObjectToolCreate(Context *context)
{
   uint32_t toolId = 0;
   int status;
   json_t *document = ReadToolChange(context, "H_ObjectToolCreate", false, &toolId, &status);
   if (document == nullptr)
      return status;
   uint32_t rcc = CreateObjectToolFromJson(document, &toolId);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, STORE_ANSWERS, STORE_CHANGE, rcc);
   return AnswerChangedTool(context, toolId, L"Object tool [%u] created", 201);
}

int H_ObjectToolUpdate(Context *context)
{
   uint32_t toolId = 0;
   int status;
   json_t *document = ReadToolChange(context, "H_ObjectToolUpdate", true, &toolId, &status);
   if (document == nullptr)
      return status;
   uint32_t rcc = UpdateObjectToolFromJson(toolId, document);
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, STORE_ANSWERS, STORE_CHANGE, rcc);
   return AnswerChangedTool(context, toolId, L"Object tool [%u] updated", 200);
}

int H_ObjectToolDelete(Context *context)
{
   uint32_t toolId;
   if (int refusal = ReadToolOperation(context, &toolId); refusal != 0)
      return refusal;
   uint32_t rcc = DeleteObjectToolFromDB(toolId);
   if (rcc == RCC_INVALID_TOOL_ID)
      return 404;
   if (rcc != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, L"Object tool [%u] deleted", toolId);
   return 204;
}

int H_ObjectToolEnable(Context *context)
{
   return ChangeToolStatus(context, true);
}

int H_ObjectToolDisable(Context *context)
{
   return ChangeToolStatus(context, false);
}
