// The dead-letter log of alarm changes the database would not take: each a line of JSON in a
// file of the data directory, written whole through a new file put in its place, and read back
// member by member into the snapshot it was made from.
#include "alarm-dead-letters.h"

#include "ovcore-kernel-config.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <unistd.h>

// Saving turns the snapshots into JSON lines in a temporary file and renames that over the log;
// reading parses the log and builds new snapshots from it. DeadLetterToJson and DeadLetterFromJson
// form a pair: they must use the same member names, and a field known to only one of them is lost
// on the way. The file is all that saving and reading share, as nothing is kept in memory between
// calls.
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

// Inverse of WriteKindName, with the same fallback: a word other than insert or delete, compared
// with letter case, reads as an update.
static int WriteKindOf(const String &name)
{
   if (!wcscmp(name.cstr(), L"insert"))
      return ALARM_WRITE_INSERT;
   return !wcscmp(name.cstr(), L"delete") ? ALARM_WRITE_DELETE : ALARM_WRITE_UPDATE;
}

// Returns a new reference that the caller must release. Each json_object_set_new hands its member
// over to the object, so releasing the object frees them all.
static json_t *DeadLetterToJson(const AlarmDbWriteRequest &r, const wchar_t *reason)
{
   char guid[64];
   json_t *json = json_object();
   // The time of this write: the log is rewritten whole, so a save stamps all its lines anew.
   // Neither this member nor the reason is read back.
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
   // User IDs pass through int32_t, so 4294967295 is written as -1; UInt32Member casts the -1 back
   // to 4294967295.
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

// True only if each line was made and printed and the file was flushed, synced and closed. It is
// closed even after a failure.
static bool WriteLines(const std::string &fileName, const std::vector<AlarmDeadLetter> &letters)
{
   FILE *file = fopen(fileName.c_str(), "w");
   if (file == nullptr)
      return false;
   bool written = true;
   for (const AlarmDeadLetter &letter : letters)
   {
      json_t *json = DeadLetterToJson(*letter.request, letter.reason.c_str());
      // Compact output has no line breaks of its own, and those inside a text are escaped, so a
      // message of two lines still takes one line of the log.
      char *line = json_dumps(json, JSON_COMPACT);
      json_decref(json);
      // The old value of written is tested last: later lines are still tried after a failure, but
      // cannot turn the result back to true.
      written = (line != nullptr) && (fprintf(file, "%s\n", line) > 0) && written;
      free(line);
   }
   // fflush hands the buffered data to the system and fsync sends it on to the disk, so the order
   // matters. Both come before the rename, which must not put a file in place whose data is not
   // stored yet.
   written = (fflush(file) == 0) && (fsync(fileno(file)) == 0) && written;
   return (fclose(file) == 0) && written;
}

bool SaveAlarmDeadLetters(const std::vector<AlarmDeadLetter> &letters)
{
   std::string fileName = WideToUTF8(GetAlarmDeadLetterFileName().c_str());
   // With nothing to remove the goal is already reached, so ENOENT counts as success.
   if (letters.empty())
      return (remove(fileName.c_str()) == 0) || (errno == ENOENT);
   // The new file lies in the same directory, so rename can replace the log in one step; until
   // then the old log is untouched.
   std::string newFileName = fileName + ".new";
   if (WriteLines(newFileName, letters) && (rename(newFileName.c_str(), fileName.c_str()) == 0))
      return true;
   ovlog_write_tag(OVLOG_ERROR, DEAD_LETTER_DEBUG_TAG, L"The dead-letter log %ls of %d alarm changes could not be written (%hs)",
                   GetAlarmDeadLetterFileName().c_str(), static_cast<int>(letters.size()), strerror(errno));
   remove(newFileName.c_str());
   return false;
}

// A missing member gives 0. Keeping the low 32 bits is what restores user IDs written as negative
// numbers.
static uint32_t UInt32Member(json_t *json, const char *name)
{
   return static_cast<uint32_t>(json_object_get_integer_or(json, name, 0));
}

// Keeps the low 8 bits: 255 survives, 256 would read as 0.
static uint8_t UInt8Member(json_t *json, const char *name)
{
   return static_cast<uint8_t>(json_object_get_integer_or(json, name, 0));
}

// Checks nothing itself: the caller has made sure that this is an object with an alarm ID.
static AlarmDbWriteRequest *DeadLetterFromJson(json_t *json)
{
   auto r = new AlarmDbWriteRequest();
   r->kind = WriteKindOf(json_object_get_text(json, "kind"));
   r->alarmId = UInt32Member(json, "alarmId");
   r->parentAlarmId = UInt32Member(json, "parentAlarmId");
   r->sourceEventId = static_cast<uint64_t>(json_object_get_integer_or(json, "sourceEventId", 0));
   r->sourceObjectId = UInt32Member(json, "sourceObjectId");
   r->zoneUIN = UInt32Member(json, "zoneUIN");
   r->eventCode = UInt32Member(json, "eventCode");
   r->dciId = UInt32Member(json, "dciId");
   r->currentSeverity = UInt8Member(json, "currentSeverity");
   r->originalSeverity = UInt8Member(json, "originalSeverity");
   r->state = UInt8Member(json, "state");
   r->helpDeskState = UInt8Member(json, "helpDeskState");
   r->ackByUser = UInt32Member(json, "ackByUser");
   r->resolvedByUser = UInt32Member(json, "resolvedByUser");
   r->termByUser = UInt32Member(json, "termByUser");
   r->repeatCount = UInt32Member(json, "repeatCount");
   r->timeout = UInt32Member(json, "timeout");
   r->timeoutEvent = UInt32Member(json, "timeoutEvent");
   // The log has no member for the comment count, so it starts again at 0.
   r->commentCount = 0;
   r->creationTime = json_object_get_integer_or(json, "creationTime", 0);
   r->lastChangeTime = json_object_get_integer_or(json, "lastChangeTime", 0);
   r->lastStateChangeTime = json_object_get_integer_or(json, "lastStateChangeTime", 0);
   r->ackTimeout = json_object_get_integer_or(json, "ackTimeout", 0);
   r->ruleGuid = uuid::parse(json_object_get_text(json, "ruleGuid").cstr());
   r->message = json_object_get_text(json, "message");
   r->key = json_object_get_text(json, "key");
   r->helpDeskRef = json_object_get_text(json, "helpDeskRef");
   r->ruleDescription = json_object_get_text(json, "ruleDescription");
   r->eventTags = json_object_get_text(json, "eventTags");
   r->rcaScriptName = json_object_get_text(json, "rcaScriptName");
   r->impact = json_object_get_text(json, "impact");
   r->categories = json_object_get_text(json, "categories");
   return r;
}

std::vector<AlarmDbWriteRequest *> ReadAlarmDeadLetters()
{
   std::vector<AlarmDbWriteRequest *> letters;
   std::ifstream file(WideToUTF8(GetAlarmDeadLetterFileName().c_str()));
   int lineNumber = 0;
   for (std::string line; std::getline(file, line);)
   {
      lineNumber++;
      json_t *json = json_loads(line.c_str(), 0, nullptr);
      // json_loads gives null for a line that does not parse, an empty one included, and
      // json_is_object is false for null, so the ID is read only from a real object. An ID of 0
      // names no alarm and is refused.
      if (json_is_object(json) && (json_object_get_integer_or(json, "alarmId", 0) != 0))
         letters.push_back(DeadLetterFromJson(json));
      else
         ovlog_write_tag(OVLOG_ERROR, DEAD_LETTER_DEBUG_TAG, L"Line %d of the dead-letter log %ls is no alarm change and is left out",
                         lineNumber, GetAlarmDeadLetterFileName().c_str());
      // Reached for accepted and rejected lines alike; json_decref does nothing on null.
      json_decref(json);
   }
   return letters;
}
