// The script class "Node" beyond its attributes and flag switches, on the node "switch" of the NetObj
// tree: every setter, lookup, port and web-service method with a good call, its argument errors, a
// refusing context and its audit text; what the setters store; web service calls through the test
// agent on 127.0.0.1; and the wake-up packet seen by a packet socket on a veth.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "log-capture.h"
#include "network-namespace.h"
#include "web-service-fixture.h"

#include <ovcore-classes-interface.h>
#include <ovcore-dc-services-websvc.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvflags.h>

#include <arpa/inet.h>
#include <jansson.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

namespace
{
// The case table and the lookup test write this address out as literals, with colons and with
// dashes in lower case, so a change here has to be made there too.
constexpr wchar_t PORT_MAC[] = L"02:00:5E:10:00:01";

// One row is one script run. The script's result is compared as text and the audit trail is
// checked alongside it, so a row covers the return value and the side effect together.
struct NodeCase
{
   const char *what;
   // NONE rows reach the argument checks without a refusal. VIEWER rows show which methods refuse
   // a user with few rights and which lookups still answer, and OPERATOR rows cover the calls that
   // need more.
   ScriptUser user;
   const char *object; // "switch" or "spare-node" (which has no interfaces)
   // A setter's row usually reads the attribute back in the same script, so the expected text
   // shows what was stored and not just that the call returned.
   const wchar_t *source;
   // Results are in text form: true, false and null as words, and a run that ends in a script
   // error as "error" with its code.
   const wchar_t *expected;
   // A fragment is enough, as most rows give just the part in brackets. Null is a check of its
   // own: a refused, failed or ignoring call must leave no record.
   const wchar_t *audit; // a text of the one record expected; null: none
};

// Rows are grouped by method: a good call, then bad arguments, then a refusal. A wrong number of
// arguments gives error 12, a value such as an array or null where text is needed 17, and a
// non-integer where an integer is needed 19. A viewer's setSerialNumber([1]) returns false and not
// error 17, so rights are checked before the argument. setExpectedCapabilities turns 0xFFFFFFFF
// into 25165955, which is 0x1800083: bits 0, 1, 7, 23 and 24 survive the mask. wakeUp on the node
// without interfaces returns false and yet leaves its audit record.
const NodeCase s_nodeCases[] = {
    // inventory and settings
    {"setVendor", ScriptUser::OPERATOR, "switch", L"$object->setVendor('Acme'); return $object->vendor;", L"Acme",
     L"Object switch modified by script (Node::setVendor called)"},
    {"setProductCode of a number", ScriptUser::OPERATOR, "switch", L"$object->setProductCode(42); return $object->productCode;", L"42",
     L"(Node::setProductCode called)"},
    {"setProductName", ScriptUser::OPERATOR, "switch", L"$object->setProductName('Edge'); return $object->productName;", L"Edge",
     L"(Node::setProductName called)"},
    {"setProductVersion", ScriptUser::OPERATOR, "switch", L"$object->setProductVersion('1.2'); return $object->productVersion;", L"1.2",
     L"(Node::setProductVersion called)"},
    {"setSerialNumber", ScriptUser::OPERATOR, "switch", L"$object->setSerialNumber('SN9'); return $object->serialNumber;", L"SN9",
     L"(Node::setSerialNumber called)"},
    {"setVendor of an array", ScriptUser::NONE, "switch", L"return $object->setVendor([1]);", L"error 17", nullptr},
    {"setSerialNumber refused before the argument", ScriptUser::VIEWER, "switch", L"return $object->setSerialNumber([1]);", L"false",
     nullptr},
    {"setProductName without an argument", ScriptUser::NONE, "switch", L"return $object->setProductName();", L"error 12", nullptr},
    {"setVNCPassword", ScriptUser::OPERATOR, "switch", L"return $object->setVNCPassword('pw');", L"true", L"(Node::setVNCPassword called)"},
    {"setVNCPassword of null", ScriptUser::NONE, "switch", L"return $object->setVNCPassword(null);", L"error 17", nullptr},
    {"setVNCPassword refused", ScriptUser::VIEWER, "switch", L"return $object->setVNCPassword('pw');", L"false", nullptr},
    {"setExpectedCapabilities keeps the expectable bits", ScriptUser::OPERATOR, "switch",
     L"$object->setExpectedCapabilities(0xFFFFFFFF); return $object->expectedCapabilities;", L"25165955",
     L"(Node::setExpectedCapabilities called)"},
    {"setExpectedCapabilities of text", ScriptUser::NONE, "switch", L"return $object->setExpectedCapabilities('all');", L"error 19", nullptr},
    {"setExpectedCapabilities refused", ScriptUser::VIEWER, "switch", L"return $object->setExpectedCapabilities(1);", L"false", nullptr},
    {"setIfXTableUsageMode", ScriptUser::OPERATOR, "switch", L"return $object->setIfXTableUsageMode(2);", L"null",
     L"(Node::setIfXTableUsageMode called)"},
    {"setIfXTableUsageMode of a real", ScriptUser::NONE, "switch", L"return $object->setIfXTableUsageMode(1.5);", L"error 19", nullptr},
    {"setIfXTableUsageMode refused", ScriptUser::VIEWER, "switch", L"return $object->setIfXTableUsageMode(1);", L"false", nullptr},
    {"setPollCountForStatusChange", ScriptUser::OPERATOR, "switch",
     L"$object->setPollCountForStatusChange(5); return $object->pollCountForStatusChange;", L"5",
     L"(Node::setPollCountForStatusChange called)"},
    {"setPollCountForStatusChange negative", ScriptUser::OPERATOR, "switch", L"return $object->setPollCountForStatusChange(-1);", L"null",
     nullptr},
    {"setPollCountForStatusChange refused", ScriptUser::VIEWER, "switch", L"return $object->setPollCountForStatusChange(1);", L"false",
     nullptr},
    // interfaces
    {"getInterface by index", ScriptUser::VIEWER, "switch", L"return $object->getInterface(1)->name;", L"ge-1", nullptr},
    {"getInterface by name", ScriptUser::NONE, "switch", L"return $object->getInterface('ge-1')->name;", L"ge-1", nullptr},
    {"getInterface by MAC address", ScriptUser::NONE, "switch", L"return $object->getInterface('02-00-5e-10-00-01')->name;", L"ge-1",
     nullptr},
    {"getInterface by an all-zero address looks for the name", ScriptUser::NONE, "switch",
     L"return $object->getInterface('00:00:00:00:00:00');", L"null", nullptr},
    {"getInterface of a missing index", ScriptUser::NONE, "switch", L"return $object->getInterface(7);", L"null", nullptr},
    {"getInterface of null", ScriptUser::NONE, "switch", L"return $object->getInterface(null);", L"error 17", nullptr},
    {"getInterfaceByIndex", ScriptUser::NONE, "switch", L"return $object->getInterfaceByIndex(1)->name;", L"ge-1", nullptr},
    {"getInterfaceByIndex of a name", ScriptUser::NONE, "switch", L"return $object->getInterfaceByIndex('ge-1');", L"error 19", nullptr},
    {"getInterfaceByMACAddress", ScriptUser::NONE, "switch", L"return $object->getInterfaceByMACAddress('02:00:5E:10:00:01')->name;",
     L"ge-1", nullptr},
    {"getInterfaceByMACAddress of no address", ScriptUser::NONE, "switch", L"return $object->getInterfaceByMACAddress('ge-1');", L"null",
     nullptr},
    {"getInterfaceByMACAddress of an array", ScriptUser::NONE, "switch", L"return $object->getInterfaceByMACAddress([]);", L"error 17",
     nullptr},
    {"getInterfaceByName ignores case", ScriptUser::NONE, "switch", L"return $object->getInterfaceByName('GE-1')->name;", L"ge-1", nullptr},
    {"getInterfaceByName of null", ScriptUser::NONE, "switch", L"return $object->getInterfaceByName(null);", L"error 17", nullptr},
    {"getInterfaceName", ScriptUser::VIEWER, "switch", L"return $object->getInterfaceName(1);", L"ge-1", nullptr},
    {"getInterfaceName of a missing index", ScriptUser::NONE, "switch", L"return $object->getInterfaceName(9);", L"null", nullptr},
    {"getInterfaceName of a name", ScriptUser::NONE, "switch", L"return $object->getInterfaceName('ge-1');", L"error 19", nullptr},
    // ports: TCP 22, UDP 161 and both 23 are stopped
    {"getBlockedPorts tcp", ScriptUser::VIEWER, "switch", L"return $object->getBlockedPorts('TCP')->join(',');", L"22,23", nullptr},
    {"getBlockedPorts udp", ScriptUser::NONE, "switch", L"return $object->getBlockedPorts('udp')->join(',');", L"161,23", nullptr},
    {"getBlockedPorts of another protocol", ScriptUser::NONE, "switch", L"return $object->getBlockedPorts('icmp')->size;", L"0", nullptr},
    {"getBlockedPorts of an array", ScriptUser::NONE, "switch", L"return $object->getBlockedPorts([]);", L"error 17", nullptr},
    {"isPortBlocked", ScriptUser::VIEWER, "switch", L"return $object->isPortBlocked(22, 'TCP');", L"true", nullptr},
    {"isPortBlocked on the other protocol", ScriptUser::NONE, "switch", L"return $object->isPortBlocked(22, 'udp');", L"false", nullptr},
    {"isPortBlocked of port 0", ScriptUser::NONE, "switch", L"return $object->isPortBlocked(0, 'tcp');", L"false", nullptr},
    {"isPortBlocked of another protocol", ScriptUser::NONE, "switch", L"return $object->isPortBlocked(23, 'sctp');", L"false", nullptr},
    {"isPortBlocked of a port by name", ScriptUser::NONE, "switch", L"return $object->isPortBlocked('ssh', 'tcp');", L"error 19", nullptr},
    {"isPortBlocked of a numeric text", ScriptUser::NONE, "switch", L"return $object->isPortBlocked('23', 'udp');", L"true", nullptr},
    {"isPortBlocked of an array protocol", ScriptUser::NONE, "switch", L"return $object->isPortBlocked(22, []);", L"error 17", nullptr},
    // internal tables
    {"readInternalTable", ScriptUser::VIEWER, "switch", L"return $object->readInternalTable('Network.Interfaces')->rowCount;", L"1",
     nullptr},
    {"readInternalTable of an unknown table", ScriptUser::NONE, "switch", L"return $object->readInternalTable('No.Such');", L"null",
     nullptr},
    {"readInternalTable of an array", ScriptUser::NONE, "switch", L"return $object->readInternalTable([]);", L"error 17", nullptr},
    // wake-up
    {"wakeUp without interfaces", ScriptUser::OPERATOR, "spare-node", L"return $object->wakeUp();", L"false",
     L"Wakeup packet sent to node spare-node by script"},
    {"wakeUp refused", ScriptUser::VIEWER, "spare-node", L"return $object->wakeUp();", L"false", nullptr},
    {"wakeUp with an argument", ScriptUser::NONE, "spare-node", L"return $object->wakeUp(1);", L"error 12", nullptr},
    // web services, short of a request
    {"getWebService", ScriptUser::OPERATOR, "switch", L"return $object->getWebService('echo')->name;", L"Echo", nullptr},
    {"getWebService of a missing definition", ScriptUser::NONE, "switch", L"return $object->getWebService('none');", L"null", nullptr},
    {"getWebService of an array", ScriptUser::NONE, "switch", L"return $object->getWebService([]);", L"error 17", nullptr},
    {"getWebService refused", ScriptUser::VIEWER, "switch", L"return $object->getWebService('Echo');", L"null", nullptr},
    {"callWebService of a missing definition", ScriptUser::NONE, "switch",
     L"r = $object->callWebService('none'); return r->success .. ' ' .. r->errorMessage .. ' ' .. r->body .. ' ' .. r->redirectUrl;",
     L"false Web service definition not found  ", nullptr},
    {"callWebService with an unknown method", ScriptUser::NONE, "switch", L"return $object->callWebService('Echo', 'HEAD')->errorMessage;",
     L"Invalid web service request method", nullptr},
    {"callWebService without arguments", ScriptUser::NONE, "switch", L"return $object->callWebService();", L"error 12", nullptr},
    {"callWebService with an array method", ScriptUser::NONE, "switch", L"return $object->callWebService('Echo', []);", L"error 17",
     nullptr},
    {"callWebService of an array name", ScriptUser::NONE, "switch", L"return $object->callWebService([]);", L"error 17", nullptr},
    {"callWebService post without a body", ScriptUser::NONE, "switch", L"return $object->callWebService('Echo', 'post');", L"error 12",
     nullptr},
    {"callWebService refused", ScriptUser::VIEWER, "switch", L"return $object->callWebService('Echo');", L"null", nullptr},
    {"readWebServiceParameter refused", ScriptUser::VIEWER, "switch", L"return $object->readWebServiceParameter('Echo:/a');", L"null",
     nullptr},
    {"readWebServiceParameter of an array", ScriptUser::NONE, "switch", L"return $object->readWebServiceParameter([]);", L"error 17",
     nullptr},
    {"readWebServiceList refused", ScriptUser::VIEWER, "switch", L"return $object->readWebServiceList('Echo:/a');", L"null", nullptr},
    {"readWebServiceList of an array", ScriptUser::NONE, "switch", L"return $object->readWebServiceList([]);", L"error 17", nullptr},
};

// Builds the stop list as a message and hands it to the object's own message handler, so the test
// fills the list without touching the object's internals. The protocol is one letter: T for TCP, U
// for UDP, B for both.
void SetPortStopList(NetObj &object, std::initializer_list<std::pair<uint32_t, char>> entries)
{
   OVCPMessage msg;
   msg.setField(VID_PORT_STOP_COUNT, static_cast<uint32_t>(entries.size()));
   // Entries are ten field numbers apart, with the port at offset 0 and the protocol at offset 1.
   // For {161, 'U'} as the second entry, the port goes to base + 10 and the letter to base + 11.
   uint32_t fieldId = VID_PORT_STOP_LIST_BASE;
   for (const auto &[port, protocol] : entries)
   {
      msg.setField(fieldId, port);
      // The letter travels as a 16-bit number, for example 85 for 'U', so the cast picks the
      // integer form of setField.
      msg.setField(fieldId + 1, static_cast<int16_t>(protocol));
      fieldId += 10;
   }
   object.setPortStopListFromMessage(msg);
}

// Gives the inherited node and port what the method cases rely on: a known MAC address, a stop
// list and a web service definition. A change to these values changes the expected texts in the
// case table.
class NodeMethodsTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      port->setMacAddress(MacAddress::parse(PORT_MAC), false);
      // The order matters to the expected joins: the TCP list reads "22,23" and the UDP list
      // "161,23", with 23 in both because of its 'B'.
      SetPortStopList(*node, {{22, 'T'}, {161, 'U'}, {23, 'B'}});
      // The name is registered with a capital, and one row looks it up as 'echo', so the lookup
      // has to ignore case. %1 and %2 are filled from the call's URL arguments.
      RegisterTestWebService(L"Echo", L"http://example.test/%1?q=%2", HttpRequestMethod::GET);
   }

   // The caller owns the returned document and must release it with json_decref. Values fetched
   // from it with json_object_get are borrowed and end with it.
   json_t *NodeJson() const { return node->toJson(0); }
};
} // namespace

// Runs the whole table on one fixture, so a value stored by one row is still there for the next. A
// new row should set what it reads instead of counting on an initial value.
TEST_F(NodeMethodsTest, EveryMethodChecksItsArgumentsAndRightsAndAuditsItsChange)
{
   // The run is passed as a lambda so that CheckCase decides when the script starts. The lambda
   // captures the row by reference, so it is meant to be called within the iteration.
   for (const NodeCase &c : s_nodeCases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, Named(c.object), c.user); }, c.expected, c.audit);
}

// The method returns null for unknown modes as well, so the script's result can't show what was
// stored. The test reads the mode from the node's JSON instead.
TEST_F(NodeMethodsTest, IfXTableUsageKeepsOnlyTheTwoExplicitModes)
{
   // 3 comes right after 1, so finding 0 shows that an unknown mode resets the setting and doesn't
   // leave the old one. The rows with 2 and 1 also prove that the JSON key exists, since a missing
   // key would read as 0.
   const std::pair<const wchar_t *, int> cases[] = {{L"2", 2}, {L"1", 1}, {L"3", 0}, {L"-1", 0}, {L"0", 0}};
   for (const auto &[argument, stored] : cases)
   {
      std::wstring source = std::wstring(L"return $object->setIfXTableUsageMode(") + argument + L");";
      EXPECT_EQ(Run(source.c_str(), node), L"null") << source;
      json_t *json = NodeJson();
      EXPECT_EQ(json_integer_value(json_object_get(json_object_get(json, "polling"), "useIfXTable")), stored) << source;
      json_decref(json);
   }
}

TEST_F(NodeMethodsTest, ANegativePollCountLeavesTheStoredOne)
{
   // The 4 is stored first so that keeping the old value can be told apart from storing -1 or
   // falling back to 0.
   EXPECT_EQ(Run(L"$object->setPollCountForStatusChange(4); $object->setPollCountForStatusChange(-1); return $object->pollCountForStatusChange;",
                 node),
             L"4");
   // Zero is the boundary: it is accepted and stored, while -1 is ignored.
   EXPECT_EQ(Run(L"$object->setPollCountForStatusChange(0); return $object->pollCountForStatusChange;", node), L"0");
}

// The interface's own rights decide whether a lookup returns it; its name needs none.
TEST_F(NodeMethodsTest, LookupsReturnOnlyInterfacesTheScriptMayRead)
{
   // Takes the viewer's rights away on the interface alone. The node stays readable, so a null
   // below comes from the check on the interface that was found.
   port->setUserAccess(s_viewer, 0);
   const wchar_t *lookups[] = {L"return $object->getInterface(1);", L"return $object->getInterfaceByIndex(1);",
                               L"return $object->getInterfaceByName('ge-1');", L"return $object->getInterfaceByMACAddress('02:00:5E:10:00:01');"};
   for (const wchar_t *source : lookups)
   {
      // A new capture for each lookup makes each one log its own security line; a line left by an
      // earlier lookup can't satisfy the check.
      LogCapture log(7);
      EXPECT_EQ(Run(source, node, ScriptUser::VIEWER), L"null") << source;
      EXPECT_TRUE(log.contains(SECURITY_LINE)) << source;
   }
   // The name is plain text and not an object the script could go on to use, and it comes back
   // although the viewer has no rights on the interface.
   EXPECT_EQ(Run(L"return $object->getInterfaceName(1);", node, ScriptUser::VIEWER), L"ge-1");
}

TEST_F(NodeMethodsTest, TextSettersReplaceTheTextAndMarkTheNodeChanged)
{
   // Starts from a non-empty vendor, so the empty text below is a visible replacement and not just
   // the initial state.
   node->setVendor(L"old");
   EXPECT_EQ(Run(L"$object->setVendor(''); return $object->vendor;", node), L"");
   // Reads the value from the node itself, so the check doesn't depend on the script attribute
   // that returned it above.
   EXPECT_EQ(node->getVendor(), L"");
   // A boolean is accepted and stored in its text form, unlike the array in the case table, which
   // gives error 17.
   EXPECT_EQ(Run(L"$object->setVendor(true); return $object->vendor;", node), L"true");
}

// Each block makes one call and then looks at the request the agent received. The Sent checks must
// stay before the next Run, which sends a request of its own.
TEST_F(NodeWebServiceTest, CallsGoThroughTheNodesAgentWithTheChosenMethod)
{
   // A null method means the definition's own, here GET. 'a/b' fills %1 and is escaped to a%2Fb,
   // while the X-Item header below carries it unescaped; 'x' fills %2. The agent's answer has the
   // request URL as its body, and "reader" and "done" are the redirect URL and the error message.
   EXPECT_EQ(Run(L"r = $object->callWebService('Echo', null, 'a/b', 'x'); return r->success .. ' ' .. r->statusCode .. ' ' .. r->httpResponseCode .. "
                 L"' ' .. r->body .. ' ' .. r->redirectUrl .. ' ' .. r->errorMessage;",
                 agentNode, ScriptUser::OPERATOR),
             L"true 200 200 http://example.test/a%2Fb?q=x reader done");
   EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), 0);
   EXPECT_EQ(SentHeader(L"X-Item"), L"a/b");
   EXPECT_EQ(SentInt(VID_RETENTION_TIME), 0);

   // The named argument takes no position, so 'c' is still the first URL argument. %2 has no value
   // and becomes empty, which leaves "q=" at the end. Accepting a cached answer raises the
   // retention time sent from 0 to 30.
   EXPECT_EQ(Run(L"return $object->callWebService('Echo', 'get', acceptCached: true, 'c')->document;", agentNode),
             L"http://example.test/c?q=");
   EXPECT_EQ(SentInt(VID_RETENTION_TIME), 30);

   // With post, the two arguments after the method are the body and its content type, and URL
   // arguments start after them. That is why 'p', the fifth argument, fills %1.
   EXPECT_EQ(Run(L"return $object->callWebService('Echo', 'post', '{\"a\":1}', 'text/plain', 'p')->body;", agentNode),
             L"http://example.test/p?q=");
   EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), 1);
   EXPECT_EQ(Sent(VID_WEBSVC_RESPONSE), L"{\"a\":1}");
   EXPECT_EQ(SentHeader(L"Content-Type"), L"text/plain");

   // Store's own method takes a body, so 'z' becomes the body and not a URL argument, and the URL
   // ends in an empty %1. The content type falls back to application/json when none is given.
   EXPECT_EQ(Run(L"return $object->callWebService('Store', null, 'z')->body;", agentNode), L"http://example.test/store/");
   EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), 2);
   EXPECT_EQ(Sent(VID_WEBSVC_RESPONSE), L"z");
   EXPECT_EQ(SentHeader(L"Content-Type"), L"application/json");

   // A null body sends the one kept in the definition, {"default":true}. The content type has to
   // be written out here to reach the URL argument, and the number 7 is turned into text.
   EXPECT_EQ(Run(L"return $object->callWebService('Store', 'patch', null, 'application/json', 7)->body;", agentNode),
             L"http://example.test/store/7");
   EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), 4);
   EXPECT_EQ(Sent(VID_WEBSVC_RESPONSE), L"{\"default\":true}");

   // The method name is matched without regard to case. DELETE takes no body, so 'd' goes straight
   // into the URL, and the retention time stays 0 although a cached answer was accepted.
   EXPECT_EQ(Run(L"return $object->callWebService('Echo', 'DELETE', acceptCached: true, 'd')->body;", agentNode),
             L"http://example.test/d?q=");
   EXPECT_EQ(SentInt(VID_HTTP_REQUEST_METHOD), 3);
   EXPECT_EQ(SentInt(VID_RETENTION_TIME), 0);
}

// Passes a JsonObject as the body where the other calls pass text. The request is parsed and not
// compared as a string, so spacing in the serialized form doesn't matter.
TEST_F(NodeWebServiceTest, JsonBodiesAreSentAsJson)
{
   EXPECT_EQ(Run(L"j = new JsonObject(); j->set('k', 5); return $object->callWebService('Store', 'put', j)->success;", agentNode), L"true");
   // The UTF-8 text is a separate allocation. It can be freed right after json_loads, because the
   // parsed document keeps its own copies.
   char *body = String(Sent(VID_WEBSVC_RESPONSE).c_str()).getUTF8String();
   json_t *sent = json_loads(body, 0, nullptr);
   MemFree(body);
   // Stops the test on text that isn't JSON. There is then no document to release, and the message
   // shows what was sent.
   ASSERT_NE(sent, nullptr) << Sent(VID_WEBSVC_RESPONSE).c_str();
   EXPECT_EQ(json_integer_value(json_object_get(sent, "k")), 5);
   json_decref(sent);
}

TEST_F(NodeWebServiceTest, MetricsAndListsAreReadThroughTheWebServiceProxy)
{
   // The name has the form definition(arguments):path. Here 1 is the URL argument and /status the
   // path to read from the answer.
   EXPECT_EQ(Run(L"return $object->readWebServiceParameter('Echo(1):/status');", agentNode, ScriptUser::OPERATOR), L"value of /status");
   // The first element repeats the requested path and the second is the URL built from both
   // arguments, so one result shows that 1 filled %1 and 2 filled %2.
   EXPECT_EQ(Run(L"return $object->readWebServiceList('Echo(1,2):/items')->join(' ');", agentNode, ScriptUser::OPERATOR),
             L"/items http://example.test/1?q=2");
   // The agent is running here, so null comes from the unknown definition and not from a lost
   // connection.
   EXPECT_EQ(Run(L"return $object->readWebServiceParameter('None:/status');", agentNode), L"null");
   EXPECT_EQ(Run(L"return $object->readWebServiceList('None:/status');", agentNode), L"null");
   EXPECT_EQ(Run(L"w = $object->getWebService('Store'); return w->name .. ' ' .. (w->id == 0);", agentNode), L"Store true");
}

// The test agent is stopped, so nothing answers on its port.
TEST_F(NodeWebServiceTest, ACallWithoutAnAgentConnectionSaysSo)
{
   // Must come before the first call in this test, so that no connection to the agent has been
   // opened by then.
   agent.stop();
   // An existing definition and no URL arguments get the call past the earlier checks, so the
   // failure is the connection's. The script still receives a result object, with code 901 and a
   // message, and not null or a script error.
   EXPECT_EQ(Run(L"r = $object->callWebService('Echo'); return r->success .. ' ' .. r->agentErrorCode .. ' ' .. r->errorMessage;", agentNode),
             L"false 901 No connection with agent");
}

// The node's interface holds the host end of a veth pair; the magic packet goes to the /30's
// broadcast address and so out of that end, where a packet socket sees it leave.
TEST_F(NodeMethodsTest, TheMagicPacketLeavesThroughTheNodesInterface)
{
   NetworkNamespace peer("ovwol", PeerNetwork());
   // Without a network namespace there is no veth to watch, so the test is skipped and not failed.
   if (!peer.unavailable().empty())
      GTEST_SKIP() << peer.unavailable();
   // ETH_P_ALL matters: on Linux a packet socket bound to a single protocol doesn't get the frames
   // this host sends. The socket is opened before wakeUp, so the frame waits in its queue until
   // the loop below reads it.
   int capture = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
   ASSERT_GE(capture, 0) << strerror(errno);
   sockaddr_ll link = {};
   link.sll_family = AF_PACKET;
   link.sll_protocol = htons(ETH_P_ALL);
   // Binding to the interface index limits the capture to the host end of the pair, so a packet
   // leaving through another interface can't pass the test.
   link.sll_ifindex = static_cast<int>(if_nametoindex(peer.hostInterface().c_str()));
   ASSERT_EQ(bind(capture, reinterpret_cast<sockaddr *>(&link), sizeof(link)), 0) << strerror(errno);
   // recv gives up after 200 ms, which lets the loop below look at its deadline even when no
   // traffic arrives.
   timeval timeout = {0, 200000};
   setsockopt(capture, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));

   InetAddress hostEnd = peer.hostEnd();
   // The broadcast address follows from the mask. In a /30, a host address ending in .1 has .3 as
   // its broadcast address; another prefix length would send the packet elsewhere.
   hostEnd.setMaskBits(30);
   InetAddressList addresses;
   addresses.add(hostEnd);
   auto host = Insert(std::make_shared<Node>(L"wol-node", peer.hostEnd(), 0));
   auto iface = Insert(std::make_shared<Interface>(L"veth", L"veth", nullptr, 3, addresses, 6, 0));
   // No machine needs to have this address, since the test looks at the packet leaving and not at
   // anything waking up. It differs from PORT_MAC, so the payload can be traced to this interface.
   const uint8_t mac[6] = {0x02, 0x00, 0x5E, 0x00, 0x00, 0x42};
   iface->setMacAddress(MacAddress(mac, 6), false);
   // wakeUp works through the node's interfaces. Without this link it would return false, as it
   // does for "spare-node" in the case table.
   ASSERT_TRUE(NetObj::linkObjects(host, iface));
   // The node is new, so the operator gets rights on it here; a user without them would be refused
   // and no packet sent.
   host->setUserAccess(s_operator, UINT64_MAX);
   // Recording starts after the objects are set up and before the script runs, so the records
   // checked are those of the wake-up.
   AuditRecorder audit;
   EXPECT_EQ(Run(L"return $object->wakeUp();", host, ScriptUser::OPERATOR), L"true");
   EXPECT_TRUE(audit.contains(L"success user ")) << audit.dump();
   EXPECT_TRUE(audit.contains(L"Wakeup packet sent to node wol-node by script")) << audit.dump();

   // The payload is 6 bytes of 0xFF followed by the MAC address 16 times, 102 bytes in all. Copy i
   // starts at 6 + i * 6, so the last one, i = 15, fills bytes 96 to 101.
   uint8_t magic[6 + 16 * 6];
   memset(magic, 0xFF, 6);
   for (int i = 0; i < 16; i++)
      memcpy(magic + 6 + i * 6, mac, 6);
   bool seen = false;
   // The steady clock keeps the ten-second limit unaffected by changes to the system time. Other
   // frames on the link are read and passed over until then.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
   while (!seen && (std::chrono::steady_clock::now() < deadline))
   {
      uint8_t frame[2048];
      ssize_t length = recv(capture, frame, sizeof(frame), 0);
      // The length test comes first and is signed, so a timeout's -1 ends the expression before it
      // is cast to size_t or the buffer is read. memmem finds the payload behind whatever headers
      // precede it. Bytes 0 and 5 are the ends of the Ethernet destination, and 0xFF in both tells
      // a broadcast frame from one sent to a single station.
      seen = (length >= static_cast<ssize_t>(sizeof(magic))) &&
             (memmem(frame, static_cast<size_t>(length), magic, sizeof(magic)) != nullptr) && (frame[0] == 0xFF) && (frame[5] == 0xFF);
   }
   close(capture);
   EXPECT_TRUE(seen) << "no magic packet to the broadcast address left " << peer.hostInterface();
}
