// Shared set-up of the agent link tests: a test agent on 127.0.0.1, the
// "AGENT" thread pool the receiver hands its work to, and one RSA key pair
// for the server side of the key exchange (made once: generating it is slow).
// The debug lines of "agent.conn" (levels up to 7) are collected from every
// thread, formatted, for tests that look for a log line.
//
//   TEST_F(AgentLinkTest, Something)
//   {
//      agentConfig().secret = "s3cret";           // before startAgent()
//      startAgent();
//      auto conn = connectToAgent(L"s3cret");     // or connectToAgent<MyHooks>(...)
//      ASSERT_TRUE(conn->isConnected());
//   }
#pragma once

#include "process-agent-pool.h"
#include "test-agent.h"

#include <ovcp-crypto.h>
#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdarg>
#include <cwchar>
#include <mutex>
#include <string>
#include <vector>

class AgentLinkTest : public ::testing::Test
{
   const wchar_t *m_subjectTag; // debug tag of what a fixture tests, or null
   std::vector<std::shared_ptr<AgentConnection>> m_connections;

   static inline std::mutex s_linesLock;
   static inline std::condition_variable s_linesChanged;
   static inline std::vector<std::wstring> s_lines;

   static void captureLine(const wchar_t *, const wchar_t *format, va_list args)
   {
      wchar_t line[1024];
      vswprintf(line, 1024, format, args);
      std::lock_guard<std::mutex> lock(s_linesLock);
      s_lines.emplace_back(line);
      s_linesChanged.notify_all();
   }

 protected:
   TestAgent agent;

   // subjectTag: the debug tag of what the tests look at, traced at level 7
   // beside the agent link's own.
   explicit AgentLinkTest(const wchar_t *subjectTag = nullptr) : m_subjectTag(subjectTag) {}

   void SetUp() override
   {
      // As in every program of ours (InitOrvaneProcess): writes to a peer
      // that has gone are errors, not the end of the process.
      signal(SIGPIPE, SIG_IGN);
      {
         std::lock_guard<std::mutex> lock(s_linesLock);
         s_lines.clear();
      }
      ovlog_set_debug_level_tag(L"agent.conn", 7);
      if (m_subjectTag != nullptr)
         ovlog_set_debug_level_tag(m_subjectTag, 7);
      ovlog_set_debug_writer(captureLine);
      g_agentConnectionThreadPool = ProcessAgentPool();
   }

   void TearDown() override
   {
      for (auto &connection : m_connections)
         connection->disconnect();
      m_connections.clear();
      agent.stop();
      ovlog_set_debug_writer(nullptr);
      ovlog_set_debug_level_tag(L"agent.conn", -1);
      if (m_subjectTag != nullptr)
         ovlog_set_debug_level_tag(m_subjectTag, -1);
   }

   static std::vector<std::wstring> debugLines()
   {
      std::lock_guard<std::mutex> lock(s_linesLock);
      return s_lines;
   }

   // Waits until a debug line containing text was written.
   static bool waitForDebugLine(const std::wstring &text, uint32_t timeoutMs = 3000)
   {
      std::unique_lock<std::mutex> lock(s_linesLock);
      return s_linesChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
         for (const std::wstring &line : s_lines)
            if (line.find(text) != std::wstring::npos)
               return true;
         return false;
      });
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
   std::shared_ptr<Connection> createConnection(const wchar_t *secret = nullptr, int encryptionPolicy = 0, uint16_t port = 0,
                                                bool allowCompression = true)
   {
      auto connection = std::make_shared<Connection>(loopback(), (port != 0) ? port : agent.port(), secret, allowCompression);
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
