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

namespace
{
StringMap InputFields(json_t *request)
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
} // namespace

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

StringBuffer ExpandRequestText(Context *context, json_t *request, const wchar_t *text, const std::shared_ptr<NetObj> &object,
                               const Alarm *alarm)
{
   StringMap inputFields = InputFields(request);
   bool runScriptMacros = object->checkAccessRights(context->getUserId(), OBJECT_ACCESS_CONTROL);
   return ExpandText(text, object, alarm, nullptr, nullptr, context->getLoginName(), nullptr, nullptr, &inputFields, nullptr,
                     runScriptMacros);
}

int H_ObjectExpandText(Context *context)
{
   int status;
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_READ, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   json_t *request = RequireRequestDocument(context, "H_ObjectExpandText");
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "text")))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_ObjectExpandText: missing text parameter");
      context->setErrorResponse("Text parameter is missing");
      return 400;
   }
   bool alarmAllowed;
   std::unique_ptr<Alarm> alarm = ReadRequestAlarm(context, request, *object, "H_ObjectExpandText", &alarmAllowed);
   if (!alarmAllowed)
      return 400;
   StringBuffer expanded = ExpandRequestText(context, request, GetJsonText(request, "text").cstr(), object, alarm.get());
   json_t *answer = json_object();
   json_object_set_new(answer, "expandedText", json_string_w(expanded.cstr()));
   return AnswerWithDocument(context, answer, 200);
}
