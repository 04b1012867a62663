// Notifications of the desktop user agent: the list in memory and its rows in
// `user_agent_notifications`, their creation, recall, distribution to the agents below their
// targets, message and JSON forms, the content of configuration polls, loading and expiry.
#include "ovcore-config-tools-client-notice.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-config-tools-user-agent.h"
#include "ovcore-config-tools.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <jansson.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace
{
constexpr const wchar_t *DEBUG_TAG = L"useragent";
// Counted in wchar_t units; longer messages are cut by the constructor without notice.
constexpr size_t MESSAGE_LENGTH = 1023;
// Distance between two items in a list message. fillMessage() uses offsets 0 to 8, so a new field
// must stay within offset 9 or it would overwrite the next item's id.
constexpr uint32_t FIELDS_PER_ITEM = 10;

constexpr size_t OBJECTS_LENGTH = 1023;
constexpr int AGENT_PROTOCOL_VERSION = 5;

// Guards s_items. An item may still be used after the lock is released, provided a reference was
// taken while it was held, because expiry skips referenced items.
Mutex s_listLock;
std::vector<std::unique_ptr<UserAgentNotificationItem>> s_items;
// Without a sender nothing reaches a node, but distribution still saves the item. Without a queue,
// distribution runs on the calling thread.
UserAgentNotificationSender s_sender = nullptr;
UserAgentNotificationQueue s_queue = nullptr;
time_t (*s_clock)() = nullptr;

// A null clock means the system time.
int64_t Now()
{
   return static_cast<int64_t>((s_clock != nullptr) ? s_clock() : time(nullptr));
}

// The leading ids whose text fits the column: a list is never cut inside
// an id.
size_t FittingIdCount(const std::vector<uint32_t> &ids)
{
   size_t length = 0;
   for (size_t i = 0; i < ids.size(); i++)
   {
      // Adds the digits of the id and, except for the first, one comma. The ids 7, 12 and 305 take
      // 1 + 3 + 4 = 8 characters, the length of "7,12,305". Of ten-digit ids 93 fit, at 1022
      // characters.
      length += std::to_wstring(ids[i]).size() + ((i > 0) ? 1 : 0);
      if (length > OBJECTS_LENGTH)
         return i;
   }
   return ids.size();
}

// Writes the form SplitIds() reads back. An empty list gives an empty text.
std::wstring JoinedIds(const std::vector<uint32_t> &ids)
{
   std::wstring text;
   for (uint32_t id : ids)
   {
      if (!text.empty())
         text += L',';
      text += std::to_wstring(id);
   }
   return text;
}

// The caller must already hold a reference for the distribution, since distribute() gives one up
// at the end. The item may be gone once this returns unless the caller has a reference of its own.
void Queue(UserAgentNotificationItem *item)
{
   if (s_queue != nullptr)
      s_queue([item] { item->distribute(); });
   else
      item->distribute();
}

// A node receives the message from its agent; any other object passes it
// to its children, so every node below a container is reached once per path.
void Deliver(NetObj &object, OVCPMessage *msg)
{
   if (object.getObjectClass() == OBJECT_NODE)
   {
      if (s_sender != nullptr)
         s_sender(object, msg);
      return;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> children(object.getChildren(-1));
   for (int i = 0; i < children->size(); i++)
      Deliver(*children->get(i), msg);
}

// Tolerates stray characters by stepping over them one at a time: "12,,7x9" gives 12, 7 and 9.
std::vector<uint32_t> SplitIds(const String &text)
{
   std::vector<uint32_t> ids;
   const wchar_t *p = text.cstr();
   while (*p != 0)
   {
      wchar_t *end;
      unsigned long id = wcstoul(p, &end, 10);
      if (end != p)
         ids.push_back(static_cast<uint32_t>(id));
      // Each branch moves forward by at least one character, which is what ends the loop: past a
      // comma, to the end of the number just read, or past a character that starts no number.
      p = (*end == L',') ? end + 1 : (end != p) ? end : p + 1;
   }
   return ids;
}
} // namespace

UserAgentNotificationItem::UserAgentNotificationItem(uint32_t id, const wchar_t *message, const std::vector<uint32_t> &objects,
                                                     int64_t startTime, int64_t endTime, bool recalled, bool onStartup,
                                                     int64_t creationTime, uint32_t createdBy)
    : m_id(id), m_message(std::wstring(message).substr(0, MESSAGE_LENGTH)), m_objects(objects), m_startTime(startTime), m_endTime(endTime),
      m_recalled(recalled), m_onStartup(onStartup), m_creationTime(creationTime), m_createdBy(createdBy)
{
}

void SetUserAgentNotificationSender(UserAgentNotificationSender sender)
{
   s_sender = sender;
}

void SetUserAgentNotificationQueue(UserAgentNotificationQueue queue)
{
   s_queue = queue;
}

void SetUserAgentNotificationsClock(time_t (*clock)())
{
   s_clock = clock;
}

// Lets a caller find out beforehand whether creation would shorten the target list, as creation
// itself drops the ids that don't fit without reporting it.
bool UserAgentNotificationTargetsFit(const std::vector<uint32_t> &objects)
{
   return FittingIdCount(objects) == objects.size();
}

// Sends the item to the nodes below its targets, stores it, and then drops the reference taken for
// this run. The same code serves creation and recall; the recalled flag picks the command.
void UserAgentNotificationItem::distribute()
{
   OVCPMessage msg(m_recalled ? CMD_RECALL_USER_AGENT_NOTIFICATION : CMD_ADD_USER_AGENT_NOTIFICATION, 0, AGENT_PROTOCOL_VERSION);
   // The short form is enough for agents, and one message is built once and passed to each node.
   // Targets that no longer exist are skipped below.
   fillMessage(VID_LIST_BASE, &msg, false);
   for (uint32_t id : m_objects)
   {
      std::shared_ptr<NetObj> object = FindObjectById(id);
      if (object != nullptr)
         Deliver(*object, &msg);
   }
   saveToDatabase();
   // Must come last: once the reference is gone, expiry may delete this item, so no member can be
   // touched afterwards.
   decRefCount();
}

bool UserAgentNotificationItem::isApplicable(const NetObj &object) const
{
   for (uint32_t target : m_objects)
      if ((target == object.getId()) || object.isParent(target))
         return true;
   return false;
}

// An object that can't be found has no known parents, so only a target that names its id directly
// counts.
bool UserAgentNotificationItem::isApplicable(uint32_t objectId) const
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object != nullptr)
      return isApplicable(*object);
   return std::find(m_objects.begin(), m_objects.end(), objectId) != m_objects.end();
}

void UserAgentNotificationItem::saveToDatabase() const
{
   // The order of the names fixes the bind positions 1 to 8 below, and the id key is bound last,
   // as 9. A new column shifts the key's position.
   static const wchar_t *const columns[] = {L"message",    L"objects",       L"start_time", L"end_time", L"recall",
                                            L"on_startup", L"creation_time", L"created_by", nullptr};
   // Bound statically, without a copy, so this text has to live until the statement has run.
   std::wstring objects = JoinedIds(m_objects);
   PooledConnection hdb;
   DBStatementOwner stmt = DBPrepareMerge(hdb, L"user_agent_notifications", L"id", m_id, columns);
   if (stmt != nullptr)
   {
      DBBind(stmt.get(), 1, DB_SQLTYPE_VARCHAR, m_message.c_str(), DB_BIND_STATIC);
      DBBind(stmt.get(), 2, DB_SQLTYPE_VARCHAR, objects.c_str(), DB_BIND_STATIC);
      DBBind(stmt.get(), 3, DB_SQLTYPE_BIGINT, m_startTime);
      DBBind(stmt.get(), 4, DB_SQLTYPE_BIGINT, m_endTime);
      DBBind(stmt.get(), 5, DB_SQLTYPE_VARCHAR, m_recalled ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(stmt.get(), 6, DB_SQLTYPE_VARCHAR, m_onStartup ? L"1" : L"0", DB_BIND_STATIC);
      DBBind(stmt.get(), 7, DB_SQLTYPE_BIGINT, m_creationTime);
      DBBind(stmt.get(), 8, DB_SQLTYPE_INTEGER, m_createdBy);
      DBBind(stmt.get(), 9, DB_SQLTYPE_INTEGER, m_id);
      DBExecute(stmt.get());
   }
}

// Writes five fields in the short form, used for agents, and nine in the full form, used for the
// client list. The offsets are part of the message layout and can't be reordered on one side
// alone.
void UserAgentNotificationItem::fillMessage(uint32_t baseId, OVCPMessage *msg, bool fullForm) const
{
   msg->setField(baseId, m_id);
   msg->setField(baseId + 1, m_message.c_str());
   msg->setField(baseId + 2, static_cast<uint64_t>(m_startTime));
   msg->setField(baseId + 3, static_cast<uint64_t>(m_endTime));
   msg->setField(baseId + 4, static_cast<uint16_t>(m_onStartup ? 1 : 0));
   if (!fullForm)
      return;
   msg->setFieldFromInt32Array(baseId + 5, m_objects.size(), m_objects.data());
   msg->setField(baseId + 6, static_cast<uint16_t>(m_recalled ? 1 : 0));
   msg->setField(baseId + 7, static_cast<uint64_t>(m_creationTime));
   msg->setField(baseId + 8, m_createdBy);
}

json_t *UserAgentNotificationItem::toJson() const
{
   json_t *objects = json_array();
   for (uint32_t id : m_objects)
      json_array_append_new(objects, json_integer(id));
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(m_id));
   json_object_set_new(json, "message", json_string_w(m_message.c_str()));
   // The object takes over the array, so only the returned object is left for the caller to
   // release.
   json_object_set_new(json, "objectList", objects);
   json_object_set_new(json, "startTime", json_integer(m_startTime));
   json_object_set_new(json, "endTime", json_integer(m_endTime));
   json_object_set_new(json, "recalled", json_boolean(m_recalled));
   json_object_set_new(json, "creationTime", json_integer(m_creationTime));
   json_object_set_new(json, "createdBy", json_integer(m_createdBy));
   return json;
}

// Appends to the list without clearing it, so a second call would hold each row twice. An empty
// table counts as success; only a failed query returns false.
bool LoadUserAgentNotifications()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(
       hdb, L"SELECT id,message,objects,start_time,end_time,recall,on_startup,creation_time,created_by FROM user_agent_notifications");
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      LockGuard lock(s_listLock);
      // The field numbers follow the column order of the SELECT above, so the two must be changed
      // together.
      for (int i = 0; i < DBGetNumRows(result); i++)
         s_items.push_back(std::make_unique<UserAgentNotificationItem>(
             DBGetFieldUInt32(result, i, 0), DBGetFieldAsString(result, i, 1).cstr(), SplitIds(DBGetFieldAsString(result, i, 2)),
             DBGetFieldInt64(result, i, 3), DBGetFieldInt64(result, i, 4), DBGetFieldInt32(result, i, 5) != 0,
             DBGetFieldInt32(result, i, 6) != 0, DBGetFieldInt64(result, i, 7), DBGetFieldUInt32(result, i, 8)));
      DBFreeResult(result);
      ovlog_debug_tag(DEBUG_TAG, 2, L"%d user agent messages loaded", static_cast<int>(s_items.size()));
   }
   DBConnectionPoolReleaseConnection(hdb);
   return loaded;
}

// Returns the new item with a reference the caller must give up, or null when no id could be had,
// in which case nothing was stored or sent. The database row is written by the distribution, not
// here.
UserAgentNotificationItem *CreateUserAgentNotificationItem(const wchar_t *message, const std::vector<uint32_t> &objects, int64_t startTime,
                                                           int64_t endTime, bool onStartup, uint32_t userId)
{
   uint32_t id = CreateUniqueId(IDG_UA_MESSAGE);
   if (id == 0)
      return nullptr;
   UserAgentNotificationItem *item;
   std::vector<uint32_t> targets(objects.begin(), objects.begin() + FittingIdCount(objects));
   {
      LockGuard lock(s_listLock);
      // Times before 1970 are none: a negative end would read as long past
      // and have the housekeeper delete the notification at once.
      s_items.push_back(std::make_unique<UserAgentNotificationItem>(id, message, targets, std::max<int64_t>(startTime, 0),
                                                                    std::max<int64_t>(endTime, 0), false, onStartup, Now(), userId));
      item = s_items.back().get();
      // Both references are taken before the lock is released. Otherwise expiry could remove the
      // item between its insertion and its distribution.
      item->incRefCount(); // the caller's
      item->incRefCount(); // the distribution's
   }
   ovlog_debug_tag(DEBUG_TAG, 4, L"New user support application notification created (id=%u msg=%ls)", item->getId(),
                   std::wstring(message).substr(0, MESSAGE_LENGTH).c_str());
   // Queued outside the lock, because without a queue the whole delivery and the database write
   // happen right here and would hold up other users of the list.
   Queue(item);
   SendClientNotice(NOTIFY_USER_AGENT_NOTIFICATION_CHANGED, item->getId());
   return item;
}

// Returns null for an unknown id, an item already recalled, and one with start time 0. Otherwise
// the caller gets a reference to give up, as with creation.
UserAgentNotificationItem *RecallUserAgentNotificationItem(uint32_t id)
{
   UserAgentNotificationItem *recalled = nullptr;
   {
      LockGuard lock(s_listLock);
      for (const auto &item : s_items)
      {
         if (item->getId() != id)
            continue;
         if (item->isRecalled() || (item->getStartTime() == 0))
            return nullptr;
         // Set before queueing, since distribute() reads the flag to choose the recall command and
         // to save the new state.
         item->setRecalled();
         item->incRefCount(); // the caller's
         item->incRefCount(); // the distribution's
         recalled = item.get();
         break;
      }
   }
   if (recalled == nullptr)
      return nullptr;
   Queue(recalled);
   SendClientNotice(NOTIFY_USER_AGENT_NOTIFICATION_CHANGED, id);
   return recalled;
}

// The count and the items are written under one lock, so they can't disagree. The first item
// starts at VID_LIST_BASE, the second ten fields later.
void FillUserAgentNotificationListMessage(OVCPMessage *msg)
{
   LockGuard lock(s_listLock);
   msg->setField(VID_UA_NOTIFICATION_COUNT, static_cast<int32_t>(s_items.size()));
   uint32_t base = VID_LIST_BASE;
   for (const auto &item : s_items)
   {
      item->fillMessage(base, msg, true);
      base += FIELDS_PER_ITEM;
   }
}

// Removes items from memory and from the table by the same age rule. With the clock at 1000000 and
// a retention of 86400 the cutoff is 913600: an end time of 913599 is expired, 913600 is not.
void DeleteExpiredUserAgentNotifications(db_handle_t *hdb, uint32_t retentionSeconds)
{
   int64_t cutoff = Now() - retentionSeconds;
   {
      LockGuard lock(s_listLock);
      std::erase_if(s_items,
                    [cutoff](const std::unique_ptr<UserAgentNotificationItem> &item)
                    {
                       // An item without an end time ages from its creation; taken literally, its
                       // 0 would count as long expired.
                       int64_t end = (item->getEndTime() != 0) ? item->getEndTime() : item->getCreationTime();
                       return !item->isReferenced() && (end < cutoff);
                    });
   }
   wchar_t query[256];
   // The two statements split the same rule by whether an end time is set, because the column to
   // compare differs.
   swprintf(query, 256, L"DELETE FROM user_agent_notifications WHERE end_time<>0 AND end_time<%lld", static_cast<long long>(cutoff));
   DBQuery(hdb, query);
   swprintf(query, 256, L"DELETE FROM user_agent_notifications WHERE end_time=0 AND creation_time<%lld", static_cast<long long>(cutoff));
   DBQuery(hdb, query);
}

// An item without an end time is not valid for polls: the user agent is
// handed only notifications with a known end.
void FillUserAgentNotificationsMessage(OVCPMessage *msg, const NetObj &node)
{
   int64_t now = Now();
   int32_t count = 0;
   LockGuard lock(s_listLock);
   for (const auto &item : s_items)
   {
      // The start time is not looked at, so a notification that has yet to begin is included and
      // carries its start time along.
      if ((item->getEndTime() < now) || item->isRecalled() || !item->hasTargets() || !item->isApplicable(node))
         continue;
      // The position follows the number of items written, not the place in the list, so skipped
      // items leave no gaps: the third one included starts at VID_LIST_BASE + 20.
      item->fillMessage(VID_LIST_BASE + FIELDS_PER_ITEM * count, msg, false);
      count++;
   }
   // Written after the loop because the number is known only then; it is 0 when nothing applies.
   msg->setField(VID_UA_NOTIFICATION_COUNT, count);
}
