// What the driver libraries' tests share: a device context that offers
// what a test gives it (SNMP to a recorded device, the device console over
// SSH through the test agent, single SSH commands run on a console port
// through the agent, canned NETCONF replies), transports to the
// recordings that device-fixtures.py wrote for snmpsimd, where a driver
// placed the interfaces of one, and a fixture that
// opens a console session in a dialect of device-console.sh.
//
// Ownership: the context holds the console session and the agent
// connection of its commands; the transport stays the test's and outlives
// the context.
#pragma once

#include "agent-test-fixture.h"
#include "snmp-peer.h"
#include "sshd-peer.h"

#include <ovbytestream.h>
#include <ovsnmp.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-ssh-interactive-channel.h>
#include <ovsrvndd.h>

#include <netinet/in.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class DriverTestContext : public DeviceContext
{
   SNMP_Transport *m_transport;
   std::shared_ptr<SSHInteractiveChannel> m_console;
   std::shared_ptr<AgentConnection> m_commandAgent;
   uint16_t m_commandPort = 0;
   uint32_t m_commandKeyId = 0;
   std::vector<std::string> m_netconfReplies;

 public:
   // The requests of every NETCONF batch the driver sent, in order.
   std::vector<std::vector<std::string>> netconfBatches;

   explicit DriverTestContext(SNMP_Transport *transport = nullptr) : m_transport(transport) {}

   void attachConsole(const std::shared_ptr<SSHInteractiveChannel> &console) { m_console = console; }
   // Commands run as the test sshd's user on that port, logged in with the key.
   void attachCommandChannel(const std::shared_ptr<AgentConnection> &agent, uint16_t port, uint32_t keyId)
   {
      m_commandAgent = agent;
      m_commandPort = port;
      m_commandKeyId = keyId;
   }
   // Answers the requests of every NETCONF batch in order, one reply each;
   // a batch longer than the replies gets only that many answers.
   void setNetconfReplies(const std::vector<std::string> &replies) { m_netconfReplies = replies; }

   bool isSSHCommandChannelAvailable() override { return m_commandAgent != nullptr; }
   bool isSSHInteractiveChannelAvailable() override { return m_console != nullptr; }
   bool isSNMPAvailable() override { return m_transport != nullptr; }
   bool isNETCONFAvailable() override { return !m_netconfReplies.empty(); }
   SSHInteractiveChannel *getInteractiveSSH() override { return m_console.get(); }
   bool executeSSHCommand(const char *command, ByteStream *output) override
   {
      return m_commandAgent != nullptr &&
             m_commandAgent->executeSSHCommand(InetAddress(INADDR_LOOPBACK), m_commandPort, SshdPeer::get().user().c_str(), nullptr,
                                               m_commandKeyId, command, output) == ERR_SUCCESS;
   }
   SNMP_Transport *getSNMPTransport() override { return m_transport; }
   int executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t) override
   {
      netconfBatches.emplace_back(requests, requests + count);
      int answered = 0;
      for (int i = 0; i < count; i++)
      {
         bool known = static_cast<size_t>(i) < m_netconfReplies.size();
         responses[i] = known ? MemCopyStringA(m_netconfReplies[i].c_str()) : nullptr;
         answered += known ? 1 : 0;
      }
      return answered;
   }
};

// Six bytes in the colon notation, as tests compare MAC addresses.
inline std::wstring MacText(const uint8_t *mac)
{
   return MacAddress(mac, 6).toString().cstr();
}

// What a device printed, as text without carriage returns.
inline std::string ConsoleText(const ByteStream &stream)
{
   std::string text(reinterpret_cast<const char *>(stream.buffer()), stream.size());
   text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
   return text;
}

// A recorded device of snmpsimd: its own view by the community that names
// it (VLAN views as "<device>@<vlan>").
inline std::unique_ptr<SNMP_UDPTransport> RecordedDevice(const char *device, SNMP_Version version = SNMP_VERSION_2C)
{
   return SnmpPeer::get().community(version, device, SnmpPeer::get().recordingsPort());
}

// Where a driver placed each interface of a recorded device, by name:
// physical port or not, chassis, module, port.
typedef std::map<std::wstring, std::tuple<bool, uint32_t, uint32_t, uint32_t>> PortPlaces;

inline PortPlaces PlacesOf(NetworkDeviceDriver &driver, const char *device, NObject *node, bool useIfXTable = true)
{
   auto transport = RecordedDevice(device);
   DriverTestContext context(transport.get());
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, node, nullptr, useIfXTable));
   PortPlaces places;
   for (int i = 0; interfaces != nullptr && i < interfaces->size(); i++)
   {
      const InterfaceInfo *f = interfaces->get(i);
      places[f->name] = {f->isPhysicalPort, f->location.chassis, f->location.module, f->location.port};
   }
   return places;
}

// The same over SNMPv3 as snmpsimd's own user, the device's view selected
// by the context name.
inline std::unique_ptr<SNMP_UDPTransport> RecordedDeviceV3(const char *device)
{
   auto *context = new SNMP_SecurityContext("simulator", "auctoritas", "privatus", SNMP_AUTH_MD5, SNMP_ENCRYPT_DES);
   context->setSecurityModel(SNMP_SECURITY_MODEL_USM);
   context->setContextName(device);
   return SnmpPeer::get().transport(SNMP_VERSION_3, context, SnmpPeer::get().recordingsPort());
}

// Sessions on the device console through the test agent.
class DriverConsoleTest : public AgentLinkTest
{
   static const uint32_t CONSOLE_SSH_KEY_ID = 1;
   bool m_agentStarted = false;

 protected:
   DriverConsoleTest() : AgentLinkTest(L"ssh.channel") {}

   void startConsoleAgent()
   {
      EXPECT_TRUE(SshdPeer::get().ready())
          << "no SSH test peer: ORVANE_TEST_SSH_ENV does not name the env file of scripts/sshd-test-server.sh";
      if (!m_agentStarted)
      {
         agentConfig().options["ssh.key." + std::to_string(CONSOLE_SSH_KEY_ID)] = SshdPeer::get().keyFile();
         startAgent();
         m_agentStarted = true;
      }
   }

   // Single commands on the dialect's console port, through the agent.
   void attachCommandChannel(DriverTestContext *context, const char *dialect)
   {
      startConsoleAgent();
      context->attachCommandChannel(connectToAgent(), SshdPeer::get().consolePort(dialect), CONSOLE_SSH_KEY_ID);
   }

   // A session at the dialect's first prompt, with the driver's hints.
   std::shared_ptr<SSHInteractiveChannel> openConsole(const char *dialect, const SSHDriverHints &hints)
   {
      startConsoleAgent();
      auto channel = std::make_shared<SSHInteractiveChannel>(connectToAgent(), hints);
      EXPECT_EQ(ERR_SUCCESS, channel->open(loopback(), SshdPeer::get().consolePort(dialect), SshdPeer::get().user().c_str(), nullptr,
                                           CONSOLE_SSH_KEY_ID, 200, 24));
      EXPECT_TRUE(channel->waitForPrompt(hints.connectTimeout)) << channel->getLastErrorMessage().cstr();
      return channel;
   }

   // A session with the driver's own hints, privileged with the password when one is given.
   std::shared_ptr<SSHInteractiveChannel> openConsoleFor(const NetworkDeviceDriver &driver, const char *dialect,
                                                         const wchar_t *enablePassword = nullptr)
   {
      SSHDriverHints hints;
      driver.getSSHDriverHints(&hints);
      auto channel = openConsole(dialect, hints);
      if (enablePassword != nullptr)
      {
         EXPECT_TRUE(channel->escalatePrivilege(enablePassword)) << channel->getLastErrorMessage().cstr();
      }
      return channel;
   }
};
