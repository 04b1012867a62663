// Object updates of a client session: changed objects are collected in a
// set and sent in batches by one task on the "CLIENT" pool, which adapts
// the batch size and the delay between batches to how fast the client
// takes them, and tells the client when it fell behind and caught up.
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovthreadpool.h>
#include <ovtime.h>

#include <vector>

namespace
{
const wchar_t OBJECTS_CHANNEL[] = L"Core.Objects";
// A batch that takes the client longer than this slows the pace.
constexpr int64_t BATCH_TIME_TARGET_MS = 500;
constexpr uint32_t BATCH_SIZE_STEP_DOWN = 100;
constexpr uint32_t BATCH_SIZE_STEP_UP = 1000;
constexpr uint32_t MIN_BATCH_SIZE_TO_SHRINK = 100;
constexpr uint32_t MAX_BATCH_SIZE_TO_GROW = 1000;
constexpr uint32_t DELAY_STEP = 100;
constexpr uint32_t MIN_DELAY = 200;
constexpr uint32_t MAX_DELAY = 1000;
// As many spare nodes as the largest batch (1900) takes: enough for the steady
// state, and a session's memory stays bounded after a burst.
constexpr size_t MAX_SPARE_NODES = 1900;
} // namespace

bool ClientSession::acceptsObjectUpdates() const
{
   uint32_t flags = getFlags();
   return (flags & CS_FLAG_AUTHENTICATED) && (flags & CS_FLAG_OBJECTS_SENT) && !(flags & CS_CLOSING_MASK) &&
          m_followsObjects.load(std::memory_order_relaxed);
}

void ClientSession::noteSubscriptionsChanged()
{
   m_followsObjects.store(m_subscriptions.find(std::wstring_view(OBJECTS_CHANNEL)) != m_subscriptions.end());
}

// Deleted objects always pass, so that the client learns of the deletion;
// zones are the frame of the tree and pass too.
void ClientSession::onObjectChange(const std::shared_ptr<NetObj> &object, bool skipAccessCheck)
{
   if (!acceptsObjectUpdates())
      return;
   if (!skipAccessCheck && !object->isDeleted() && (object->getObjectClass() != OBJECT_ZONE) &&
       !object->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
      return;
   queueObjectUpdate(object->getId());
}

// The batch sends an object the user may not read as deleted, which takes
// it out of the client's copy.
void ClientSession::onObjectAccessLost(uint32_t objectId)
{
   if (acceptsObjectUpdates())
      queueObjectUpdate(objectId);
}

void ClientSession::queueObjectUpdate(uint32_t objectId)
{
   LockGuard guard(m_pendingObjectsLock);
   if (m_spareObjectNodes.empty())
   {
      m_pendingObjects.insert(objectId);
   }
   else
   {
      m_spareObjectNodes.back().value() = objectId;
      auto result = m_pendingObjects.insert(std::move(m_spareObjectNodes.back()));
      if (result.inserted)
         m_spareObjectNodes.pop_back();
      else
         m_spareObjectNodes.back() = std::move(result.node);
   }
   if (m_objectUpdateScheduled)
      return;
   m_objectUpdateScheduled = true;
   incPendingRequests();
   ThreadPoolScheduleRelative(g_clientThreadPool, m_objectUpdateDelay, [this]() { sendObjectUpdates(); });
}

void ClientSession::sendObjectUpdate(OVCPMessage *msg, uint32_t objectId)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   uint64_t rights = (object != nullptr) ? object->getUserRights(getUserId()) : 0;
   if ((object != nullptr) && !object->isDeleted() && ((rights & OBJECT_ACCESS_READ) || (object->getObjectClass() == OBJECT_ZONE)))
   {
      sendObjectInStream(msg, object.get(), rights);
      return;
   }
   msg->setField(VID_OBJECT_ID, objectId);
   msg->setField(VID_IS_DELETED, static_cast<int16_t>(1));
   sendMessage(*msg);
   msg->deleteAllFields();
}

void ClientSession::sendObjectUpdates()
{
   if (isClosing())
   {
      decPendingRequests();
      return;
   }

   std::vector<uint32_t> batch;
   {
      LockGuard guard(m_pendingObjectsLock);
      auto it = m_pendingObjects.begin();
      while ((it != m_pendingObjects.end()) && (batch.size() < m_objectUpdateBatchSize))
      {
         batch.push_back(*it);
         auto node = m_pendingObjects.extract(it++);
         if (m_spareObjectNodes.size() < MAX_SPARE_NODES)
            m_spareObjectNodes.push_back(std::move(node));
      }
   }

   int64_t start = GetMonotonicClockTime();
   OVCPMessage msg(CMD_OBJECT_UPDATE, 0);
   for (uint32_t objectId : batch)
      sendObjectUpdate(&msg, objectId);
   adaptObjectUpdatePace(GetMonotonicClockTime() - start);
   // Behind means a run as large as the pace now allows that still left
   // objects waiting: a run that emptied the set has caught up, however
   // full it was, and one the pace has just outgrown was not the limit.
   bool objectsLeft;
   {
      LockGuard guard(m_pendingObjectsLock);
      objectsLeft = !m_pendingObjects.empty();
   }
   reportObjectsSync((batch.size() == m_objectUpdateBatchSize) && objectsLeft);

   LockGuard guard(m_pendingObjectsLock);
   if (m_pendingObjects.empty() || isClosing())
   {
      m_objectUpdateScheduled = false;
      decPendingRequests();
      return;
   }
   ThreadPoolScheduleRelative(g_clientThreadPool, m_objectUpdateDelay, [this]() { sendObjectUpdates(); });
}

void ClientSession::setObjectUpdatePaceForTest(uint32_t batchSize, uint32_t delayMs)
{
   LockGuard guard(m_pendingObjectsLock);
   m_objectUpdateBatchSize = batchSize;
   m_objectUpdateDelay = delayMs;
}

void ClientSession::adaptObjectUpdatePace(int64_t elapsedMs)
{
   uint32_t batchSize = m_objectUpdateBatchSize;
   uint32_t delay = m_objectUpdateDelay;
   if (elapsedMs > BATCH_TIME_TARGET_MS)
   {
      if (batchSize > MIN_BATCH_SIZE_TO_SHRINK)
         batchSize -= BATCH_SIZE_STEP_DOWN;
      if (delay < MAX_DELAY)
         delay += DELAY_STEP;
   }
   else if (elapsedMs < BATCH_TIME_TARGET_MS)
   {
      if (batchSize < MAX_BATCH_SIZE_TO_GROW)
         batchSize += BATCH_SIZE_STEP_UP;
      if (delay > MIN_DELAY)
         delay -= DELAY_STEP;
   }
   if ((batchSize == m_objectUpdateBatchSize) && (delay == m_objectUpdateDelay))
      return;
   m_objectUpdateBatchSize = batchSize;
   m_objectUpdateDelay = delay;
   debugPrintf(4, L"Object notification settings changed: batchSize=%u delay=%u", batchSize, delay);
}

// A client that fell behind reloads its objects; it is told once when it
// falls behind and once when it caught up.
void ClientSession::reportObjectsSync(bool outOfSync)
{
   bool wasOutOfSync = (getFlags() & CS_FLAG_OBJECTS_OUT_OF_SYNC) != 0;
   if (outOfSync && !wasOutOfSync)
   {
      setFlag(CS_FLAG_OBJECTS_OUT_OF_SYNC);
      notify(NOTIFY_OBJECTS_OUT_OF_SYNC, 0);
      debugPrintf(4, L"Objects out of sync flag set");
   }
   else if (!outOfSync && wasOutOfSync)
   {
      clearFlag(CS_FLAG_OBJECTS_OUT_OF_SYNC);
      notify(NOTIFY_OBJECTS_IN_SYNC, 0);
      debugPrintf(4, L"Objects out of sync flag cleared");
   }
}
