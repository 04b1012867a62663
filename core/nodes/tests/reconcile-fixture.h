// Nodes of an empty object store reached through real peers (the test
// agent on 127.0.0.1, the test snmpd), with the poller messages and the
// events each step produces.
#pragma once

#include "kernel/config-internal.h"
#include "lookup-tree.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-event.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PollerMessageLog : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages.push_back(text); }
   int count(const std::wstring &text) const
   {
      int n = 0;
      for (const std::wstring &message : messages)
         n += (message.find(text) != std::wstring::npos) ? 1 : 0;
      return n;
   }

   std::vector<std::wstring> messages;
};

// An event taken off the queue: its code and named parameters.
struct SeenEvent
{
   uint32_t code;
   uint32_t sourceId;
   std::map<std::wstring, std::wstring> parameters;
};

class ReconcileTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      InitObjects();
      takeEvents();
   }
   void TearDown() override
   {
      ClearServerFlag(AF_ENABLE_ZONING);
      ResetObjectStore();
   }

   // A node on the address whose agent answers on 127.0.0.1 at the port
   // (through itself as proxy when the address is not loopback).
   std::shared_ptr<Node> agentNode(const wchar_t *name, uint16_t agentPort)
   {
      auto node = Insert(std::make_shared<Node>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agentPort);
      node->setPollRequestor(&log, 1);
      return node;
   }

   // Every event queued now.
   static std::vector<SeenEvent> takeEvents()
   {
      std::vector<SeenEvent> events;
      for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      {
         SeenEvent seen{event->getCode(), event->getSourceId(), {}};
         for (int i = 0; i < event->getParameters().size(); i++)
            seen.parameters[event->getParameters().getName(i)] = event->getParameters().getValue(i);
         events.push_back(seen);
         delete event;
      }
      return events;
   }

   static std::vector<SeenEvent> eventsWithCode(uint32_t code)
   {
      std::vector<SeenEvent> found;
      for (SeenEvent &event : takeEvents())
         if (event.code == code)
            found.push_back(event);
      return found;
   }

   PollerMessageLog log;
};
