// Notifications shown by the user agent on desktops: short messages for the
// nodes below chosen objects, valid for a time window or shown at the user
// agent's start, which can be recalled. They are kept in one list in
// memory and in table user_agent_notifications. Until the agents' side is
// built a distribution only stores the notification, and a node's agent is
// sent none.
//
// Thread-safety: any thread. One lock guards the list; an item's fields
// other than its reference count change only under it. An item is freed
// only by the expiry, and only while nothing holds a reference to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Node;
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
   void setRecalled() { m_recalled = true; }

   // Each distribution releases one reference when it is done, so callers
   // take one before they run or queue it.
   void incRefCount() { m_refCount++; }
   void decRefCount() { m_refCount--; }
   bool isReferenced() const { return m_refCount > 0; }

   // Stores the notification (with its recalled flag), then releases one reference.
   void distribute();
   // From baseId: id, message, start and end time, on-startup flag; the
   // full form adds the objects, the recalled flag, creation time and creator.
   void fillMessage(uint32_t baseId, OVCPMessage *msg, bool fullForm) const;
   // A new JSON object: id, message, objectList, startTime, endTime,
   // recalled, creationTime, createdBy.
   json_t *toJson() const;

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

   void saveToDatabase() const;
};

// Lists, stores and distributes a new notification (message cut to 1023
// characters); it comes back with one reference held for the caller.
UserAgentNotificationItem *CreateUserAgentNotificationItem(const wchar_t *message, const std::vector<uint32_t> &objects, int64_t startTime,
                                                           int64_t endTime, bool onStartup, uint32_t userId);
// Marks the notification recalled when it is neither recalled yet nor
// without a start time, and takes two references for the distributions
// of the recall; null otherwise.
UserAgentNotificationItem *RecallUserAgentNotificationItem(uint32_t id);
// VID_UA_NOTIFICATION_COUNT and every notification in full form at
// VID_LIST_BASE + 10 * index, under the list lock.
void FillUserAgentNotificationListMessage(OVCPMessage *msg);

// Drops notifications that ended (or, without an end, were created) more
// than retentionSeconds ago, from memory and the database; those still
// referenced stay in memory.
void DeleteExpiredUserAgentNotifications(db_handle_t *hdb, uint32_t retentionSeconds);
// The valid notifications aimed at the node or one of its parents, for
// the node's agent: each item at VID_LIST_BASE + 10 * n, then their count.
void FillUserAgentNotificationsMessage(OVCPMessage *msg, const Node &node);
