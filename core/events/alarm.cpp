// An alarm: its clock, texts cut to their columns, its creation from an event or a row, its
// categories, its message and JSON, the snapshots its writer stores, its state change log.
#include "alarm-list.h"
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-alarm-row-queue.h"
#include "ovcore-events-event.h"
#include "ovcore-events-templates.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-users.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <string>

// Null stands for the system clock. GetAlarmClockTime is the one place that reads this pointer,
// and the event constructor and the acknowledgement countdown in fillMessage both take their time
// from there.
static time_t (*s_alarmClock)() = nullptr;

time_t GetAlarmClockTime()
{
   return (s_alarmClock != nullptr) ? s_alarmClock() : time(nullptr);
}

// Passing null brings the system clock back.
void SetAlarmClock(time_t (*clock)())
{
   s_alarmClock = clock;
}

// The limit counts wchar_t units without the terminator: with a limit of 255, a text of 300 is
// stored as its first 255 and one of 255 is left whole. Null gives an empty string, so callers can
// use cstr() of the result without a null check.
SharedString CutAlarmText(const wchar_t *text, size_t limit)
{
   if (text == nullptr)
      return SharedString(L"");
   return SharedString(String(text, std::min(wcslen(text), limit)));
}

// Line breaks and tabs become blanks, then each double blank one blank in a
// single pass, so three blanks in a row leave two.
void SanitizeAlarmRuleDescription(const wchar_t *text, std::wstring *out)
{
   out->clear();
   // A null text is read as an empty one and leaves out empty.
   for (const wchar_t *p = (text != nullptr) ? text : L""; *p != 0; p++)
   {
      wchar_t c = (*p == L'\n' || *p == L'\r' || *p == L'\t') ? L' ' : *p;
      out->push_back(c);
      // Reading p[1] stays within the text, because *p is not the terminator here, so p[1] is at
      // worst the terminator itself.
      wchar_t next = p[1];
      // The skipped character is the second of a pair, so "a\r\nb" becomes "a b": the \r is stored
      // as a blank and the \n is passed over. The character after the pair starts afresh, which is
      // why four blanks give two and not one.
      if (c == L' ' && (next == L' ' || next == L'\n' || next == L'\r' || next == L'\t'))
         p++;
   }
}

// The blanks are folded before the text is cut, so the limit applies to the text as stored.
// Cutting first would spend part of the limit on characters that are then dropped.
SharedString SanitizedAlarmRuleDescription(const wchar_t *text)
{
   std::wstring single;
   SanitizeAlarmRuleDescription(text, &single);
   return CutAlarmText(single.c_str(), MAX_ALARM_RULE_DESCRIPTION);
}

// Builds a new outstanding alarm. The event is only read here and no pointer to it is kept; its ID
// goes in as the source event, as the first related event and as the newest one. The clock is read
// once and the other two times are copied from m_creationTime, so all three are equal in a new
// alarm. Members are initialised in the order the class declares them, so m_creationTime has to be
// declared before the two that copy it.
Alarm::Alarm(const Event *event, uint32_t parentAlarmId, const wchar_t *rcaScriptName, const uuid &ruleGuid, const wchar_t *ruleDescription,
             const wchar_t *message, const wchar_t *key, const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent,
             uint32_t, const std::vector<uint32_t> &categories)
    : m_sourceEventId(event->getId()), m_alarmId(CreateUniqueId(IDG_ALARM)), m_parentAlarmId(parentAlarmId), m_rcaScriptName(rcaScriptName),
      m_creationTime(GetAlarmClockTime()), m_lastChangeTime(m_creationTime), m_lastStateChangeTime(m_creationTime), m_ruleGuid(ruleGuid),
      m_ruleDescription(SanitizedAlarmRuleDescription(ruleDescription)), m_sourceObject(event->getSourceId()),
      m_zoneUIN(static_cast<uint32_t>(event->getZoneUIN())), m_sourceEventCode(event->getCode()), m_eventTags(event->getTagsAsList()),
      m_dciId(event->getDciId()), m_currentSeverity(static_cast<uint8_t>(severity)), m_originalSeverity(static_cast<uint8_t>(severity)),
      m_state(ALARM_STATE_OUTSTANDING), m_helpDeskState(ALARM_HELPDESK_IGNORED), m_ackByUser(ALARM_NO_USER),
      m_resolvedByUser(ALARM_NO_USER), m_termByUser(ALARM_NO_USER), m_ackTimeout(0), m_repeatCount(1), m_timeout(timeout),
      m_timeoutEvent(timeoutEvent), m_message(CutAlarmText(message, MAX_ALARM_MESSAGE)), m_key(CutAlarmText(key, MAX_ALARM_KEY)),
      m_helpDeskRef(L""), m_impact(impact), m_commentCount(0), m_relatedEvents{event->getId()}, m_categories(categories),
      m_newestRelatedEventId(event->getId()), m_notificationCode(0)
{
}

// Turns an empty column into a null string, because fillMessage leaves a null text out of the
// message and toJson writes it as null, while an empty one would be sent as text.
static SharedString NullableField(db_result_t *result, int row, int column)
{
   SharedString value = DBGetFieldAsSharedString(result, row, column);
   return value.isEmpty() ? SharedString() : value;
}

// Reads back what categoryListToString writes: "3,17" gives 3 and 17. Empty text gives an empty
// list.
static std::vector<uint32_t> ParseCategoryList(const String &text)
{
   std::vector<uint32_t> categories;
   const wchar_t *p = text.cstr();
   while (*p != 0)
   {
      wchar_t *end;
      unsigned long id = wcstoul(p, &end, 10);
      // When wcstoul finds no digits it leaves end at p. Nothing is added then, so "3,,17" still
      // gives two IDs and no zero between them.
      if (end != p)
         categories.push_back(static_cast<uint32_t>(id));
      // Each turn moves on by at least one character unless the terminator is reached, so a stray
      // character cannot keep the loop going for ever. For "3;17" the semicolon is stepped over
      // just as a comma would be.
      p = (*end == L',') ? end + 1 : ((*end == 0) ? end : end + 1);
   }
   return categories;
}

// The handle may be the in-memory copy made at start-up, so the query may use only the columns
// CacheAlarmTables copies. If the statement or the query fails the count is 0 and the alarm still
// loads.
static int32_t ReadCommentCount(db_handle_t *hdb, uint32_t alarmId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT count(*) FROM alarm_notes WHERE alarm_id=?");
   if (stmt == nullptr)
      return 0;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
   db_result_t *result = DBSelectPrepared(stmt);
   int32_t count = 0;
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
         count = DBGetFieldInt32(result, 0, 0);
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return count;
}

// Like the comment count, this may run on the in-memory copy. A failure gives an empty list and is
// not reported to the caller. The query asks for no order, so callers must not take the last
// element for the newest.
static std::vector<uint64_t> ReadRelatedEvents(db_handle_t *hdb, uint32_t alarmId)
{
   std::vector<uint64_t> events;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT event_id FROM alarm_events WHERE alarm_id=?");
   if (stmt == nullptr)
      return events;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
         events.push_back(DBGetFieldUInt64(result, i, 0));
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return events;
}

// Loads an alarm from a row of ALARM_LOAD_QUERY. The numbers are column positions in that query,
// so a column added or moved there must be followed here. The result and the handle are used only
// during construction. The comment count and the related events are looked up by m_alarmId, and
// the newest event ID is taken from m_relatedEvents, so the class must declare those two members
// before the ones computed from them.
Alarm::Alarm(db_handle_t *hdb, db_result_t *result, int row)
    : m_sourceEventId(DBGetFieldUInt64(result, row, 4)), m_alarmId(DBGetFieldUInt32(result, row, 0)),
      m_parentAlarmId(DBGetFieldUInt32(result, row, 24)), m_rcaScriptName(NullableField(result, row, 26)),
      m_creationTime(DBGetFieldInt64(result, row, 9)), m_lastChangeTime(DBGetFieldInt64(result, row, 10)),
      m_lastStateChangeTime(DBGetFieldInt64(result, row, 28)), m_ruleGuid(DBGetFieldGUID(result, row, 22)),
      m_ruleDescription(DBGetFieldAsSharedString(result, row, 23)), m_sourceObject(DBGetFieldUInt32(result, row, 1)),
      m_zoneUIN(DBGetFieldUInt32(result, row, 2)), m_sourceEventCode(DBGetFieldUInt32(result, row, 3)),
      m_eventTags(DBGetFieldAsSharedString(result, row, 25)), m_dciId(DBGetFieldUInt32(result, row, 20)),
      m_currentSeverity(static_cast<uint8_t>(DBGetFieldInt32(result, row, 7))),
      m_originalSeverity(static_cast<uint8_t>(DBGetFieldInt32(result, row, 6))),
      m_state(static_cast<uint8_t>(DBGetFieldInt32(result, row, 15))),
      m_helpDeskState(static_cast<uint8_t>(DBGetFieldInt32(result, row, 11))), m_ackByUser(DBGetFieldUInt32(result, row, 13)),
      m_resolvedByUser(DBGetFieldUInt32(result, row, 18)), m_termByUser(0), m_ackTimeout(DBGetFieldInt64(result, row, 19)),
      m_repeatCount(DBGetFieldUInt32(result, row, 14)), m_timeout(DBGetFieldUInt32(result, row, 16)),
      m_timeoutEvent(DBGetFieldUInt32(result, row, 17)), m_message(DBGetFieldAsSharedString(result, row, 5)),
      m_key(DBGetFieldAsSharedString(result, row, 8)), m_helpDeskRef(DBGetFieldAsSharedString(result, row, 12)),
      m_impact(NullableField(result, row, 27)), m_commentCount(ReadCommentCount(hdb, m_alarmId)),
      m_relatedEvents(ReadRelatedEvents(hdb, m_alarmId)),
      m_newestRelatedEventId(m_relatedEvents.empty() ? 0 : *std::max_element(m_relatedEvents.begin(), m_relatedEvents.end())),
      m_categories(ParseCategoryList(DBGetFieldAsString(result, row, 21))), m_notificationCode(0)
{
   // These five texts are the opposite case to NullableField: a null column becomes an empty
   // string, so an alarm loaded from a row looks like one made from an event, whose message, key
   // and help desk reference are never null.
   for (SharedString *text : {&m_ruleDescription, &m_eventTags, &m_message, &m_key, &m_helpDeskRef})
      if (text->isNull())
         *text = SharedString(L"");
}

// Copies the whole alarm first and then drops the event list if it is not wanted.
// m_newestRelatedEventId keeps its value in such a copy, but isEventRelated still answers false,
// since the list it searches is empty. The code is stored after the copy so that it replaces the
// one taken from src.
Alarm::Alarm(const Alarm *src, bool copyEvents, uint32_t notificationCode) : Alarm(*src)
{
   if (!copyEvents)
      m_relatedEvents.clear();
   m_notificationCode = notificationCode;
}

bool Alarm::isEventRelated(uint64_t eventId) const
{
   // An ID above the newest related one cannot be in the list, which spares the search for events
   // that have just arrived. With 500 as the newest, 501 is answered at once and 499 is searched
   // for. An alarm without related events has 0 here, so every other ID is turned away. Code that
   // adds a related event must keep this maximum up to date, or the new event is reported as
   // unrelated.
   if (eventId > m_newestRelatedEventId)
      return false;
   return std::find(m_relatedEvents.begin(), m_relatedEvents.end(), eventId) != m_relatedEvents.end();
}

// The added one is the terminator: where wchar_t has four bytes, "abc" counts as 16. An empty but
// non-null text therefore still counts one character.
static uint64_t TextMemory(const SharedString &text)
{
   return text.isNull() ? 0 : (text.length() + 1) * sizeof(wchar_t);
}

uint64_t Alarm::getMemoryUsage() const
{
   // Capacity and not size is counted for the lists, as the reserved but unused elements take
   // memory too.
   return sizeof(Alarm) + m_relatedEvents.capacity() * sizeof(uint64_t) + m_categories.capacity() * sizeof(uint32_t) +
          m_subordinateAlarms.capacity() * sizeof(uint32_t) + TextMemory(m_eventTags) + TextMemory(m_rcaScriptName) +
          TextMemory(m_impact);
}

// IDs 3 and 17 give "3,17", and no categories give an empty string. ParseCategoryList has to
// accept whatever is written here, as this text is what the snapshot stores.
String Alarm::categoryListToString() const
{
   StringBuffer text;
   for (uint32_t id : m_categories)
   {
      // The comma goes before every ID but the first, so none is left at the end.
      if (!text.isEmpty())
         text.append(L",");
      text.appendFormattedString(L"%u", id);
   }
   return String(text);
}

OVSL_Value *Alarm::categoryListToOVSLArray(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   for (uint32_t id : m_categories)
   {
      std::unique_ptr<AlarmCategory> category = GetAlarmCategory(id);
      // A category that can no longer be found is left out, so a script may see fewer names than
      // the alarm has category IDs. The JSON form keeps such an entry.
      if (category != nullptr)
         array->append(vm->createValue(category->getName().cstr()));
   }
   return vm->createValue(array);
}

json_t *Alarm::categoryListToJson() const
{
   json_t *list = json_array();
   for (uint32_t id : m_categories)
   {
      std::unique_ptr<AlarmCategory> category = GetAlarmCategory(id);
      json_t *element = json_object();
      json_object_set_new(element, "id", json_integer(id));
      // An ID without a category is kept with a null name, so the reader still sees that the alarm
      // refers to it.
      json_object_set_new(element, "name", (category != nullptr) ? json_string_w(category->getName().cstr()) : json_null());
      json_array_append_new(list, element);
   }
   return list;
}

OVSL_Value *Alarm::relatedEventsToOVSLArray(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   for (uint64_t id : m_relatedEvents)
      array->append(vm->createValue(static_cast<int64_t>(id)));
   return vm->createValue(array);
}

// User 0 and holders of the view-all right pass without a look at the categories. For the others
// access to one category is enough: an alarm in 3 and 17 is visible to a user who may see only 17.
// An alarm with no categories is hidden from them, because any_of over an empty list is false.
bool Alarm::checkCategoryAccess(uint32_t userId, uint64_t systemRights) const
{
   if (userId == 0 || (systemRights & SYSTEM_ACCESS_VIEW_ALL_ALARMS) != 0)
      return true;
   return std::any_of(m_categories.begin(), m_categories.end(), [userId](uint32_t id) { return CheckAlarmCategoryAccess(userId, id); });
}

bool Alarm::checkCategoryAccess(GenericClientSession *session) const
{
   uint32_t userId = session->getUserId();
   return checkCategoryAccess(userId, GetEffectiveSystemRights(userId));
}

// A null text adds no field at all, so the receiver can tell an absent value from an empty one.
static void SetOptionalText(OVCPMessage *msg, uint32_t fieldId, const SharedString &text)
{
   if (!text.isNull())
      msg->setField(fieldId, text.cstr());
}

void Alarm::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_ALARM_ID, m_alarmId);
   msg->setField(VID_PARENT_ALARM_ID, m_parentAlarmId);
   SetOptionalText(msg, VID_RCA_SCRIPT_NAME, m_rcaScriptName);
   msg->setField(VID_ACK_BY_USER, m_ackByUser);
   msg->setField(VID_RESOLVED_BY_USER, m_resolvedByUser);
   msg->setField(VID_TERMINATED_BY_USER, m_termByUser);
   msg->setField(VID_RULE_GUID, m_ruleGuid);
   msg->setField(VID_RULE_DESCRIPTION, m_ruleDescription.cstr());
   msg->setField(VID_EVENT_CODE, m_sourceEventCode);
   msg->setField(VID_EVENT_ID, m_sourceEventId);
   // Tags may be empty without being null, so an empty text is turned into null here to keep the
   // field out of the message.
   SetOptionalText(msg, VID_TAGS, m_eventTags.isEmpty() ? SharedString() : m_eventTags);
   msg->setField(VID_OBJECT_ID, m_sourceObject);
   msg->setField(VID_DCI_ID, m_dciId);
   msg->setField(VID_CREATION_TIME, m_creationTime);
   msg->setField(VID_LAST_CHANGE_TIME, m_lastChangeTime);
   msg->setField(VID_ALARM_KEY, m_key.cstr());
   msg->setField(VID_ALARM_MESSAGE, m_message.cstr());
   SetOptionalText(msg, VID_IMPACT, m_impact);
   // The state and the sticky mark go out as separate fields, so the state is masked down to its
   // own bits first.
   msg->setField(VID_STATE, static_cast<uint16_t>(m_state & ALARM_STATE_MASK));
   msg->setField(VID_IS_STICKY, static_cast<uint16_t>(isSticky() ? 1 : 0));
   msg->setField(VID_CURRENT_SEVERITY, static_cast<uint16_t>(m_currentSeverity));
   msg->setField(VID_ORIGINAL_SEVERITY, static_cast<uint16_t>(m_originalSeverity));
   msg->setField(VID_HELPDESK_STATE, static_cast<uint16_t>(m_helpDeskState));
   msg->setField(VID_HELPDESK_REF, m_helpDeskRef.cstr());
   msg->setField(VID_REPEAT_COUNT, m_repeatCount);
   msg->setField(VID_ALARM_TIMEOUT, m_timeout);
   msg->setField(VID_ALARM_TIMEOUT_EVENT, m_timeoutEvent);
   msg->setField(VID_NUM_COMMENTS, m_commentCount);
   // This field carries the seconds left until the acknowledgement ends, not a point in time: an
   // end of 1700000300 read at 1700000000 is sent as 300. 0 is sent when no end is set, and the
   // value turns negative once the end has passed but m_ackTimeout is not yet cleared.
   msg->setField(VID_TIMESTAMP, static_cast<int32_t>((m_ackTimeout != 0) ? m_ackTimeout - GetAlarmClockTime() : 0));
   msg->setFieldFromInt32Array(VID_CATEGORY_LIST, m_categories.size(), m_categories.data());
   msg->setFieldFromInt32Array(VID_SUBORDINATE_ALARMS, m_subordinateAlarms.size(), m_subordinateAlarms.data());
   // Present only in a copy made with a notification code; the other constructors set the code to
   // 0.
   if (m_notificationCode != 0)
      msg->setField(VID_NOTIFICATION_CODE, m_notificationCode);
}

static json_t *JsonTextOrNull(const SharedString &text)
{
   return text.isNull() ? json_null() : json_string_w(text.cstr());
}

// A stored 0 means that no time is set, so it becomes null and not the first second of 1970.
static json_t *JsonTimeOrNull(int64_t time)
{
   return (time != 0) ? json_string(FormatISO8601Timestamp(time).c_str()) : json_null();
}

// The caller owns the returned object and must release it. The *_new calls hand each value over to
// root, so none of them is released here.
json_t *Alarm::toJson() const
{
   json_t *root = json_object();
   json_object_set_new(root, "id", json_integer(m_alarmId));
   json_object_set_new(root, "parentId", json_integer(m_parentAlarmId));
   json_object_set_new(root, "rcaScriptName", JsonTextOrNull(m_rcaScriptName));
   json_object_set_new(root, "ackByUser", json_integer(m_ackByUser));
   json_object_set_new(root, "resolvedByUser", json_integer(m_resolvedByUser));
   json_object_set_new(root, "terminatedByUser", json_integer(m_termByUser));
   json_object_set_new(root, "ruleGUID", json_string_w(m_ruleGuid.toString().cstr()));
   json_object_set_new(root, "ruleDescription", JsonTextOrNull(m_ruleDescription));
   json_object_set_new(root, "eventCode", json_integer(m_sourceEventCode));
   wchar_t eventName[MAX_EVENT_NAME];
   // The name is left out altogether when the code has no known event, and readers must not count
   // on the key being there.
   if (EventNameFromCode(m_sourceEventCode, eventName))
      json_object_set_new(root, "eventName", json_string_w(eventName));
   json_object_set_new(root, "eventId", json_integer(static_cast<json_int_t>(m_sourceEventId)));
   json_object_set_new(root, "eventTags", JsonTextOrNull(m_eventTags));
   json_object_set_new(root, "source", json_integer(m_sourceObject));
   json_object_set_new(root, "dci", json_integer(m_dciId));
   json_object_set_new(root, "creationTime", JsonTimeOrNull(m_creationTime));
   json_object_set_new(root, "lastChangeTime", JsonTimeOrNull(m_lastChangeTime));
   json_object_set_new(root, "key", JsonTextOrNull(m_key));
   json_object_set_new(root, "message", JsonTextOrNull(m_message));
   json_object_set_new(root, "impact", JsonTextOrNull(m_impact));
   json_object_set_new(root, "state", json_integer(m_state & ALARM_STATE_MASK));
   json_object_set_new(root, "isSticky", json_boolean(isSticky()));
   json_object_set_new(root, "severity", json_integer(m_currentSeverity));
   json_object_set_new(root, "originalSeverity", json_integer(m_originalSeverity));
   json_object_set_new(root, "helpDeskState", json_integer(m_helpDeskState));
   json_object_set_new(root, "repeatCount", json_integer(m_repeatCount));
   json_t *subordinates = json_array();
   for (uint32_t id : m_subordinateAlarms)
      json_array_append_new(subordinates, json_integer(id));
   json_object_set_new(root, "subordinateAlarms", subordinates);
   json_object_set_new(root, "categories", categoryListToJson());
   return root;
}

// Copies the row's values out of the alarm, so the writer thread can store them later without
// touching the alarm, which may have changed or gone by then. A persistent member added to Alarm
// has to be copied here as well, or it never reaches the table.
AlarmDbWriteRequest *Alarm::createDbWriteSnapshot(int kind) const
{
   auto request = new AlarmDbWriteRequest();
   request->kind = kind;
   request->alarmId = m_alarmId;
   request->parentAlarmId = m_parentAlarmId;
   request->sourceEventId = m_sourceEventId;
   request->sourceObjectId = m_sourceObject;
   request->zoneUIN = m_zoneUIN;
   request->eventCode = m_sourceEventCode;
   request->dciId = m_dciId;
   request->currentSeverity = m_currentSeverity;
   request->originalSeverity = m_originalSeverity;
   // The whole state value is stored, including the bits outside ALARM_STATE_MASK. Masking it as
   // the message and the JSON do would lose the sticky mark at the next load.
   request->state = m_state;
   request->helpDeskState = m_helpDeskState;
   request->ackByUser = m_ackByUser;
   request->resolvedByUser = m_resolvedByUser;
   request->termByUser = m_termByUser;
   request->repeatCount = m_repeatCount;
   request->timeout = m_timeout;
   request->timeoutEvent = m_timeoutEvent;
   request->commentCount = m_commentCount;
   request->creationTime = m_creationTime;
   request->lastChangeTime = m_lastChangeTime;
   request->lastStateChangeTime = m_lastStateChangeTime;
   request->ackTimeout = m_ackTimeout;
   request->ruleGuid = m_ruleGuid;
   request->message = m_message;
   request->key = m_key;
   request->helpDeskRef = m_helpDeskRef;
   request->ruleDescription = m_ruleDescription;
   request->eventTags = m_eventTags;
   request->rcaScriptName = m_rcaScriptName;
   request->impact = m_impact;
   // Without categories the field is left as the new request has it, and no empty list is built.
   if (!m_categories.empty())
      request->categories = SharedString(categoryListToString());
   return request;
}

void Alarm::createInDatabase() const
{
   QueueAlarmDbWriteRequest(createDbWriteSnapshot(ALARM_WRITE_INSERT));
}

void Alarm::updateInDatabase() const
{
   QueueAlarmDbWriteRequest(createDbWriteSnapshot(ALARM_WRITE_UPDATE));
}

// Call this after m_state and m_lastChangeTime have been set for the new state, since both are
// read here as the new values; only the old state is passed in.
void Alarm::updateStateChangeLog(int previousState, uint32_t userId)
{
   static const int sqlTypes[] = {DB_SQLTYPE_BIGINT,  DB_SQLTYPE_INTEGER, DB_SQLTYPE_INTEGER, DB_SQLTYPE_INTEGER,
                                  DB_SQLTYPE_BIGINT, DB_SQLTYPE_BIGINT,  DB_SQLTYPE_INTEGER};
   // The time spent in the previous state: one entered at 1000 and left at 1090 lasted 90 seconds.
   // If the clock was set back in between, the difference is negative and 0 is stored.
   int64_t duration = std::max<int64_t>(m_lastChangeTime - m_lastStateChangeTime, 0);
   // The values stand in the order of the column list below, and sqlTypes must follow the same
   // order. The user ID is cast to signed to fit the INTEGER column, so 4294967295 would be
   // written as -1.
   String values[] = {String::format(L"%lld", static_cast<long long>(NextAlarmStateChangeRecordId())),
                      String::format(L"%u", m_alarmId),
                      String::format(L"%d", previousState),
                      String::format(L"%d", m_state & ALARM_STATE_MASK),
                      String::format(L"%lld", static_cast<long long>(m_lastChangeTime)),
                      String::format(L"%lld", static_cast<long long>(duration)),
                      String::format(L"%d", static_cast<int32_t>(userId))};
   // These pointers refer to the strings in values, which therefore has to live until the request
   // has been queued.
   const wchar_t *texts[7];
   for (int i = 0; i < 7; i++)
      texts[i] = values[i].cstr();
   QueueAlarmRowRequest(L"INSERT INTO alarm_state_changes (record_id,alarm_id,prev_state,new_state,change_time,prev_state_duration,change_by) "
                        L"VALUES (?,?,?,?,?,?,?)",
                        7, sqlTypes, texts);
   // Starts the next duration at this change. It must come after the duration is computed, which
   // would otherwise always be 0.
   m_lastStateChangeTime = m_lastChangeTime;
}

// Changes the alarm in memory only; the caller has to queue the update that stores it. A null
// reference is kept as an empty one.
void Alarm::setHelpDeskLink(int state, const wchar_t *reference)
{
   m_helpDeskState = static_cast<uint8_t>(state);
   m_helpDeskRef = CutAlarmText(reference, MAX_ALARM_HELPDESK_REF);
}
