// The updates a session passes on to its client when the client follows
// them and its user may see them: items and thresholds of the objects whose
// item lists it has open, new events, alarm changes, syslog records and
// server action changes. The notification services call these hooks; a
// hook that lets an update through posts it, so no caller waits for a slow
// client.
#include "ovcore-sessions.h"

#include "ovcore-comm-syslog.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events-actions.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>

#include <memory>

#define CHANNEL_EVENTS L"Core.Events"
#define CHANNEL_ALARMS L"Core.Alarms"
#define CHANNEL_SYSLOG L"Core.Syslog"
#define CHANNEL_THRESHOLDS L"Core.DC.Thresholds"

bool ClientSession::hasOpenDciList(uint32_t objectId)
{
   LockGuard guard(m_openDciListsLock);
   return m_openDciLists.find(objectId) != m_openDciLists.end();
}

bool ClientSession::followsItemsOf(uint32_t objectId)
{
   return isAuthenticated() && !isClosing() && hasOpenDciList(objectId);
}

void ClientSession::onDCIStatusChange(uint32_t objectId, uint32_t dciId, int status)
{
   if (!followsItemsOf(objectId))
      return;
   OVCPMessage msg(CMD_CHANGE_DCI_STATUS, 0);
   msg.setField(VID_OBJECT_ID, objectId);
   msg.setField(VID_DCI_STATUS, static_cast<uint32_t>(status));
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(1));
   msg.setField(VID_ITEM_LIST, dciId);
   postMessage(msg);
}

void ClientSession::onDCIUpdate(uint32_t objectId, const DCObject &item)
{
   if (!followsItemsOf(objectId))
      return;
   OVCPMessage msg(CMD_MODIFY_NODE_DCI, 0);
   msg.setField(VID_OBJECT_ID, objectId);
   // createMessage only reads the item; it predates const correctness.
   const_cast<DCObject &>(item).createMessage(&msg);
   postMessage(msg);
}

void ClientSession::onDCIDelete(uint32_t objectId, uint32_t dciId)
{
   if (!followsItemsOf(objectId))
      return;
   OVCPMessage msg(CMD_DELETE_NODE_DCI, 0);
   msg.setField(VID_OBJECT_ID, objectId);
   msg.setField(VID_DCI_ID, dciId);
   postMessage(msg);
}

void ClientSession::onThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, bool activated)
{
   if (!isAuthenticated() || !isSubscribedTo(CHANNEL_THRESHOLDS))
      return;
   OVCPMessage msg(CMD_THRESHOLD_UPDATE, 0);
   msg.setField(VID_OBJECT_ID, objectId);
   msg.setField(VID_DCI_ID, dciId);
   msg.setField(VID_THRESHOLD_ID, thresholdId);
   if (instance != nullptr)
      msg.setField(VID_INSTANCE, instance);
   msg.setField(VID_STATE, static_cast<uint16_t>(activated ? 1 : 0));
   postMessage(msg);
}

bool ClientSession::mayRead(uint32_t objectId, uint64_t access) const
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   return (object != nullptr) && object->checkAccessRights(getUserId(), access);
}

void ClientSession::onNewEvent(Event *event)
{
   if (!isAuthenticated() || ((getSystemAccessRights() & SYSTEM_ACCESS_VIEW_EVENT_LOG) == 0) || !isSubscribedTo(CHANNEL_EVENTS))
      return;
   // An event of an object that no longer exists tells nothing about objects the user may not see.
   if ((FindObjectById(event->getSourceId()) != nullptr) && !mayRead(event->getSourceId(), ACCESS_READ))
      return;
   OVCPMessage msg(CMD_EVENT_RECORD, 0);
   event->prepareMessage(&msg);
   postMessage(msg);
}

void ClientSession::onSyslogMessage(const SyslogMessage &record)
{
   if (!isAuthenticated() || ((getSystemAccessRights() & SYSTEM_ACCESS_VIEW_SYSLOG) == 0) || !isSubscribedTo(CHANNEL_SYSLOG))
      return;
   std::shared_ptr<Node> node = record.getNode();
   if ((node != nullptr) && !node->checkAccessRights(getUserId(), ACCESS_READ_ALARMS))
      return;
   OVCPMessage msg(CMD_SYSLOG_RECORDS, 0);
   record.fillMessage(&msg);
   postMessage(msg);
}

// The notice waits on a worker, not under the registry's lock, while an
// action list is being sent, and then goes out after the list.
void ClientSession::onActionDBUpdate(uint32_t code, const Action &action)
{
   if (!isAuthenticated() ||
       ((getUserId() != 0) && ((getSystemAccessRights() & (SYSTEM_ACCESS_EPP | SYSTEM_ACCESS_MANAGE_ACTIONS)) == 0)))
      return;
   auto msg = std::make_shared<OVCPMessage>(CMD_ACTION_DB_UPDATE, 0);
   msg->setField(VID_NOTIFICATION_CODE, code);
   msg->setField(VID_ACTION_ID, action.id);
   if (code != ACTION_DELETED)
      action.fillMessage(msg.get());
   incPendingRequests();
   ThreadPoolExecute(g_clientThreadPool,
                     [this, msg]()
                     {
                        {
                           LockGuard guard(m_actionListMutex);
                           sendMessage(*msg);
                        }
                        decPendingRequests();
                     });
}

// Alarm changes of one session keep their order on a queue of their own,
// and none is sent while the session sends its alarm list.
void ClientSession::onAlarmUpdate(uint32_t code, const Alarm &alarm)
{
   if (!isAuthenticated() || isClosing() || !isSubscribedTo(CHANNEL_ALARMS))
      return;
   if (!mayRead(alarm.getSourceObject(), ACCESS_READ_ALARMS) || !alarm.checkCategoryAccess(this))
      return;
   auto copy = new Alarm(&alarm, false, code);
   incPendingRequests();
   wchar_t key[32];
   swprintf(key, 32, L"ALRM-%d", m_id);
   ThreadPoolExecuteSerialized(g_clientThreadPool, key, [this, copy]() { sendAlarmUpdate(copy); });
}

void ClientSession::sendAlarmUpdate(Alarm *alarm)
{
   OVCPMessage msg(CMD_ALARM_UPDATE, 0);
   alarm->fillMessage(&msg);
   {
      LockGuard guard(m_alarmListMutex);
      sendMessage(msg);
   }
   delete alarm;
   decPendingRequests();
}
