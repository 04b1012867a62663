// What the tests of the agent configuration and zone requests share: the
// object store with per-object tables off, the pools the nodes use, the
// test agent on 127.0.0.1 with its agent.conf in a folder of the test, and
// a session of the system user that keeps its replies and audit records.
#pragma once

#include "core-db-environment.h"
#include "lookup-tree.h"
#include "recording-client-session.h"
#include "test-agent.h"

#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class AgentRequestTest : public testing::Test
{
 protected:
   TestAgent agent;
   RecordingClientSession session;
   std::string folder;

   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      InitObjects();
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 1, 2);
      ClearTables({L"agent_config_cache"});
      folder = "/tmp/ovsession-agent-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
      session.enterState(true, true);
   }
   void TearDown() override
   {
      agent.stop();
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ClearServerFlag(AF_ENABLE_ZONING);
      ResetObjectStore();
      system(("rm -rf " + folder).c_str());
   }

   void writeAgentConfig(const std::string &text) { std::ofstream(folder + "/agent.conf") << text; }
   std::string agentConfig() const
   {
      std::ifstream file(folder + "/agent.conf");
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }

   // A node of the test agent, started with agent.conf in the folder.
   std::shared_ptr<Node> agentNode()
   {
      agent.config().fileRoot = folder;
      EXPECT_TRUE(agent.start());
      auto node = Insert(std::make_shared<Node>(L"agent-node", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(agent.port());
      return node;
   }

   // The reply of one request run through the dispatcher on the session.
   std::shared_ptr<OVCPMessage> request(RecordingClientSession &s, uint16_t code, uint32_t objectId,
                                        const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      s.clearSent();
      auto msg = new OVCPMessage(code, 3);
      msg->setField(VID_OBJECT_ID, objectId);
      if (fill)
         fill(*msg);
      s.dispatch(msg);
      std::vector<std::shared_ptr<OVCPMessage>> sent = s.sent();
      EXPECT_EQ(sent.size(), 1u) << "code " << code;
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   std::shared_ptr<OVCPMessage> request(uint16_t code, uint32_t objectId, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      return request(session, code, objectId, fill);
   }
};
