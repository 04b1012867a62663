// An object tool run on an object for a web client: the checks of the
// request, the tool, the user's rights on tool, object and alarm, then the
// run, answered with its result or, for a streamed run, with the token of
// its output WebSocket.
#include "object-text-macros.h"
#include "object-tool-runs.h"
#include "object-tools.h"
#include "result-answers.h"

#include <ovcore-config-tools-object-tools.h>
#include <ovcore-nodes-object-tools.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>

#include <ovrcc.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <strings.h>

namespace
{
constexpr size_t MAX_LOGIN_NAME_LENGTH = 63;

// An integer, a numeric string in any base or true; false too when
// falseIsZero. Anything else fails.
bool ReadIdentifier(json_t *request, const char *member, bool falseIsZero, uint32_t *value)
{
   json_t *field = json_object_get(request, member);
   if (json_is_integer(field) || json_is_string(field) || json_is_true(field) || (falseIsZero && json_is_false(field)))
   {
      *value = static_cast<uint32_t>(GetJsonInteger(request, member));
      return true;
   }
   return false;
}

bool IsStreamRequested(json_t *request)
{
   json_t *field = json_object_get(request, "stream");
   if (json_is_string(field))
      return strcasecmp(json_string_value(field), "true") == 0;
   return json_is_true(field) || (json_is_integer(field) && (json_integer_value(field) != 0));
}

// The remote command of an SSH tool is one text that the device's shell
// parses, so a value put into it may hold only what no shell reads as
// syntax: letters, digits, blanks and " -_.,:/@=+%".
bool IsPlainSshValue(const wchar_t *value)
{
   for (const wchar_t *c = value; *c != 0; c++)
   {
      if (!iswalnum(*c) && (wcschr(L" -_.,:/@=+%", *c) == nullptr))
         return false;
   }
   return true;
}

bool AreInputFieldsPlain(const StringMap &inputFields)
{
   for (const KeyValuePair<const wchar_t> &field : inputFields)
   {
      if (!IsPlainSshValue(field.value))
         return false;
   }
   return true;
}

bool IsTableToolType(int32_t type)
{
   return (type == OBJECT_TOOL_SNMP_TABLE) || (type == OBJECT_TOOL_AGENT_LIST) || (type == OBJECT_TOOL_AGENT_TABLE);
}

// Read on the object for tables; read on the object and control on the node
// that serves it for SSH commands; control on the object for the rest.
int CheckObjectRights(Context *context, const ObjectToolRun &run)
{
   uint32_t userId = context->getUserId();
   if (run.type == OBJECT_TOOL_SSH_COMMAND)
   {
      std::shared_ptr<Node> node = GetParentNodeForObjectTool(run.object);
      if (node == nullptr)
      {
         context->setErrorResponse("SSH command not supported for this object");
         return 400;
      }
      return (run.object->checkAccessRights(userId, OBJECT_ACCESS_READ) && node->checkAccessRights(userId, OBJECT_ACCESS_CONTROL)) ? 0
                                                                                                                                   : 403;
   }
   return run.object->checkAccessRights(userId, IsTableToolType(run.type) ? OBJECT_ACCESS_READ : OBJECT_ACCESS_CONTROL) ? 0 : 403;
}

// The tool's definition and the user's right to it; 0 when the run may go on.
int ReadTool(Context *context, ObjectToolRun *run)
{
   wchar_t *data = nullptr;
   uint32_t rcc = GetObjectToolType(run->toolId, &run->type, &data, &run->flags);
   run->data = String(data);
   MemFree(data);
   if (rcc == RCC_INVALID_TOOL_ID)
   {
      context->setErrorResponse("Object tool not found");
      return 404;
   }
   if (rcc != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_MANAGE_TOOLS) && !CheckObjectToolAccess(run->toolId, context->getUserId()))
      return 403;
   if (run->flags & OBJECT_TOOL_DISABLED)
   {
      context->setErrorResponse("Object tool is disabled");
      return 400;
   }
   if ((run->type == OBJECT_TOOL_COMMAND) || (run->type == OBJECT_TOOL_FILE_DOWNLOAD))
   {
      context->setErrorResponse("This tool type can only be executed by the client");
      return 400;
   }
   return 0;
}

// The alarm of the macros: one the user may not see refuses the run, one
// that does not exist is no context.
int ReadAlarm(Context *context, json_t *request, ObjectToolRun *run)
{
   uint32_t alarmId = 0;
   if (!ReadIdentifier(request, "alarmId", true, &alarmId) || (alarmId == 0))
      return 0;
   run->alarm.reset(FindAlarmById(alarmId));
   if (run->alarm == nullptr)
      return 0;
   if (!run->object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ_ALARMS) ||
       !run->alarm->checkCategoryAccess(context->getUserId(), context->getSystemAccessRights()))
   {
      context->setErrorResponse("Access denied to alarm");
      return 403;
   }
   return 0;
}

int StartStreaming(Context *context, std::unique_ptr<ObjectToolRun> run)
{
   String inputFieldsText = BuildAuditInputFieldsString(run->inputFields, &run->passwordFields);
   std::shared_ptr<NetObj> object = run->object;
   uuid token = StartStreamingObjectTool(std::move(run));
   char text[64];
   token.toStringA(text);
   std::string url = std::string("/v1/object-tools/output/") + text;
   context->writeAuditLog(L"OBJECTS", true, object->getId(), L"Started streaming tool execution on object %ls [%u]%ls", object->getName(),
                          object->getId(), inputFieldsText.cstr());
   return AnswerWithDocument(context, json_pack("{ssss}", "token", text, "wsUrl", url.c_str()), 202);
}
} // namespace

int H_ObjectToolExecute(Context *context)
{
   auto run = std::make_unique<ObjectToolRun>();
   run->toolId = context->getPlaceholderValueAsUInt32(L"tool-id", 0);
   if (run->toolId == 0)
      return 400;
   json_t *request = RequireRequestDocument(context, "H_ObjectToolExecute");
   if (request == nullptr)
   {
      context->setErrorResponse("Missing request body");
      return 400;
   }
   uint32_t objectId = 0;
   if (!ReadIdentifier(request, "objectId", false, &objectId) || (objectId == 0))
   {
      context->setErrorResponse("Missing or invalid objectId");
      return 400;
   }
   if (int refusal = ReadTool(context, run.get()); refusal != 0)
      return refusal;
   run->object = FindObjectById(objectId);
   if (run->object == nullptr)
   {
      context->setErrorResponse("Object not found");
      return 404;
   }
   if (int refusal = CheckObjectRights(context, *run); refusal != 0)
      return refusal;
   if (GetObjectToolPasswordFields(run->toolId, &run->passwordFields) != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   if (int refusal = ReadAlarm(context, request, run.get()); refusal != 0)
      return refusal;
   run->inputFields = ReadRequestInputFields(request);
   if ((run->type == OBJECT_TOOL_SSH_COMMAND) && !AreInputFieldsPlain(run->inputFields))
   {
      context->setErrorResponse("Input field value not allowed in SSH command");
      return 400;
   }
   run->userId = context->getUserId();
   run->loginName = String(context->getLoginName()).substring(0, MAX_LOGIN_NAME_LENGTH);
   if (IsStreamRequested(request) && CanStreamObjectTool(run->type) && run->generatesOutput())
      return StartStreaming(context, std::move(run));
   return ExecuteObjectToolNow(context, *run);
}
