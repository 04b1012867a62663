// A real orvaned of a test's own on a fresh SQLite database, its client port
// on a port the system chose, found by the administrator's login; for the
// tests that need the whole server behind the client port (as root on a
// loopback of its own, own-loopback.cpp).
#pragma once

#include "orvaned-process.h"
#include "ovcp-test-client.h"
#include "socket-table.h"
#include "wait-until.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A /proc/<pid>/status figure in kB, or -1.
inline int64_t StatusKilobytes(pid_t pid, const std::string &key)
{
   std::ifstream status("/proc/" + std::to_string(pid) + "/status");
   std::string line;
   while (std::getline(status, line))
      if (line.compare(0, key.size() + 1, key + ":") == 0)
         return std::stoll(line.substr(key.size() + 1));
   return -1;
}

// The TCP ports the process listens on: its sockets' inodes found in its
// network namespace's tables.
inline std::set<uint16_t> ListeningPorts(pid_t pid)
{
   std::string base = "/proc/" + std::to_string(pid);
   std::set<unsigned long> inodes = ProcessSocketInodes(pid);
   std::set<uint16_t> ports;
   for (const char *table : {"/net/tcp", "/net/tcp6"})
      for (const SocketTableRow &row : ReadSocketTable(base + table))
         if ((row.state == SOCKET_STATE_LISTEN) && (inodes.count(row.inode) > 0))
            ports.insert(static_cast<uint16_t>(row.localPort));
   return ports;
}

// Encrypted and logged in as the administrator; VID_RCC of the login.
inline uint32_t LogInAsAdmin(OVCPTestClient &client, const char *password)
{
   if (client.startEncryption() != RCC_SUCCESS)
      return OVCPTestClient::NO_REPLY;
   OVCPMessage login(CMD_LOGIN, 0);
   login.setField(VID_LOGIN_NAME, L"admin");
   login.setFieldFromUtf8String(VID_PASSWORD, password);
   login.setField(VID_AUTH_TYPE, static_cast<int16_t>(0));
   std::unique_ptr<OVCPMessage> reply = client.request(&login);
   return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
}

class OrvanedClientPortTest : public testing::Test
{
 protected:
   static constexpr const char *PASSWORD = "Port-pass-1";

   TestFolder m_folder;
   std::string m_config;
   std::unique_ptr<OrvanedProcess> m_server;
   uint16_t m_port = 0;

   static Environment environment() { return {std::string("ORVANE_LIBDIR=") + ORVANE_LIB_DIR}; }

   // The configuration file's extra lines, the settings the database manager
   // stores before the start (name and value), and the server's arguments.
   void startServer(const std::string &extraLines, const std::vector<std::pair<std::string, std::string>> &settings,
                    const std::vector<std::string> &arguments)
   {
      m_config = m_folder.writeFile("orvaned.conf", "[server]\nDBDriver = sqlite\nDBName = " + m_folder.path("orvane.db") +
                                                        "\nLogFile = " + m_folder.path("orvaned.log") + "\nDataDirectory = " +
                                                        m_folder.path("data") + "\nDumpDirectory = " + m_folder.path() +
                                                        "\nLocalAdminInterface = no\nCreateCrashDumps = no\n" + extraLines);
      RunResult init = RunOrvaned({"-c", m_config, "-p", PASSWORD, "init", "sqlite"}, m_folder, environment(), OVDBMGR_PATH);
      ASSERT_EQ(init.exitCode, 0) << init.output;
      std::vector<std::pair<std::string, std::string>> all = {{"Client.ListenerPort", "0"}};
      all.insert(all.end(), settings.begin(), settings.end());
      for (const auto &[name, value] : all)
      {
         RunResult set = RunOrvaned({"-c", m_config, "set", name, value}, m_folder, environment(), OVDBMGR_PATH);
         ASSERT_EQ(set.exitCode, 0) << name << ": " << set.output;
      }
      std::vector<std::string> command = {"-c", m_config};
      command.insert(command.end(), arguments.begin(), arguments.end());
      m_server = std::make_unique<OrvanedProcess>(command, m_folder, environment());
      ASSERT_TRUE(m_server->waitForOutput("orvaned: ")) << m_server->output();
      ASSERT_TRUE(WaitUntil([this] { return findClientPort(); }, 60000)) << "no listener took a login";
   }

   // The listener of the process that takes the administrator's login.
   bool findClientPort()
   {
      for (uint16_t port : ListeningPorts(m_server->pid()))
      {
         OVCPTestClient probe;
         if (probe.connect(InetAddress::LOOPBACK, port, 2000) && (LogInAsAdmin(probe, PASSWORD) == RCC_SUCCESS))
         {
            m_port = port;
            return true;
         }
      }
      return false;
   }

   bool serverRuns() { return m_server->waitForExit(0) == -1; }
};
