// TCP proxy sessions through the web API against real peers: the test
// agent of libs/srv/tests/agent relays the channels, socat serves the
// targets on ports the system chose (echo, sink, a target that closes at
// once, one that sends a count of bytes and stays), and python3-websockets
// (tcp-proxy-client.py) is the web client.
#pragma once

#include "command-output-lines.h"
#include "object-operations-fixture.h"
#include "test-agent.h"

#include <ovsrvagent.h>

#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-proxies.h>
#include <ovcore-security-system-rights.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// A socat listener on 127.0.0.1 that serves each connection with the
// action given (socat's second address), until the target is destroyed.
class SocatTarget
{
 public:
   explicit SocatTarget(const std::string &action)
   {
      int errors[2];
      if (pipe(errors) != 0)
         return;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      // Nothing of the test's own output: a runner waits for its end.
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
      posix_spawn_file_actions_addclose(&actions, errors[0]);
      posix_spawnattr_t attributes;
      posix_spawnattr_init(&attributes);
      // Its own process group, so that the children it forks go with it.
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attributes, 0);
      std::string listen = "TCP4-LISTEN:0,bind=127.0.0.1,reuseaddr,fork";
      char *argv[] = {const_cast<char *>("socat"), const_cast<char *>("-d"), const_cast<char *>("-d"), listen.data(),
                      const_cast<char *>(action.c_str()), nullptr};
      if (posix_spawnp(&m_pid, "socat", &actions, &attributes, argv, environ) != 0)
         m_pid = -1;
      posix_spawn_file_actions_destroy(&actions);
      posix_spawnattr_destroy(&attributes);
      close(errors[1]);
      m_log = fdopen(errors[0], "r");
      // "... N listening on AF=2 127.0.0.1:<port>"
      char line[1024];
      while ((m_port == 0) && (m_log != nullptr) && (fgets(line, sizeof(line), m_log) != nullptr))
      {
         const char *listening = strstr(line, "listening on");
         const char *colon = (listening != nullptr) ? strrchr(listening, ':') : nullptr;
         if (colon != nullptr)
            m_port = static_cast<uint16_t>(atoi(colon + 1));
      }
      // socat logs every connection; the pipe must not fill up.
      m_drain = std::thread(
          [this]
          {
             char rest[1024];
             while ((m_log != nullptr) && (fgets(rest, sizeof(rest), m_log) != nullptr))
                ;
          });
   }
   ~SocatTarget()
   {
      if (m_pid > 0)
      {
         kill(-m_pid, SIGTERM);
         waitpid(m_pid, nullptr, 0);
      }
      if (m_drain.joinable())
         m_drain.join();
      if (m_log != nullptr)
         fclose(m_log);
   }
   SocatTarget(const SocatTarget &) = delete;
   SocatTarget &operator=(const SocatTarget &) = delete;

   // 0 when socat did not start listening.
   uint16_t port() const { return m_port; }

 private:
   pid_t m_pid = -1;
   FILE *m_log = nullptr;
   uint16_t m_port = 0;
   std::thread m_drain;
};

class TcpProxyTest : public ObjectOperationsTest
{
 protected:
   static constexpr uint64_t READ_AND_CONTROL = OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL;

   static void SetUpTestSuite()
   {
      ObjectOperationsTest::SetUpTestSuite();
      // The server's pool of agent connections: the client's bytes leave
      // through it, in order.
      if (g_agentConnectionThreadPool == nullptr)
         g_agentConnectionThreadPool = ThreadPoolCreate(L"AGENT", 1, 8);
   }

   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(agent.start());
      user = NewUser(SYSTEM_ACCESS_SETUP_TCP_PROXY);
      std::wstring name = L"tcp proxy " + std::to_wstring(++s_sequence);
      proxy = insert(std::make_shared<Node>(name.c_str(), InetAddress::LOOPBACK, 0), g_infrastructureServiceRoot);
      proxy->setCapabilities(NC_IS_NATIVE_AGENT);
      proxy->setAgentPort(agent.port());
      proxy->setUserAccess(user.id, READ_AND_CONTROL);
   }
   void TearDown() override { agent.stop(); }

   // The set-up request for the address and port through the proxy node.
   std::string through(const std::string &address, int64_t port, bool controlMessages) const
   {
      return R"({"proxyId":)" + std::to_string(proxy->getId()) + R"(,"address":")" + address + R"(","port":)" + std::to_string(port) +
             R"(,"allowControlMessages":)" + (controlMessages ? "true" : "false") + "}";
   }

   // The WebSocket path of a 201 answer, after checking its form.
   static std::string WebSocketPath(const ApiReply &reply)
   {
      EXPECT_EQ(reply.status, 201) << reply.body;
      const char *token = json_string_value(json_object_get(reply.json.get(), "token"));
      const char *path = json_string_value(json_object_get(reply.json.get(), "wsUrl"));
      EXPECT_EQ(json_integer_value(json_object_get(reply.json.get(), "expiresIn")), 30);
      if ((token == nullptr) || (path == nullptr))
         return "";
      EXPECT_EQ(std::string(path), std::string("/v1/tcp-proxy/") + token);
      return path;
   }

   std::string openTo(uint16_t port, bool controlMessages)
   {
      return WebSocketPath(Post(user, "/v1/tcp-proxy", through("127.0.0.1", port, controlMessages)));
   }

   // What the web client printed (see tcp-proxy-client.py).
   static std::vector<std::string> RunClient(const std::string &path, const std::string &mode, const std::string &argument = "")
   {
      std::string command = "timeout 300 /usr/bin/python3 " TCP_PROXY_CLIENT " " + std::to_string(GetRestAPIPort()) + " " + path + " " +
                            mode + " " + argument + " 2>&1";
      return CommandOutputLines(command);
   }

   TestAgent agent;
   ApiUser user;
   std::shared_ptr<Node> proxy;

 private:
   static inline int s_sequence = 0;
};
