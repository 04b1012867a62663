// What the status poll tests share: nodes whose state a test may set, a
// session that keeps the poller's messages, the events that left for the
// event processor (the global queue, which no processor reads here) and the
// two ways a poll is started.
#pragma once

#include "lookup-tree.h"

#include <ovcore-events-builder.h>
#include <ovcore-objects.h>
#include <ovcore-kernel-settings.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-sessions.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>

#include <map>
#include <string>
#include <vector>

class TestNode : public Node
{
 public:
   using Node::Node;
   void setStateBits(uint32_t bits) { m_state = bits; }
   bool statusPollPending() { return statusPollState().isPending(); }
};

class PollerSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages += text; }
   std::wstring messages;
};

struct SystemEvent
{
   uint32_t code;
   uint32_t sourceId;
   std::map<std::wstring, std::wstring> parameters;
};

// Every event on the queue (the global one unless given), in order, taken
// off it.
template <typename Queue = EventQueue> std::vector<SystemEvent> TakeSystemEvents(Queue *queue = &g_eventQueue)
{
   std::vector<SystemEvent> events;
   while (Event *event = queue->get())
   {
      SystemEvent taken{event->getCode(), event->getSourceId(), {}};
      const EventParameters &parameters = event->getParameters();
      for (int i = 0; i < parameters.size(); i++)
         taken.parameters[parameters.getName(i)] = parameters.getValue(i);
      events.push_back(std::move(taken));
      delete event;
   }
   return events;
}

inline std::vector<uint32_t> CodesOf(const std::vector<SystemEvent> &events)
{
   std::vector<uint32_t> codes;
   for (const SystemEvent &event : events)
      codes.push_back(event.code);
   return codes;
}

// A poll the poll manager started (request id 0), or one a client forced.
inline void ScheduledStatusPoll(Node &node)
{
   node.markStatusPollPending();
   node.doStatusPoll(RegisterPoller(PollType::STATUS, std::static_pointer_cast<NetObj>(node.shared_from_this())));
}

inline void ForcedStatusPoll(Node &node, ClientSession *session, uint32_t requestId = 1)
{
   node.doForcedStatusPoll(RegisterPoller(PollType::STATUS, std::static_pointer_cast<NetObj>(node.shared_from_this())), session, requestId);
}

// A fresh object store for each test, one required poll per change of
// state, and no event left over from before.
class StatusPollTestBase : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      m_savedPollCount = g_pollCountForStatusChange;
      g_pollCountForStatusChange = 1;
      TakeSystemEvents();
   }

   void TearDown() override
   {
      g_pollCountForStatusChange = m_savedPollCount;
      TakeSystemEvents();
      ResetObjectStore();
   }

 private:
   int32_t m_savedPollCount = 1;
};
