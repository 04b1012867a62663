// Notifications shown by the user agent on desktops: short messages for the
// nodes below chosen objects, valid for a time window or shown at the user
// agent's start, which can be recalled. They are kept in one list in
// memory and in table user_agent_notifications; a new notification, and
// later its recall, is pushed to the agents of the nodes it is aimed at,
// and a node's configuration poll hands its agent the valid ones.
//
// Thread-safety: any thread. One lock guards the list; an item's fields
// other than its reference count change only under it. An item is freed
// only by the expiry, and only while nothing holds a reference to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

class NetObj;
class OVCPMessage;
struct db_handle_t;
typedef struct json_t json_t;

class UserAgentNotificationItem
{
 public:
   UserAgentNotificationItem(uint32_t id, const wchar_t *message, const std::vector<uint32_t> &objects, int64_t startTime, int64_t endTime,
                             bool recalled, bool onStartup, int64_t creationTime, uint32_t createdBy);

   uint32_t getId() const { return m_id; }
   int64_t getStartTime() const { return m_startTime; }
   int64_t getEndTime() const { return m_endTime; }
   int64_t getCreationTime() const { return m_creationTime; }
   bool isRecalled() const { return m_recalled; }
   bool hasTargets() const { return !m_objects.empty(); }
   void setRecalled() { m_recalled = true; }

   // Each distribution releases one reference when it is done, so callers
   // take one before they run or queue it.
   void incRefCount() { m_refCount++; }
   void decRefCount() { m_refCount--; }
   bool isReferenced() const { return m_refCount > 0; }

   // Sends the short form (CMD_ADD_USER_AGENT_NOTIFICATION, or
   // CMD_RECALL_USER_AGENT_NOTIFICATION once recalled) to the agent of every
   // target node with a user agent and of every such node below the other
   // targets, once per path; then stores the notification and releases one
   // reference.
   void distribute();
   // From baseId: id, message, start and end time, on-startup flag; the
   // full form adds the objects, the recalled flag, creation time and creator.
   void fillMessage(uint32_t baseId, OVCPMessage *msg, bool fullForm) const;
   // A new JSON object: id, message, objectList, startTime, endTime,
   // recalled, creationTime, createdBy.
   json_t *toJson() const;
   // Whether the object is a target or lies below one at any depth.
   bool isApplicable(uint32_t objectId) const;
   bool isApplicable(const NetObj &object) const;
   // Inserts or updates the item's row; a failure is not reported.
   void saveToDatabase() const;

 private:
   uint32_t m_id;
   std::wstring m_message;
   std::vector<uint32_t> m_objects;
   int64_t m_startTime;
   int64_t m_endTime;
   std::atomic<bool> m_recalled;
   bool m_onStartup;
   int64_t m_creationTime;
   uint32_t m_createdBy;
   std::atomic<int32_t> m_refCount{0};
};

// Whether the target ids, in decimal joined by ",", fit the 1023 characters
// of the objects column.
bool UserAgentNotificationTargetsFit(const std::vector<uint32_t> &objects);

// Lists a new notification (message cut to 1023 characters), queues its
// distribution and tells the client sessions; it comes back with one
// reference held for the caller; null when the database refused its
// identifier. Targets that do not fit are cut before the first id that would
// not.
UserAgentNotificationItem *CreateUserAgentNotificationItem(const wchar_t *message, const std::vector<uint32_t> &objects, int64_t startTime,
                                                           int64_t endTime, bool onStartup, uint32_t userId);
// Marks the notification recalled when it is neither recalled yet nor
// without a start time, queues the distribution of the recall and tells
// the client sessions; it comes back with one reference held for the
// caller. Null otherwise.
UserAgentNotificationItem *RecallUserAgentNotificationItem(uint32_t id);
// VID_UA_NOTIFICATION_COUNT and every notification in full form at
// VID_LIST_BASE + 10 * index, under the list lock.
void FillUserAgentNotificationListMessage(OVCPMessage *msg);

// Drops notifications that ended (or, without an end, were created) more
// than retentionSeconds ago, from memory and the database; those still
// referenced stay in memory.
void DeleteExpiredUserAgentNotifications(db_handle_t *hdb, uint32_t retentionSeconds);
// The notifications for the node's agent: those not recalled, with targets,
// an end time of now or later (an end time of 0 never) and aimed at the
// node or one of its parents; each item in short form at VID_LIST_BASE +
// 10 * n, then their count in VID_UA_NOTIFICATION_COUNT.
void FillUserAgentNotificationsMessage(OVCPMessage *msg, const NetObj &node);

// The layers above supply how a distribution reaches the agents: the nodes
// the sender to one node's agent (nodes without a user agent or an agent
// link are skipped), the sessions the queue of the client thread pool
// (without one, distributions run at once).
typedef void (*UserAgentNotificationSender)(NetObj &node, OVCPMessage *msg);
void SetUserAgentNotificationSender(UserAgentNotificationSender sender);
typedef void (*UserAgentNotificationQueue)(std::function<void()> task);
void SetUserAgentNotificationQueue(UserAgentNotificationQueue queue);
// For tests: the clock of creation times, polls and expiry; null restores
// the system clock.
void SetUserAgentNotificationsClock(time_t (*clock)());
