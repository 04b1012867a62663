// EtherNet/IP reads against the responder of the client library's tests on
// 127.0.0.1: attributes read directly, the identity and attributes through
// the test agent acting as proxy, and a node's metric reads choosing
// between the two. The test agent's "EtherNetIP.*" metrics pass each
// request on to the responder, on loopback whatever address they name,
// unless a test gives canned lines or an agent error instead.
#include "eip-frames.h"
#include "eip-responder.h"
#include "lookup-tree.h"
#include "test-agent.h"

#include <ovcore-comm-agent-connection.h>
#include <ovcore-comm-ethernetip.h>
#include <ovcore-nodes-node.h>

#include <ovsrv-agent-errors.h>
#include <ovstrlist.h>

#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Checks that attribute and identity reads give the expected value or failure both directly and
// through an agent. On the proxied path the library asks the test agent for a metric or list by
// name, the handlers here record that name, read the responder directly and send the answer back
// as text, which the library turns into a value or an identity again. A test steers the handlers
// and sees what they were asked through s_proxy, which the fixture resets for each test. The
// handlers are registered by static objects, so they are in place before the first agent starts.
struct ProxyWorld
{
   std::vector<std::wstring> asked;
   uint32_t error = ERR_SUCCESS;
   // Without a value the responder is asked; with one, these lines are the whole answer, and an
   // empty vector would give an empty list.
   std::optional<std::vector<std::wstring>> identityLines;
};

// Guards s_proxy, which the agent's handlers and the test bodies both use.
std::mutex s_proxyLock;
ProxyWorld s_proxy;

// The arguments between the name's parentheses; the last one takes the rest.
std::vector<std::wstring> Arguments(const std::wstring &name, size_t count)
{
   std::wstring text = name.substr(name.find(L'(') + 1);
   text.pop_back();
   std::vector<std::wstring> arguments;
   for (size_t i = 1; i < count; i++)
   {
      size_t comma = text.find(L',');
      arguments.push_back(text.substr(0, comma));
      text.erase(0, comma + 1);
   }
   arguments.push_back(text);
   return arguments;
}

// Records the request; the error a test set, if any.
uint32_t AgentRequest(const std::wstring &name)
{
   // The lock is held just for the note and the copy of the error, not during the device read that
   // follows in the handlers.
   std::lock_guard<std::mutex> guard(s_proxyLock);
   s_proxy.asked.push_back(name);
   return s_proxy.error;
}

uint32_t AttributeMetric(TestAgentSession &, const std::wstring &name, std::wstring *value)
{
   uint32_t error = AgentRequest(name);
   if (error != ERR_SUCCESS)
      return error;
   std::vector<std::wstring> arguments = Arguments(name, 3);
   wchar_t buffer[256];
   // The address, arguments[0], is not used. Whatever went wrong with the device becomes the same
   // agent error, so the detail a direct read gives, such as a missing instance, does not survive
   // the way through the proxy.
   if (GetEtherNetIPAttribute(InetAddress::LOOPBACK, static_cast<uint16_t>(std::stoul(arguments[1])), arguments[2].c_str(), 2000, buffer,
                              256) != DCE_SUCCESS)
      return ERR_INTERNAL_ERROR;
   *value = buffer;
   return ERR_SUCCESS;
}

// A family is registered with a handler for single values and one for lists. Attributes exist only
// as values and the identity only as a list, so the other half of each pair answers that the
// metric is unknown.
uint32_t NoAttributeList(TestAgentSession &, const std::wstring &, StringList *)
{
   return ERR_UNKNOWN_METRIC;
}

uint32_t NoIdentityMetric(TestAgentSession &, const std::wstring &, std::wstring *)
{
   return ERR_UNKNOWN_METRIC;
}

uint32_t IdentityList(TestAgentSession &, const std::wstring &name, StringList *lines)
{
   uint32_t error = AgentRequest(name);
   if (error != ERR_SUCCESS)
      return error;
   {
      // The block ends the lock before the responder is asked, so a slow answer does not keep a
      // test from reading or setting s_proxy.
      std::lock_guard<std::mutex> guard(s_proxyLock);
      if (s_proxy.identityLines.has_value())
      {
         for (const std::wstring &line : *s_proxy.identityLines)
            lines->add(line.c_str());
         return ERR_SUCCESS;
      }
   }
   EIP_Status status;
   CIP_Identity *identity =
       EIP_ListIdentity(InetAddress::LOOPBACK, static_cast<uint16_t>(std::stoul(Arguments(name, 2)[1])), 2000, &status);
   if (identity == nullptr)
      return ERR_INTERNAL_ERROR;
   wchar_t address[MAX_IP_ADDR_TEXT_LEN];
   // One "name=value" line for each field, numbers in decimal, with the names that
   // EIP_ListIdentityViaProxy looks for. A name changed here would leave its field unset on the
   // other side and fail the comparison with the direct read.
   lines->add(String::format(L"vendor=%u", identity->vendor));
   lines->add(String::format(L"deviceType=%u", identity->deviceType));
   lines->add(String::format(L"productCode=%u", identity->productCode));
   lines->add(String::format(L"productRevisionMajor=%u", identity->productRevisionMajor));
   lines->add(String::format(L"productRevisionMinor=%u", identity->productRevisionMinor));
   lines->add(String::format(L"serialNumber=%u", identity->serialNumber));
   lines->add(String::format(L"productName=%ls", identity->productName));
   lines->add(String::format(L"ipAddress=%ls", identity->ipAddress.toString(address)));
   lines->add(String::format(L"tcpPort=%u", identity->tcpPort));
   lines->add(String::format(L"protocolVersion=%u", identity->protocolVersion));
   lines->add(String::format(L"status=%u", identity->status));
   lines->add(String::format(L"state=%u", identity->state));
   MemFree(identity);
   return ERR_SUCCESS;
}

TestAgentMetricFamilyRegistration s_attributes(L"EtherNetIP.Attribute(", {AttributeMetric, NoAttributeList});
TestAgentMetricFamilyRegistration s_identities(L"EtherNetIP.ListIdentity(", {NoIdentityMetric, IdentityList});

// Derived from Node to reach its list of blocked ports, which the last step of the node test has
// to fill.
class EipNode : public Node
{
 public:
   using Node::Node;
   void blockTcpPort(uint16_t port)
   {
      PortStopEntry entry = {port, 'T'};
      // Deleting a null pointer does nothing, so this works for a node with no list yet; an
      // earlier list is replaced, not extended.
      delete m_portStopList;
      m_portStopList = new StructArray<PortStopEntry>(&entry, 1);
   }
};

class EtherNetIPTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      ASSERT_TRUE(responder.start());
      ASSERT_TRUE(agent.start());
      // The values are in the device's own form: a length byte of 4 followed by the characters
      // "PLC5", two bytes read as the revision "20.11", and a 16-bit number with its low byte
      // first, which is 1. The two statuses set below make attributes 99 and 98 fail in different
      // ways, one as not supported and the other as a collection error.
      responder.setAttribute(1, 1, 7, {4, 'P', 'L', 'C', '5'});
      responder.setAttribute(1, 1, 4, {20, 11});
      responder.setAttribute(1, 1, 1, {0x01, 0x00});
      responder.setAttributeStatus(1, 1, 99, 0x14);
      responder.setAttributeStatus(1, 1, 98, 0x0F);
      std::lock_guard<std::mutex> guard(s_proxyLock);
      s_proxy = ProxyWorld();
   }
   // The connection is closed while the agent still runs; it is null in tests that never called
   // proxyConnection().
   void TearDown() override
   {
      if (connection != nullptr)
         connection->disconnect();
      ResetObjectStore();
      agent.stop();
      responder.stop();
   }

   // Connects on first use, so tests that read only directly open no agent connection, and later
   // calls in a test share the same one. A failed connect is reported, but the pointer is returned
   // all the same.
   AgentConnection *proxyConnection()
   {
      if (connection == nullptr)
      {
         connection = std::make_shared<AgentConnectionEx>(0, InetAddress::LOOPBACK, agent.port(), nullptr, false);
         EXPECT_TRUE(connection->connect());
      }
      return connection.get();
   }
   // Sets both parts at once: a call with only an error also removes canned lines set earlier. The
   // list of recorded names is left as it is.
   void setProxyAnswer(uint32_t error, std::optional<std::vector<std::wstring>> lines = std::nullopt)
   {
      std::lock_guard<std::mutex> guard(s_proxyLock);
      s_proxy.error = error;
      s_proxy.identityLines = std::move(lines);
   }
   // Returns a copy made under the lock, so a test can compare it while the handlers may add to
   // the original. The names add up over the whole test.
   std::vector<std::wstring> askedOfProxy()
   {
      std::lock_guard<std::mutex> guard(s_proxyLock);
      return s_proxy.asked;
   }
   std::wstring port() { return std::to_wstring(responder.port()); }

   EipResponder responder;
   TestAgent agent;
   std::shared_ptr<AgentConnectionEx> connection;
};
} // namespace

TEST_F(EtherNetIPTest, DirectReadsGiveTheValueOrTheResultOfTheFailure)
{
   // Rows without a device function meet a healthy responder. The tampers change a reply by its
   // command: byte 8 is where the status in the frame's header begins, so a non-zero value there
   // is a refusal, and 30 bytes leave the header but not all the data it announces. The "no
   // device" row has to stay last, as the loop does not start the responder again.
   struct Case
   {
      const char *name;
      const wchar_t *path;
      std::function<void(EipResponder &)> device;
      DataCollectionError result;
      const wchar_t *value;
   } cases[] = {
       {"product name", L"1.1.7", nullptr, DCE_SUCCESS, L"PLC5"},
       {"revision", L"0x01.1.4", nullptr, DCE_SUCCESS, L"20.11"},
       {"vendor", L"1.1.1", nullptr, DCE_SUCCESS, L"1"},
       {"attribute not supported", L"1.1.99", nullptr, DCE_NOT_SUPPORTED, nullptr},
       {"object does not exist", L"1.2.7", nullptr, DCE_NO_SUCH_INSTANCE, nullptr},
       {"privilege violation", L"1.1.98", nullptr, DCE_COLLECTION_ERROR, nullptr},
       {"path that does not parse", L"1.1", nullptr, DCE_NOT_SUPPORTED, nullptr},
       {"registration refused", L"1.1.7", [](EipResponder &r) { r.setTamper(0x0065, [](std::vector<uint8_t> &f) { f[8] = 0x69; }); },
        DCE_COMM_ERROR, nullptr},
       {"request refused", L"1.1.7", [](EipResponder &r) { r.setTamper(0x006F, [](std::vector<uint8_t> &f) { f[8] = 0x01; }); },
        DCE_NOT_SUPPORTED, nullptr},
       {"malformed reply", L"1.1.7", [](EipResponder &r) { r.setTamper(0x006F, [](std::vector<uint8_t> &f) { f[40] = 0x81; }); },
        DCE_COLLECTION_ERROR, nullptr},
       {"reply cut short", L"1.1.7", [](EipResponder &r) { r.setTamper(0x006F, [](std::vector<uint8_t> &f) { f.resize(30); }); },
        DCE_COMM_ERROR, nullptr},
       {"silent device", L"1.1.7", [](EipResponder &r) { r.setSilent(true); }, DCE_COMM_ERROR, nullptr},
       {"no device", L"1.1.7", [](EipResponder &r) { r.stop(); }, DCE_COMM_ERROR, nullptr},
   };
   for (const Case &c : cases)
   {
      responder.clearTampers();
      responder.setSilent(false);
      if (c.device)
         c.device(responder);
      int connections = responder.connectionCount();
      // The marker shows that a failed read leaves the caller's buffer alone.
      wchar_t value[64] = L"untouched";
      // The time-out of 300 is short because the silent device uses it up in full.
      EXPECT_EQ(GetEtherNetIPAttribute(InetAddress::LOOPBACK, responder.port(), c.path, 300, value, 64), c.result) << c.name;
      EXPECT_STREQ(value, (c.value != nullptr) ? c.value : L"untouched") << c.name;
      // The responder notices a closed connection a little after the call has returned, so this
      // waits; it also keeps one row's connection out of the next row's counts.
      EXPECT_TRUE(responder.waitUntilNoConnections(EIP_TEST_TIMEOUT_MS)) << c.name;
      if (c.result == DCE_SUCCESS)
      {
         // A successful read also has to end the session it registered, not merely drop the
         // connection.
         EXPECT_EQ(responder.unregisteredSessions(), responder.registeredSessions()) << c.name;
      }
      if (wcscmp(c.path, L"1.1") == 0)
      {
         // A path that does not parse is turned down before any connection is made, so the count
         // is the one taken before the call.
         EXPECT_EQ(responder.connectionCount(), connections) << c.name;
      }
   }
}

TEST_F(EtherNetIPTest, AttributesThroughTheProxyAgent)
{
   // Room for two characters and the terminator, so "PLC5" has to arrive as "PL" and still be a
   // success.
   wchar_t value[3];
   EXPECT_EQ(GetEtherNetIPAttributeViaProxy(proxyConnection(), InetAddress::LOOPBACK, responder.port(), L"1.1.7", value, 3), DCE_SUCCESS);
   EXPECT_STREQ(value, L"PL");
   EXPECT_EQ(askedOfProxy(), std::vector<std::wstring>{L"EtherNetIP.Attribute(127.0.0.1," + port() + L",1.1.7)"});

   // Whatever the device or the agent said, the proxy form sees a failed request.
   EXPECT_EQ(GetEtherNetIPAttributeViaProxy(proxyConnection(), InetAddress::LOOPBACK, responder.port(), L"1.2.7", value, 3),
             DCE_COMM_ERROR);
   setProxyAnswer(ERR_UNKNOWN_METRIC);
   EXPECT_EQ(GetEtherNetIPAttributeViaProxy(proxyConnection(), InetAddress::LOOPBACK, responder.port(), L"1.1.7", value, 3),
             DCE_COMM_ERROR);
}

TEST_F(EtherNetIPTest, TheProxyAgentsIdentityIsTheDevicesIdentity)
{
   EIP_Status direct, proxied;
   // The direct read supplies the expected values, so the comparison covers the whole way through
   // text and back without repeating the responder's identity here.
   CIP_Identity *expected = EIP_ListIdentity(InetAddress::LOOPBACK, responder.port(), EIP_TEST_TIMEOUT_MS, &direct);
   ASSERT_NE(expected, nullptr);
   CIP_Identity *identity = EIP_ListIdentityViaProxy(proxyConnection(), InetAddress::LOOPBACK, responder.port(), &proxied);
   ASSERT_NE(identity, nullptr);
   EXPECT_TRUE(proxied.isSuccess());
   EXPECT_EQ(askedOfProxy(), std::vector<std::wstring>{L"EtherNetIP.ListIdentity(127.0.0.1," + port() + L")"});
   EXPECT_EQ(identity->vendor, expected->vendor);
   EXPECT_EQ(identity->deviceType, expected->deviceType);
   EXPECT_EQ(identity->productCode, expected->productCode);
   EXPECT_EQ(identity->productRevisionMajor, expected->productRevisionMajor);
   EXPECT_EQ(identity->productRevisionMinor, expected->productRevisionMinor);
   EXPECT_EQ(identity->serialNumber, expected->serialNumber);
   EXPECT_STREQ(identity->productName, expected->productName);
   EXPECT_TRUE(identity->ipAddress.equals(expected->ipAddress));
   EXPECT_EQ(identity->tcpPort, expected->tcpPort);
   EXPECT_EQ(identity->protocolVersion, expected->protocolVersion);
   EXPECT_EQ(identity->status, expected->status);
   EXPECT_EQ(identity->state, expected->state);
   MemFree(identity);
   MemFree(expected);
}

TEST_F(EtherNetIPTest, IdentityLinesAreReadByExactNameAndCutToTheirFields)
{
   // "vendorName" must not be taken for "vendor". Values are cut to the width of their field:
   // 65537 - 65536 = 1 for the vendor, 4294967297 - 4294967296 = 1 for the serial number and 300 -
   // 256 = 44 for the state. The first "vendor" line wins over the later 3, the impossible address
   // gives an invalid one, and fields without a line stay 0 or empty.
   setProxyAnswer(ERR_SUCCESS, std::vector<std::wstring>{L"vendorName=7", L"vendor=65537", L"vendor=3", L"serialNumber=4294967297",
                                                         L"state=300", L"ipAddress=10.0.0.999", L"productRevisionMinor=12"});
   EIP_Status status;
   // The port does not matter here, as the canned lines are returned before the handler would
   // contact a device.
   CIP_Identity *identity = EIP_ListIdentityViaProxy(proxyConnection(), InetAddress::LOOPBACK, 44818, &status);
   ASSERT_NE(identity, nullptr);
   EXPECT_EQ(identity->vendor, 1);
   EXPECT_EQ(identity->serialNumber, 1u);
   EXPECT_EQ(identity->state, 44);
   EXPECT_EQ(identity->productRevisionMinor, 12);
   EXPECT_EQ(identity->productRevisionMajor, 0);
   EXPECT_STREQ(identity->productName, L"");
   EXPECT_FALSE(identity->ipAddress.isValid());
   MemFree(identity);

   // The name ends at the first equals sign, so the one inside the product name stays part of the
   // value, as does the comma. The second line again changes nothing.
   setProxyAnswer(ERR_SUCCESS, std::vector<std::wstring>{L"productName=Drive = 5, rev B", L"productName=other"});
   identity = EIP_ListIdentityViaProxy(proxyConnection(), InetAddress::LOOPBACK, 44818, &status);
   ASSERT_NE(identity, nullptr);
   EXPECT_STREQ(identity->productName, L"Drive = 5, rev B");
   MemFree(identity);
}

TEST_F(EtherNetIPTest, AgentErrorsOfTheIdentityListAreATimeOutOrACommunicationFailure)
{
   // Only the agent's time-out keeps its meaning; the other two errors both become a communication
   // error. The device's general status has to be 0, as no answer from the device was seen.
   struct Case
   {
      uint32_t agentError;
      EIP_CallStatus callStatus;
   } cases[] = {
       {ERR_REQUEST_TIMEOUT, EIP_CALL_TIMEOUT}, {ERR_UNKNOWN_METRIC, EIP_CALL_COMM_ERROR}, {ERR_INTERNAL_ERROR, EIP_CALL_COMM_ERROR}};
   for (const Case &c : cases)
   {
      setProxyAnswer(c.agentError);
      EIP_Status status;
      EXPECT_EQ(EIP_ListIdentityViaProxy(proxyConnection(), InetAddress::LOOPBACK, responder.port(), &status), nullptr) << c.agentError;
      EXPECT_EQ(status.callStatus, c.callStatus) << c.agentError;
      EXPECT_EQ(status.generalStatus, 0) << c.agentError;
   }
}

TEST_F(EtherNetIPTest, NodeMetricsGoDirectOrThroughTheProxyAgent)
{
   auto proxy = Insert(std::make_shared<EipNode>(L"proxy", InetAddress::LOOPBACK, 0));
   proxy->setAgentPort(agent.port());
   proxy->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   auto device = Insert(std::make_shared<EipNode>(L"plc", InetAddress::LOOPBACK, 0));
   device->setEtherNetIPPort(responder.port());
   wchar_t value[64] = L"";

   // The port is set and the responder is running, so the missing capability alone causes the
   // refusal.
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.7", value, 64), DCE_NOT_SUPPORTED);
   device->setCapabilities(NC_IS_ETHERNET_IP);
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.7", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"PLC5");
   // The direct read keeps the exact reason, unlike the failed read through the proxy further
   // down, which gives DCE_COMM_ERROR.
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.2.7", value, 64), DCE_NO_SUCH_INSTANCE);
   EXPECT_TRUE(askedOfProxy().empty());

   // Through the proxy the agent is asked for the device's EtherNet/IP address.
   device->setPrimaryIPAddress(Address(L"10.1.1.1"));
   // Differs from the primary address so that the recorded name tells which of the two was used.
   // Neither is contacted, since the handler reads the responder on loopback.
   device->setEtherNetIPAddress(Address(L"10.2.2.2"));
   device->setProxy(ProxyKind::ETHERNET_IP, proxy->getId());
   // Clears the "PLC5" of the earlier read, so the next comparison can pass only on a newly
   // written value.
   wcscpy(value, L"");
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.4", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"20.11");
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.99", value, 64), DCE_COMM_ERROR);
   EXPECT_EQ(askedOfProxy(), (std::vector<std::wstring>{L"EtherNetIP.Attribute(10.2.2.2," + port() + L",1.1.4)",
                                                        L"EtherNetIP.Attribute(10.2.2.2," + port() + L",1.1.99)"}));

   // A node that is its own proxy has its agent read the device on loopback.
   device->setPrimaryIPAddress(InetAddress::LOOPBACK);
   device->setAgentPort(agent.port());
   device->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   device->setProxy(ProxyKind::ETHERNET_IP, device->getId());
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.1", value, 64), DCE_SUCCESS);
   EXPECT_EQ(askedOfProxy().back(), L"EtherNetIP.Attribute(127.0.0.1," + port() + L",1.1.1)");

   // No node has this ID. The read fails instead of falling back to a direct one, which would have
   // succeeded with the responder running.
   device->setProxy(ProxyKind::ETHERNET_IP, 999999);
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.7", value, 64), DCE_COMM_ERROR);

   // An ID of 0 means no proxy, so the read is direct again. The blocked port then makes it fail,
   // and the unchanged connection count shows that it did so without contacting the responder.
   device->setProxy(ProxyKind::ETHERNET_IP, 0);
   device->blockTcpPort(responder.port());
   int connections = responder.connectionCount();
   EXPECT_EQ(device->getMetricFromEtherNetIP(L"1.1.7", value, 64), DCE_COMM_ERROR);
   EXPECT_EQ(responder.connectionCount(), connections);
}
