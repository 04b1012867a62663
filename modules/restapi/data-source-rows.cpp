// The dashboard data source's rows of alarms and of object status under a
// root object, each row with the column titles the dashboard shows.
#include "alarms.h"
#include "data-source.h"
#include "result-answers.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <ovjson.h>
#include <ovlog.h>

#define DEBUG_TAG L"restapi"

namespace
{
// The severity code is the index, so the order of the names must not change. The upper bound
// follows the array's length: with nine names, 4 gives "Critical" and 8 gives "Testing", while 9
// or -1 gives "Unknown", the same text as code 5.
const char *SeverityName(int severity)
{
   static const char *const names[] = {"Normal", "Warning", "Minor", "Major", "Critical", "Unknown", "Unmanaged", "Disabled", "Testing"};
   return ((severity >= 0) && (severity < static_cast<int>(sizeof(names) / sizeof(names[0])))) ? names[severity] : "Unknown";
}

// Indexed by state code like SeverityName, but the bound is a literal 4, so a name added to the
// array also needs that number raised.
const char *StateName(int stateCode)
{
   static const char *const names[] = {"Outstanding", "Acknowledged", "Resolved", "Terminated"};
   return ((stateCode >= 0) && (stateCode < 4)) ? names[stateCode] : "Unknown";
}

// Who moved the alarm to its state; empty for an outstanding one.
json_t *StateUserName(const Alarm &alarm)
{
   switch (alarm.getStateCode())
   {
      case ALARM_STATE_ACKNOWLEDGED:
         return AlarmUserNameToJson(alarm.getAckByUser());
      case ALARM_STATE_RESOLVED:
         return AlarmUserNameToJson(alarm.getResolvedByUser());
      case ALARM_STATE_TERMINATED:
         return AlarmUserNameToJson(alarm.getTermByUser());
      // Any code without a case above ends here too. The column then holds an empty string, not
      // null, so it stays a text.
      default:
         return json_string("");
   }
}

// The caller has already looked up the source for its rights check and passes it in, so it is not
// searched for again. Severity and state are given as words, not codes.
json_t *AlarmRow(const Alarm &alarm, const NetObj &source)
{
   json_t *row = json_object();
   json_object_set_new(row, "Id", json_integer(alarm.getAlarmId()));
   json_object_set_new(row, "Severity", json_string(SeverityName(alarm.getCurrentSeverity())));
   json_object_set_new(row, "State", json_string(StateName(alarm.getStateCode())));
   json_object_set_new(row, "Source", json_string_w(FormatObjectDisplayName(source)));
   json_object_set_new(row, "Message", json_string_w(alarm.getMessage()));
   json_object_set_new(row, "Count", json_integer(alarm.getRepeatCount()));
   json_object_set_new(row, "Ack/Resolve by", StateUserName(alarm));
   json_object_set_new(row, "Created", json_timestamp_or_null(alarm.getCreationTime()));
   json_object_set_new(row, "Last Change", json_timestamp_or_null(alarm.getLastChangeTime()));
   return row;
}
} // namespace

String FormatObjectDisplayName(const NetObj &object)
{
   String name(object.getName());
   // Trimming comes before the empty test, so an alias of nothing but spaces counts as none. Name
   // "router1" with alias " Core " gives "router1 (Core)"; with alias "  " it gives just
   // "router1".
   String alias = String(object.getAlias().cstr()).trimmed();
   if (alias.isEmpty())
      return name;
   return name + L" (" + alias + L")";
}

int H_GrafanaGetAlarms(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_GrafanaGetAlarms");
   if (request == nullptr)
      return 400;
   uint32_t userId = context->getUserId();
   uint32_t rootObjectId = static_cast<uint32_t>(GetJsonInteger(request, "rootObjectId"));
   // A zero root names no object, so there is nothing to look up or test here; access then rests
   // on the checks made for each alarm below.
   if (rootObjectId != 0)
   {
      std::shared_ptr<NetObj> root = FindObjectById(rootObjectId);
      if (root == nullptr)
         return 404;
      if (!root->checkAccessRights(userId, OBJECT_ACCESS_READ_ALARMS))
         return 403;
   }

   json_t *rows = json_array();
   for (const std::unique_ptr<Alarm> &alarm : GetAlarms(rootObjectId, true))
   {
      std::shared_ptr<NetObj> source = FindObjectById(alarm->getSourceObject());
      // Access to the root does not decide for the objects below it, so each alarm is tested by
      // its own source and category. Alarms that fail, or whose source can no longer be found, are
      // left out without an error. The null test must come first, as the source is dereferenced
      // next.
      if ((source != nullptr) && source->checkAccessRights(userId, OBJECT_ACCESS_READ_ALARMS) && alarm->checkCategoryAccess(context))
         json_array_append_new(rows, AlarmRow(*alarm, *source));
   }
   return AnswerWithDocument(context, rows, 200);
}

int H_GrafanaGetObjectsStatus(Context *context)
{
   json_t *request = RequireRequestDocument(context, "H_GrafanaGetObjectsStatus");
   if (request == nullptr)
      return 400;
   uint32_t rootObjectId = static_cast<uint32_t>(GetJsonInteger(request, "rootObjectId"));
   // Unlike in H_GrafanaGetAlarms, zero is refused here: the rows are built from the root's
   // children, so there has to be a root.
   if (rootObjectId == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_GrafanaGetObjectsStatus: invalid root object ID");
      context->setErrorResponse("Invalid root object ID");
      return 400;
   }
   std::shared_ptr<NetObj> root = FindObjectById(rootObjectId);
   if (root == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"H_GrafanaGetObjectsStatus: no objects found for root ID %u", rootObjectId);
      return 404;
   }
   uint32_t userId = context->getUserId();
   if (!root->checkAccessRights(userId, OBJECT_ACCESS_READ_ALARMS))
      return 403;

   json_t *rows = json_array();
   // The array must outlive the loop, which works with plain pointers taken from it.
   std::unique_ptr<SharedObjectArray<NetObj>> objects(root->getAllChildren(false));
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      // Containers are skipped even if they are event sources, and so are objects the user may not
      // read. A root with no matching children gives an empty array with 200.
      if (object->isContainerObject() || !object->isEventSource() || !object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      json_t *row = json_object();
      json_object_set_new(row, "Name", json_string_w(FormatObjectDisplayName(*object)));
      // The status goes out as its number, while alarm rows carry the severity as a word.
      json_object_set_new(row, "Status", json_integer(object->getStatus()));
      json_array_append_new(rows, row);
   }
   return AnswerWithDocument(context, rows, 200);
}
