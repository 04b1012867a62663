// What the server object tells the rest of the server, caught for tests: the
// objects sent to client sessions and the events posted. Each observer
// registers itself on construction and leaves on destruction.
#pragma once

#include "netobj-test-object.h"

#include <ovcore-events-builder.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>

#include <mutex>
#include <vector>

struct ObjectNotice
{
   uint32_t objectId;
   bool wasDeleted;
};

class RecordingSession : public ClientSession
{
 public:
   RecordingSession() { RegisterClientSession(this); }
   ~RecordingSession() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return 0; }

   void onObjectChange(const std::shared_ptr<NetObj> &object, bool) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_notices.push_back({object->getId(), object->isDeleted()});
   }

   std::vector<ObjectNotice> notices()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_notices;
   }
   std::vector<uint32_t> noticedIds()
   {
      std::vector<uint32_t> ids;
      for (const ObjectNotice &notice : notices())
         ids.push_back(notice.objectId);
      return ids;
   }

 private:
   std::mutex m_mutex;
   std::vector<ObjectNotice> m_notices;
};

// Events about the server itself need an existing source: while no
// management node is set, the recorder indexes a stand-in for the server's
// own node and takes it out again.
class EventRecorder
{
 public:
   static constexpr uint32_t SERVER_NODE_ID = 0x7FFF0001;

   EventRecorder()
   {
      if (g_dwMgmtNode == 0)
      {
         g_idxObjectById.put(SERVER_NODE_ID, std::make_shared<TestObject>(SERVER_NODE_ID, L"server"));
         g_dwMgmtNode = SERVER_NODE_ID;
      }
      SetEventObserver([this](const PostedEvent &event) {
         std::lock_guard<std::mutex> lock(m_mutex);
         m_events.push_back(event);
      });
   }
   ~EventRecorder()
   {
      SetEventObserver(nullptr);
      if (g_dwMgmtNode == SERVER_NODE_ID)
      {
         g_idxObjectById.remove(SERVER_NODE_ID);
         g_dwMgmtNode = 0;
      }
   }

   std::vector<PostedEvent> events()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_events;
   }

 private:
   std::mutex m_mutex;
   std::vector<PostedEvent> m_events;
};
