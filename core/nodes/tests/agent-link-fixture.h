// Nodes whose agent is the test agent on 127.0.0.1, reached directly or
// through tunnels the server opens to it (the test agent's TLS listener with
// the tunnel tests' certificate, or a second certificate made by openssl for
// this run), with the event templates and tables of a database made by the
// creation script.
#pragma once

#include "core-db-environment.h"
#include "lookup-tree.h"
#include "test-agent-outbound-tunnel.h"
#include "test-agent.h"
#include "tunnel-test-peers.h"
#include "wait-for-events.h"
#include "wait-until.h"

#include <ovcore-comm-tunnels.h>
#include <ovcore-events-templates.h>
#include <ovcore-nodes-agent-tunnel-mode.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>
#include <ovcore-server.h>

#include <ovsrv-agent-tunnel.h>
#include <ovtext.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A second agent certificate, made once per run, whose fingerprint differs
// from the tunnel tests' one.
struct OtherCertificate
{
   std::string folder;
   TestCertificate pair;

   OtherCertificate()
   {
      char pattern[] = "/tmp/ovagentcert.XXXXXX";
      folder = mkdtemp(pattern);
      pair.certificateFile = folder + "/server.crt";
      pair.keyFile = folder + "/server.key";
      std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " + pair.keyFile + " -out " +
                            pair.certificateFile + " >/dev/null 2>&1";
      pair.found = false;
      if (std::system(command.c_str()) != 0)
         return;
      FILE *file = fopen(pair.certificateFile.c_str(), "r");
      X509 *certificate = (file != nullptr) ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
      unsigned int size = 0;
      pair.found = (certificate != nullptr) && (X509_digest(certificate, EVP_sha256(), pair.fingerprint, &size) == 1);
      X509_free(certificate);
      if (file != nullptr)
         fclose(file);
   }
   ~OtherCertificate() { std::system(("rm -rf " + folder).c_str()); }
};

// The test agent and its listener for tunnels the server opens, on one
// port; with plainLinks the port also serves plain links.
struct TunnelPeer
{
   TestAgent agent;
   TestAgentTunnelListener listener;

   TunnelPeer(const TestCertificate &certificate, bool plainLinks, TestAgentConfig config = TestAgentConfig())
       : agent(std::move(config)), listener(agent, {certificate.certificateFile, certificate.keyFile, false, plainLinks})
   {
   }
   ~TunnelPeer()
   {
      listener.stop();
      agent.stop();
   }
   bool start() { return listener.start(); }
   uint16_t port() const { return listener.port(); }
};

inline std::wstring FingerprintHex(const uint8_t *fingerprint)
{
   wchar_t text[AGENT_CERTIFICATE_FINGERPRINT_SIZE * 2 + 1];
   BinToStrW(fingerprint, AGENT_CERTIFICATE_FINGERPRINT_SIZE, text);
   return text;
}

class AgentLinkTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(LoadEventTemplates());
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 2, 8);
      g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 2, 32);
      s_other = new OtherCertificate();
   }
   static void TearDownTestSuite()
   {
      delete s_other;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
   }

   void SetUp() override
   {
      ASSERT_TRUE(s_certificate.found) << "the tunnel-certs fixture sets ORVANE_TEST_TUNNEL_CERTS";
      ASSERT_TRUE(s_other->pair.found);
      g_agentReverseTunnelMode = AGENT_REVERSE_TUNNELS_PREFERRED;
      DropQueuedEvents();
   }
   void TearDown() override
   {
      for (const auto &node : m_nodes)
         closeTunnel(*node);
      m_nodes.clear();
      ResetObjectStore();
      DropQueuedEvents();
   }

   // A node on 127.0.0.1 whose agent answers on the port.
   std::shared_ptr<Node> agentNode(uint16_t port, int16_t tlsMode = 1)
   {
      auto node = Insert(std::make_shared<Node>(L"agent-host", InetAddress::LOOPBACK, 0));
      node->setCapabilities(NC_IS_NATIVE_AGENT);
      node->setAgentPort(port);
      node->setAgentTlsMode(tlsMode);
      m_nodes.push_back(node);
      return node;
   }
   static void closeTunnel(const Node &node)
   {
      std::shared_ptr<AgentTunnel> tunnel = GetTunnelForNode(node.getId());
      if (tunnel != nullptr)
         tunnel->shutdown();
      EXPECT_TRUE(WaitUntil([&node] { return GetTunnelForNode(node.getId()) == nullptr; }));
   }
   // The events of that code posted so far.
   static std::vector<std::unique_ptr<Event>> postedEvents(uint32_t code)
   {
      std::vector<std::unique_ptr<Event>> matching;
      for (auto &event : WaitForEvents(1000, 500))
         if (event->getCode() == code)
            matching.push_back(std::move(event));
      return matching;
   }

   static inline TestCertificate s_certificate;
   static inline OtherCertificate *s_other = nullptr;
   std::vector<std::shared_ptr<Node>> m_nodes;
};
