// Nodes of an empty object store (no database: per-object data tables are
// off) read through real peers: the test agent on 127.0.0.1, the snmpd of
// scripts/snmpd-test-server.sh. The nodes' reconnect back-offs run on a
// clock the test moves.
#pragma once

#include "kernel/config-internal.h"
#include "lookup-tree.h"
#include "ovcore-nodes-clock.h"

#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <csignal>

// A node whose state bits a test sets, as the status poll would.
class ReadNode : public Node
{
 public:
   using Node::Node;
   void setStateBits(uint32_t state) { m_state = state; }
};

// A zone whose proxies the test declares available, as their status polls
// would.
class AvailableProxiesZone : public Zone
{
 public:
   using Zone::Zone;
   void markAllAvailable()
   {
      for (const std::shared_ptr<ZoneProxy> &record : proxySnapshot())
         record->isAvailable = true;
   }
};

class NodeReadTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // Read by every agent connection; without a database only the cache answers.
      ConfigCache().store(L"DBWriter.MaxQueueSize", L"0");
      s_now = 1000000;
      SetNodesClock([] { return s_now; });
   }
   void TearDown() override
   {
      SetNodesClock(nullptr);
      ClearServerFlag(AF_ENABLE_ZONING);
      g_dwMgmtNode = 0;
      ResetObjectStore();
   }

   // A node on 127.0.0.1 with the capabilities.
   static std::shared_ptr<ReadNode> nodeWith(const wchar_t *name, uint64_t capabilities)
   {
      auto node = Insert(std::make_shared<ReadNode>(name, InetAddress::LOOPBACK, 0));
      node->setCapabilities(capabilities);
      return node;
   }

   // A node on 127.0.0.1 whose agent answers on the port.
   static std::shared_ptr<ReadNode> agentNode(const wchar_t *name, uint16_t agentPort, int32_t zoneUIN = 0)
   {
      auto node = Insert(std::make_shared<ReadNode>(name, InetAddress::LOOPBACK, zoneUIN));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agentPort);
      return node;
   }

   static time_t s_now;
};
