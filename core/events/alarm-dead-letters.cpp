// The dead-letter log of alarm changes the database would not take: each written as a line
// of JSON to a file in the data directory, so that no change is lost without trace.
#include "alarm-dead-letters.h"

#include "ovcore-kernel-config.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <cstdio>
#include <ctime>

static const wchar_t DEAD_LETTER_DEBUG_TAG[] = L"alarm";

std::wstring GetAlarmDeadLetterFileName()
{
   return std::wstring(g_orvanedDataDir) + L"/alarm-dead-letters.log";
}

static const char *WriteKindName(int kind)
{
   switch (kind)
   {
   case ALARM_WRITE_INSERT:
      return "insert";
   case ALARM_WRITE_DELETE:
      return "delete";
   default:
      return "update";
   }
}

static json_t *DeadLetterToJson(const AlarmDbWriteRequest &r, const wchar_t *reason)
{
   char guid[64];
   json_t *json = json_object();
   json_object_set_new(json, "parkedAt", json_integer(static_cast<json_int_t>(time(nullptr))));
   json_object_set_new(json, "reason", json_string_w(reason));
   json_object_set_new(json, "kind", json_string(WriteKindName(r.kind)));
   json_object_set_new(json, "alarmId", json_integer(r.alarmId));
   json_object_set_new(json, "parentAlarmId", json_integer(r.parentAlarmId));
   json_object_set_new(json, "sourceEventId", json_integer(static_cast<json_int_t>(r.sourceEventId)));
   json_object_set_new(json, "sourceObjectId", json_integer(r.sourceObjectId));
   json_object_set_new(json, "zoneUIN", json_integer(r.zoneUIN));
   json_object_set_new(json, "eventCode", json_integer(r.eventCode));
   json_object_set_new(json, "dciId", json_integer(r.dciId));
   json_object_set_new(json, "currentSeverity", json_integer(r.currentSeverity));
   json_object_set_new(json, "originalSeverity", json_integer(r.originalSeverity));
   json_object_set_new(json, "state", json_integer(r.state));
   json_object_set_new(json, "helpDeskState", json_integer(r.helpDeskState));
   json_object_set_new(json, "ackByUser", json_integer(static_cast<int32_t>(r.ackByUser)));
   json_object_set_new(json, "resolvedByUser", json_integer(static_cast<int32_t>(r.resolvedByUser)));
   json_object_set_new(json, "termByUser", json_integer(static_cast<int32_t>(r.termByUser)));
   json_object_set_new(json, "repeatCount", json_integer(r.repeatCount));
   json_object_set_new(json, "timeout", json_integer(r.timeout));
   json_object_set_new(json, "timeoutEvent", json_integer(r.timeoutEvent));
   json_object_set_new(json, "creationTime", json_integer(r.creationTime));
   json_object_set_new(json, "lastChangeTime", json_integer(r.lastChangeTime));
   json_object_set_new(json, "lastStateChangeTime", json_integer(r.lastStateChangeTime));
   json_object_set_new(json, "ackTimeout", json_integer(r.ackTimeout));
   json_object_set_new(json, "ruleGuid", r.ruleGuid.isNull() ? json_string("") : json_string(r.ruleGuid.toStringA(guid)));
   json_object_set_new(json, "message", json_string_w(r.message.cstr()));
   json_object_set_new(json, "key", json_string_w(r.key.cstr()));
   json_object_set_new(json, "helpDeskRef", json_string_w(r.helpDeskRef.cstr()));
   json_object_set_new(json, "ruleDescription", json_string_w(r.ruleDescription.cstr()));
   json_object_set_new(json, "eventTags", json_string_w(r.eventTags.cstr()));
   json_object_set_new(json, "rcaScriptName", json_string_w(r.rcaScriptName.cstr()));
   json_object_set_new(json, "impact", json_string_w(r.impact.cstr()));
   json_object_set_new(json, "categories", json_string_w(r.categories.cstr()));
   return json;
}

bool WriteAlarmDeadLetter(const AlarmDbWriteRequest &request, const wchar_t *reason)
{
   std::wstring fileName = GetAlarmDeadLetterFileName();
   json_t *json = DeadLetterToJson(request, reason);
   char *line = json_dumps(json, JSON_COMPACT);
   json_decref(json);
   FILE *file = fopen(WideToUTF8(fileName.c_str()).c_str(), "a");
   bool written = (file != nullptr) && (fprintf(file, "%s\n", line) > 0);
   if (file != nullptr)
      written = (fclose(file) == 0) && written;
   free(line);
   if (!written)
      ovlog_write_tag(OVLOG_ERROR, DEAD_LETTER_DEBUG_TAG, L"Change of alarm %u could not be written to the dead-letter log %ls either",
                      request.alarmId, fileName.c_str());
   return written;
}
