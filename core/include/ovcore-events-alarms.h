// Alarms: the server's records of conditions that need an operator. A rule
// raises one from an event and later events with the same key update it; it
// is acknowledged, resolved and terminated (or deleted) by operators, rules,
// data collection and help-desk links, and leaves memory when terminated.
// Every change reaches the modules' alarm hooks and the client sessions and
// is written to table alarms in the background.
//
// Thread-safety: an Alarm has no lock of its own. The alarms in the active
// list are guarded by the list's lock (core/events/alarm-list.h) and leave it
// only as copies, which belong to whoever asked for them. The operations
// below take that lock themselves.
#pragma once

#include "ovcore-events-client-reply.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-notify-codes.h>
#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovuuid.h>

#include <jansson.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class Event;
class GenericClientSession;
class NetObj;
class OVCPMessage;
class OVSL_VM;
class OVSL_Value;
struct db_handle_t;
struct db_result_t;

// clang-format off
// Low 4 bits of the state byte.
#define ALARM_STATE_OUTSTANDING     0x00
#define ALARM_STATE_ACKNOWLEDGED    0x01
#define ALARM_STATE_RESOLVED        0x02
#define ALARM_STATE_TERMINATED      0x03
#define ALARM_STATE_MASK            0x0F
// An acknowledgement that later events do not undo.
#define ALARM_STATE_STICKY          0x10

#define ALARM_HELPDESK_IGNORED      0
#define ALARM_HELPDESK_OPEN         1
#define ALARM_HELPDESK_CLOSED       2

// Text limits in characters, without the terminator.
#define MAX_ALARM_MESSAGE           1999
#define MAX_ALARM_KEY               255
#define MAX_ALARM_HELPDESK_REF      63
#define MAX_ALARM_RULE_DESCRIPTION  255

// A user ID field that no user filled.
#define ALARM_NO_USER               0xFFFFFFFF

#define ALARM_WRITE_INSERT          0
#define ALARM_WRITE_UPDATE          1
// The alarm is gone: its row goes, after every snapshot queued before.
#define ALARM_WRITE_DELETE          2
// clang-format on

// What the alarm writer stores of one alarm at one moment: it owns its
// copies, so the alarm may change or go while the request waits.
struct AlarmDbWriteRequest
{
   int kind;
   uint32_t alarmId;
   uint32_t parentAlarmId;
   uint64_t sourceEventId;
   uint32_t sourceObjectId;
   uint32_t zoneUIN;
   uint32_t eventCode;
   uint32_t dciId;
   uint8_t currentSeverity;
   uint8_t originalSeverity;
   uint8_t state;
   uint8_t helpDeskState;
   uint32_t ackByUser;
   uint32_t resolvedByUser;
   uint32_t termByUser;
   uint32_t repeatCount;
   uint32_t timeout;
   uint32_t timeoutEvent;
   int32_t commentCount;
   int64_t creationTime;
   int64_t lastChangeTime;
   int64_t lastStateChangeTime;
   int64_t ackTimeout;
   uuid ruleGuid;
   // Shared with the alarm, so that a snapshot copies no text.
   SharedString message;
   SharedString key;
   SharedString helpDeskRef;
   SharedString ruleDescription;
   SharedString eventTags;
   SharedString rcaScriptName;
   SharedString impact;
   SharedString categories;
};

class Alarm
{
 public:
   // A new alarm from the event, with a fresh ID; ackTimeout is not used
   // here (only an update from a later event applies it).
   Alarm(const Event *event, uint32_t parentAlarmId, const wchar_t *rcaScriptName, const uuid &ruleGuid, const wchar_t *ruleDescription,
         const wchar_t *message, const wchar_t *key, const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent,
         uint32_t ackTimeout, const std::vector<uint32_t> &categories);
   // A row of ALARM_LOAD_QUERY, then its comment count and related events
   // read on the same connection.
   Alarm(db_handle_t *hdb, db_result_t *result, int row);
   // Every field; the related events only with copyEvents.
   Alarm(const Alarm *src, bool copyEvents, uint32_t notificationCode = 0);
   Alarm &operator=(const Alarm &) = delete;

   uint64_t getSourceEventId() const { return m_sourceEventId; }
   uint32_t getAlarmId() const { return m_alarmId; }
   uint32_t getParentAlarmId() const { return m_parentAlarmId; }
   const SharedString &getRcaScriptName() const { return m_rcaScriptName; }
   int64_t getCreationTime() const { return m_creationTime; }
   int64_t getLastChangeTime() const { return m_lastChangeTime; }
   int64_t getLastStateChangeTime() const { return m_lastStateChangeTime; }
   const uuid &getRuleGuid() const { return m_ruleGuid; }
   const SharedString &getRuleDescription() const { return m_ruleDescription; }
   uint32_t getSourceObject() const { return m_sourceObject; }
   uint32_t getZoneUIN() const { return m_zoneUIN; }
   uint32_t getSourceEventCode() const { return m_sourceEventCode; }
   const SharedString &getEventTags() const { return m_eventTags; }
   uint32_t getDciId() const { return m_dciId; }
   int getCurrentSeverity() const { return m_currentSeverity; }
   int getOriginalSeverity() const { return m_originalSeverity; }
   // The state byte, sticky bit included.
   int getState() const { return m_state; }
   int getStateCode() const { return m_state & ALARM_STATE_MASK; }
   bool isSticky() const { return (m_state & ALARM_STATE_STICKY) != 0; }
   int getHelpDeskState() const { return m_helpDeskState; }
   uint32_t getAckByUser() const { return m_ackByUser; }
   uint32_t getResolvedByUser() const { return m_resolvedByUser; }
   uint32_t getTermByUser() const { return m_termByUser; }
   int64_t getAckTimeout() const { return m_ackTimeout; }
   uint32_t getRepeatCount() const { return m_repeatCount; }
   uint32_t getTimeout() const { return m_timeout; }
   uint32_t getTimeoutEvent() const { return m_timeoutEvent; }
   const SharedString &getMessage() const { return m_message; }
   const SharedString &getKey() const { return m_key; }
   const SharedString &getHelpDeskRef() const { return m_helpDeskRef; }
   const SharedString &getImpact() const { return m_impact; }
   int32_t getCommentCount() const { return m_commentCount; }
   const std::vector<uint64_t> &getRelatedEvents() const { return m_relatedEvents; }
   bool isEventRelated(uint64_t eventId) const;
   const std::vector<uint32_t> &getCategories() const { return m_categories; }
   uint32_t getNotificationCode() const { return m_notificationCode; }
   const std::vector<uint32_t> &getSubordinateAlarms() const { return m_subordinateAlarms; }

   uint64_t getMemoryUsage() const;

   // The category IDs joined by ",", the whole list however long.
   String categoryListToString() const;
   // Names of the categories that still exist.
   OVSL_Value *categoryListToOVSLArray(OVSL_VM *vm) const;
   // [{"id", "name"}], "name" null for a category that no longer exists.
   json_t *categoryListToJson() const;
   OVSL_Value *relatedEventsToOVSLArray(OVSL_VM *vm) const;
   // Whether the user may see the alarm: the system user and holders of
   // SYSTEM_ACCESS_VIEW_ALL_ALARMS always, others through any one of its
   // categories (so never one without categories).
   bool checkCategoryAccess(uint32_t userId, uint64_t systemRights) const;
   bool checkCategoryAccess(GenericClientSession *session) const;

   void fillMessage(OVCPMessage *msg) const;
   json_t *toJson() const;

   AlarmDbWriteRequest *createDbWriteSnapshot(int kind) const;
   void createInDatabase() const;
   void updateInDatabase() const;
   // Queues the alarm_state_changes record of the change that has just
   // set the state and the last change time.
   void updateStateChangeLog(int previousState, uint32_t userId);
   // Runs "Hook::AlarmStateChange" with a copy of the alarm on the main
   // thread pool.
   void executeHookScript() const;

   // The operations below run under the alarm list lock.

   // A later event with the alarm's key.
   void updateFromEvent(const Event *event, uint32_t parentAlarmId, const wchar_t *rcaScriptName, const uuid &ruleGuid,
                        const wchar_t *ruleDescription, int state, int severity, uint32_t timeout, uint32_t timeoutEvent,
                        uint32_t ackTimeout, const wchar_t *message, const wchar_t *impact, const std::vector<uint32_t> &categories);
   // Appends the event; false when the alarm already holds it. Its
   // alarm_events row is left to the caller (QueueAlarmEventRow).
   bool relateEvent(const Event *event);
   // The same with the row queued at once.
   bool addRelatedEvent(const Event *event);
   void updateParentAlarm(uint32_t parentAlarmId);
   void addSubordinateAlarm(uint32_t alarmId);
   void removeSubordinateAlarm(uint32_t alarmId);
   // Null session: the system acknowledges. Client result code.
   uint32_t acknowledge(GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds, bool includeSubordinates);
   // The caller takes the alarm out of the object severity index and, on
   // terminate, out of the list.
   void resolve(uint32_t userId, Event *event, bool terminate, bool notify, bool includeSubordinates);
   // Opens a help-desk issue for the alarm; its reference also goes to
   // referenceOut when not null. Client result code.
   uint32_t openHelpdeskIssue(wchar_t *referenceOut);
   // A new comment (*noteId 0, which gets the new ID) or a changed one.
   // Client result code.
   uint32_t updateAlarmComment(uint32_t *noteId, const wchar_t *text, uint32_t userId, bool syncWithHelpdesk);
   // Deletes the alarm's comment; not passed on to the helpdesk.
   uint32_t deleteComment(uint32_t noteId);
   // Sets the reference of an issue opened elsewhere (scripts).
   uint32_t setHelpdeskReference(const wchar_t *reference);
   // The AI assistant's comment on the alarm, trimmed; empty when the
   // source object is gone or the assistant does not answer.
   String requestAIAssistantComment(uint32_t userId) const;
   void setHelpDeskState(int state) { m_helpDeskState = static_cast<uint8_t>(state); }
   void setHelpDeskLink(int state, const wchar_t *reference);
   // The sticky acknowledgement whose time-out passed: outstanding again.
   void clearAckTimeout()
   {
      m_ackTimeout = 0;
      m_state = ALARM_STATE_OUTSTANDING;
   }
   void clearTimeout() { m_timeout = 0; }
   void setCommentCount(int32_t count) { m_commentCount = count; }

 private:
   uint64_t m_sourceEventId;
   uint32_t m_alarmId;
   uint32_t m_parentAlarmId;
   SharedString m_rcaScriptName;
   int64_t m_creationTime;
   int64_t m_lastChangeTime;
   int64_t m_lastStateChangeTime;
   uuid m_ruleGuid;
   SharedString m_ruleDescription;
   uint32_t m_sourceObject;
   uint32_t m_zoneUIN;
   uint32_t m_sourceEventCode;
   SharedString m_eventTags;
   uint32_t m_dciId;
   uint8_t m_currentSeverity;
   uint8_t m_originalSeverity;
   uint8_t m_state;
   uint8_t m_helpDeskState;
   uint32_t m_ackByUser;
   uint32_t m_resolvedByUser;
   uint32_t m_termByUser;
   int64_t m_ackTimeout;
   uint32_t m_repeatCount;
   uint32_t m_timeout;
   uint32_t m_timeoutEvent;
   SharedString m_message;
   SharedString m_key;
   SharedString m_helpDeskRef;
   SharedString m_impact;
   int32_t m_commentCount;
   std::vector<uint64_t> m_relatedEvents;
   // No event above it is related, which spares the search of the list for
   // the newly posted events that make nearly every update.
   uint64_t m_newestRelatedEventId = 0;
   std::vector<uint32_t> m_categories;
   uint32_t m_notificationCode;
   std::vector<uint32_t> m_subordinateAlarms;
};

// The columns the Alarm row constructor reads, in its order; the callers
// append their WHERE clause.
#define ALARM_LOAD_QUERY                                                                                                              \
   L"SELECT alarm_id,source_object_id,zone_uin,source_event_code,source_event_id,message,original_severity,current_severity,"       \
   L"alarm_key,creation_time,last_change_time,hd_state,hd_ref,ack_by,repeat_count,alarm_state,timeout,timeout_event,resolved_by,"   \
   L"ack_timeout,dci_id,alarm_category_ids,rule_guid,rule_description,parent_alarm_id,event_tags,rca_script_name,impact,"           \
   L"last_state_change_time FROM alarms"

// Seconds since 1970 as alarms see them: the system clock unless a test set
// its own (null brings the system clock back).
time_t GetAlarmClockTime();
void SetAlarmClock(time_t (*clock)());

// Hands the snapshot (which it takes over) to the alarm writer, which stores
// requests one by one in queue order.
void QueueAlarmDbWriteRequest(AlarmDbWriteRequest *request);
// Has the writer delete the alarm's row, and its events and state changes,
// once the snapshots queued before are written, so none of them brings the
// row back.
void QueueAlarmDbDelete(uint32_t alarmId);

// Raises an alarm from the event, or updates the active one with the same
// non-empty key. The alarm ID; 0 when the matched alarm already held this
// event (the update is made all the same).
uint32_t CreateNewAlarm(const uuid &ruleGuid, const wchar_t *ruleDescription, const wchar_t *message, const wchar_t *key,
                        const wchar_t *impact, int severity, uint32_t timeout, uint32_t timeoutEvent, uint32_t parentAlarmId,
                        const wchar_t *rcaScriptName, Event *event, uint32_t ackTimeout, const std::vector<uint32_t> &categories,
                        bool openHelpdeskIssue, bool requestAIComment);

// Asks the AI assistant for a comment on the active alarm and adds it; run
// on the main thread pool.
void AddAIAssistantComment(uint32_t alarmId);

// State operations; those with a session audit in its user's name and check
// its rights. Client result codes.
uint32_t AckAlarmById(uint32_t alarmId, GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds, bool includeSubordinates);
uint32_t AckAlarmByHDRef(const wchar_t *hdRef, GenericClientSession *session, bool sticky, uint32_t ackTimeoutSeconds);
uint32_t ResolveAlarmById(uint32_t alarmId, GenericClientSession *session, bool terminate, bool includeSubordinates);
// The IDs that failed go to failedIds with their codes at the same places.
void ResolveAlarmsById(const std::vector<uint32_t> &alarmIds, std::vector<uint32_t> *failedIds, std::vector<uint32_t> *failureCodes,
                       GenericClientSession *session, bool terminate, bool includeSubordinates);
// By the exact key, or every alarm whose key the pattern matches anywhere.
void ResolveAlarmByKey(const wchar_t *key, bool regexp, bool terminate, Event *event);
uint32_t ResolveAlarmByHDRef(const wchar_t *hdRef, GenericClientSession *session, bool terminate);
uint32_t ResolveAlarmByHDRef(const wchar_t *hdRef);
uint32_t TerminateAlarmByHDRef(const wchar_t *hdRef);
// With objectCleanup the caller holds the list lock and deletes the rows.
void DeleteAlarm(uint32_t alarmId, bool objectCleanup);

// Queries; they return copies, which the caller owns.
// The alarms the user may see, one CMD_ALARM_DATA each, then one with only
// VID_ALARM_ID 0 to end the list.
void SendAlarmsToClient(uint32_t requestId, uint32_t userId, const ClientReply &reply);
std::vector<std::unique_ptr<Alarm>> GetAlarms(uint32_t objectId, bool recursive);
uint32_t GetAlarm(uint32_t alarmId, OVCPMessage *msg, GenericClientSession *session);
uint32_t GetAlarmEvents(uint32_t alarmId, OVCPMessage *msg, GenericClientSession *session);
// Null when the events cannot be read.
json_t *GetAlarmEventsAsJson(uint32_t alarmId);
void GetAlarmStats(OVCPMessage *msg);
// Null for ID 0 and alarms not active.
Alarm *FindAlarmById(uint32_t alarmId);
// In any state, from table alarms; null for ID 0 or no row.
Alarm *LoadAlarmFromDatabase(uint32_t alarmId);
std::shared_ptr<NetObj> GetAlarmSourceObject(uint32_t alarmId, bool alreadyLocked = false, bool searchDatabase = false);
std::shared_ptr<NetObj> GetAlarmSourceObject(const wchar_t *hdRef);

// How many alarms of each current severity the object has in the severity
// index (outstanding and acknowledged ones).
void GetObjectAlarmStats(uint32_t counts[5], uint32_t objectId);
