// Shared set-up of the agent link tests: a test agent on 127.0.0.1, the
// "AGENT" thread pool the receiver hands its work to, and one RSA key pair
// for the server side of the key exchange (made once: generating it is slow).
//
//   TEST_F(AgentLinkTest, Something)
//   {
//      agentConfig().secret = "s3cret";           // before startAgent()
//      startAgent();
//      auto conn = connectToAgent(L"s3cret");     // or connectToAgent<MyHooks>(...)
//      ASSERT_TRUE(conn->isConnected());
//   }
#pragma once

#include "test-agent.h"

#include <ovcp-crypto.h>
#include <ovinetaddr.h>
#include <ovsrv-agent-connection.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <netinet/in.h>

class AgentLinkTest : public ::testing::Test
{
   ThreadPool *m_pool = nullptr;
   std::vector<std::shared_ptr<AgentConnection>> m_connections;

 protected:
   TestAgent agent;

   void SetUp() override
   {
      m_pool = ThreadPoolCreate(L"AGENT", 2, 16);
      g_agentConnectionThreadPool = m_pool;
   }

   void TearDown() override
   {
      for (auto &connection : m_connections)
         connection->disconnect();
      m_connections.clear();
      agent.stop();
      g_agentConnectionThreadPool = nullptr;
      ThreadPoolDestroy(m_pool);
   }

   static EVP_PKEY *serverKey()
   {
      static EVP_PKEY *key = RSAGenerateKey(2048);
      return key;
   }

   TestAgentConfig &agentConfig() { return agent.config(); }

   void startAgent() { ASSERT_TRUE(agent.start()); }

   static InetAddress loopback() { return InetAddress(INADDR_LOOPBACK); }

   // A connection to the test agent (of a subclass with hooks, if given),
   // not yet connected; disconnected at the end of the test.
   template <typename Connection = AgentConnection>
   std::shared_ptr<Connection> createConnection(const wchar_t *secret = nullptr, int encryptionPolicy = 0, uint16_t port = 0)
   {
      auto connection = std::make_shared<Connection>(loopback(), (port != 0) ? port : agent.port(), secret, true);
      connection->setEncryptionPolicy(encryptionPolicy);
      m_connections.push_back(connection);
      return connection;
   }

   // As createConnection, then connect with the server key; *error gets the
   // agent error code of the connect.
   template <typename Connection = AgentConnection>
   std::shared_ptr<Connection> connectToAgent(const wchar_t *secret = nullptr, int encryptionPolicy = 0, uint32_t *error = nullptr)
   {
      auto connection = createConnection<Connection>(secret, encryptionPolicy);
      connection->connect(serverKey(), error);
      return connection;
   }
};
