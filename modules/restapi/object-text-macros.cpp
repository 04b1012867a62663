// Macro expansion of texts on an object for web clients: the alarm a
// request names, the input fields it fills in and the expand-text route.
#include "object-operations.h"
#include "object-requests.h"
#include "object-text-macros.h"
#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-macros.h>

#include <ovjson.h>
#include <ovlog.h>
#include <ovstrmap.h>

#define DEBUG_TAG L"restapi"

StringMap ReadRequestInputFields(json_t *request)
{
   StringMap fields;
   json_t *members = json_object_get(request, "inputFields");
   const char *name;
   json_t *value;
   json_object_foreach(members, name, value)
   {
      if (json_is_string(value))
         fields.set(String(name).cstr(), String(json_string_value(value)).cstr());
   }
   return fields;
}

namespace
{
// Null with ok false for an alarm the user may not see.
std::unique_ptr<Alarm> ReadRequestAlarm(Context *context, json_t *request, const NetObj &object, const char *handlerName, bool *ok)
{
   *ok = true;
   uint32_t alarmId = static_cast<uint32_t>(GetJsonInteger(request, "alarmId"));
   std::unique_ptr<Alarm> alarm((alarmId != 0) ? FindAlarmById(alarmId) : nullptr);
   if (alarm == nullptr)
      return alarm;
   if (object.checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ_ALARMS) &&
       alarm->checkCategoryAccess(context->getUserId(), context->getSystemAccessRights()))
      return alarm;
   ovlog_debug_tag(DEBUG_TAG, 6, L"%hs: alarm ID is provided but user has no access to that alarm", handlerName);
   context->setErrorResponse("Alarm ID is provided but user has no access to that alarm");
   *ok = false;
   return nullptr;
}
} // namespace

bool ReadMacroText(Context *context, const NetObj &object, const MacroTextRequest &shape, MacroText *read)
{
   read->document = RequireRequestDocument(context, shape.handlerName);
   if (read->document == nullptr)
      return false;
   if (!json_is_string(json_object_get(read->document, shape.textMember)))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"%hs: %ls", shape.handlerName, shape.missingText);
      context->setErrorResponse(shape.missingReason);
      return false;
   }
   read->text = GetJsonText(read->document, shape.textMember);
   bool alarmAllowed;
   read->alarm = ReadRequestAlarm(context, read->document, object, shape.handlerName, &alarmAllowed);
   return alarmAllowed;
}

StringBuffer ExpandRequestText(Context *context, const MacroText &read, const std::shared_ptr<NetObj> &object)
{
   StringMap inputFields = ReadRequestInputFields(read.document);
   bool runScriptMacros = object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL);
   return ExpandText(read.text.cstr(), object, read.alarm.get(), nullptr, nullptr, context->getLoginName(), nullptr, nullptr, &inputFields,
                     nullptr, runScriptMacros);
}

int H_ObjectExpandText(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   MacroText read;
   if (!ReadMacroText(context, *object, {"H_ObjectExpandText", "text", L"missing text parameter", "Text parameter is missing"}, &read))
      return 400;
   StringBuffer expanded = ExpandRequestText(context, read, object);
   json_t *answer = json_object();
   json_object_set_new(answer, "expandedText", json_string_w(expanded.cstr()));
   return AnswerWithDocument(context, answer, 200);
}
