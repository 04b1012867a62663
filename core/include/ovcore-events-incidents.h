// Incidents: the work on one problem, with a title, a small life cycle
// (Open, In Progress, Blocked, Resolved, Closed), an assigned user, linked
// alarms, comments and an activity log. The incident manager keeps the
// active incidents (state below Closed) in memory, writes every change to
// the database at once, posts an event for each significant change and
// sends the changed incident to every logged-in client.
//
// Thread-safety: any thread. Each incident has its own lock; the index of
// active incidents has one mutex, always taken after an incident's lock.
// An alarm belongs to at most one active incident. Incidents are shared:
// the index and every caller hold shared references.
#pragma once

#include "ovcore-events-client-reply.h"

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include <jansson.h>

struct db_handle_t;
struct db_result_t;
class OVCPMessage;

enum IncidentState : int32_t
{
   INCIDENT_STATE_OPEN = 0,
   INCIDENT_STATE_IN_PROGRESS = 1,
   INCIDENT_STATE_BLOCKED = 2,
   INCIDENT_STATE_RESOLVED = 3,
   INCIDENT_STATE_CLOSED = 4
};

// Record types of the activity log.
enum IncidentActivityType : int32_t
{
   INCIDENT_ACTIVITY_CREATED = 0,
   INCIDENT_ACTIVITY_STATE_CHANGED = 1,
   INCIDENT_ACTIVITY_ASSIGNED = 2,
   INCIDENT_ACTIVITY_ALARM_LINKED = 3,
   INCIDENT_ACTIVITY_ALARM_UNLINKED = 4,
   INCIDENT_ACTIVITY_COMMENT_ADDED = 5,
   INCIDENT_ACTIVITY_UPDATED = 6
};

// "Open" to "Closed"; "Unknown" for any other value.
const wchar_t *GetIncidentStateName(int state);

class Incident
{
 public:
   // A new incident: Open, created and changed now.
   Incident(uint32_t id, uint32_t sourceObjectId, const wchar_t *title, uint32_t sourceAlarmId, uint32_t createdByUser);
   // From a row of the incident load query (the columns of table incidents
   // in their order); the linked alarms are loaded apart.
   Incident(db_result_t *result, int row);
   Incident(const Incident &) = delete;
   Incident &operator=(const Incident &) = delete;

   uint32_t getId() const { return m_id; }
   int getState() const;
   uint32_t getSourceObjectId() const { return m_sourceObjectId; }
   time_t getCreationTime() const { return m_creationTime; }
   uint32_t getAssignedUserId() const;
   // Copies, taken under the incident's lock.
   String getTitle() const;
   std::vector<uint32_t> getLinkedAlarms() const;

   // Client result codes. These changes are made, sent
   // and posted even when a database write fails, which is logged and
   // answered with RCC_DB_FAILURE (the next change writes the row again).
   uint32_t changeState(int state, uint32_t userId, const wchar_t *comment);
   uint32_t assign(uint32_t assignedUserId, uint32_t userId);
   // A null or empty title keeps the old one.
   uint32_t update(const wchar_t *title, uint32_t userId);
   uint32_t linkAlarm(uint32_t alarmId, uint32_t userId);
   uint32_t unlinkAlarm(uint32_t alarmId, uint32_t userId);

   bool loadLinkedAlarms(db_handle_t *hdb);
   // The first write of a new incident.
   bool saveToDatabase();
   bool updateInDatabase();
   bool logActivity(int type, uint32_t userId, const wchar_t *oldValue, const wchar_t *newValue, const wchar_t *details);

   // The full incident with its comments, read from the database. These
   // views take the incident's lock: never call them holding the index.
   void fillMessage(OVCPMessage *msg) const;
   void fillSummaryMessage(OVCPMessage *msg, uint32_t base) const;
   // The caller owns the result.
   json_t *toJson(bool withComments) const;
   // Every logged-in client gets the incident.
   void notifyClients() const;

 private:
   uint32_t m_id = 0;
   time_t m_creationTime = 0;
   time_t m_lastChangeTime = 0;
   int32_t m_state = INCIDENT_STATE_OPEN;
   uint32_t m_assignedUserId = 0;
   String m_title;
   uint32_t m_sourceAlarmId = 0;
   uint32_t m_sourceObjectId = 0;
   uint32_t m_createdByUser = 0;
   uint32_t m_resolvedByUser = 0;
   uint32_t m_closedByUser = 0;
   time_t m_resolveTime = 0;
   time_t m_closeTime = 0;
   std::vector<uint32_t> m_linkedAlarms;
   mutable std::mutex m_mutex;

   bool saveChange(int type, uint32_t userId, const wchar_t *oldValue, const wchar_t *newValue);
   bool insertAlarmLink(uint32_t alarmId, uint32_t userId);
   bool deleteAlarmLink(uint32_t alarmId);
   void applyStateToLinkedAlarms(int state) const;
   void postEvent(uint32_t code, const std::vector<String> &values) const;
};

// Saves a comment of the incident under a new ID (stored in commentId when
// given); false on a database failure.
bool SaveIncidentComment(uint32_t incidentId, const wchar_t *text, uint32_t userId, bool aiGenerated, uint32_t *commentId);

// Client result codes; the user is the acting one, 0 for the system.
uint32_t CreateIncident(uint32_t sourceObjectId, const wchar_t *title, const wchar_t *initialComment, uint32_t sourceAlarmId,
                        uint32_t userId, uint32_t *incidentId);
uint32_t ChangeIncidentState(uint32_t incidentId, int state, uint32_t userId, const wchar_t *comment);
uint32_t ResolveIncident(uint32_t incidentId, uint32_t userId);
uint32_t CloseIncident(uint32_t incidentId, uint32_t userId);
uint32_t AssignIncident(uint32_t incidentId, uint32_t assignedUserId, uint32_t userId);
uint32_t UpdateIncident(uint32_t incidentId, const wchar_t *title, uint32_t userId);
uint32_t LinkAlarmToIncident(uint32_t incidentId, uint32_t alarmId, uint32_t userId);
uint32_t UnlinkAlarmFromIncident(uint32_t incidentId, uint32_t alarmId, uint32_t userId);
uint32_t AddIncidentComment(uint32_t incidentId, const wchar_t *text, uint32_t userId, uint32_t *commentId, bool aiGenerated);

// Active incidents only; empty otherwise.
std::shared_ptr<Incident> FindIncidentById(uint32_t incidentId);
std::shared_ptr<Incident> FindIncidentByAlarmId(uint32_t alarmId);
// The active incident, else the one stored (closed ones too, not indexed),
// else empty.
std::shared_ptr<Incident> LoadIncidentById(uint32_t incidentId);

// Views for clients. The lists hold only incidents whose source object
// exists and which the user may read.
void SendIncidentsToClient(uint32_t objectId, const IntegerArray<int> &states, int64_t timeFrom, int64_t timeTo, int maxRecords,
                           uint32_t requestId, uint32_t userId, const ClientReply &reply);
uint32_t GetIncidentActivity(uint32_t incidentId, OVCPMessage *msg);
// New JSON arrays, empty when the database cannot be read; the caller owns
// them. The activity comes newest first.
json_t *GetIncidentCommentsAsJson(uint32_t incidentId);
json_t *GetIncidentActivityAsJson(uint32_t incidentId);
json_t *GetIncidentSummariesAsJson(uint32_t userId, uint32_t objectId, const IntegerArray<int> *states, int64_t timeFrom, int64_t timeTo,
                                   int maxRecords);
