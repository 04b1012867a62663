// The script functions that find objects, on a small store of real nodes:
// each lookup rule with the addresses and values it refuses, the argument
// errors, the read right of the script's user and the trusted-objects check
// on and off, with the debug lines a refusal writes.
#include "lookup-tree.h"
#include "log-capture.h"
#include "object-script-run.h"

#include <ovcore-classes-interface.h>
#include <ovcore-classes-zone.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-users.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The refusal line for the read right, matched as text against the captured log. A change to the
// wording or to the width of the printed right breaks the match.
const wchar_t SECURITY_LINE[] = L"OVSL access validation failed (subsystem=0 requiredAccess=0000000000000001)";

// Fixture with three nodes in zone 0: "core-switch" is the script's "$object", "edge" is the usual
// target of a lookup, and "hidden" is the one the viewer may not read.
class ObjectLookupFunctions : public testing::Test
{
 protected:
   // The static id outlives the suite, so when the suite is set up again in the same process the
   // test for 0 skips the creation and keeps the user it already has.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      if (s_viewer == 0)
      {
         ASSERT_EQ(CreateNewUser(L"lookup-viewer", false, &s_viewer), static_cast<uint32_t>(RCC_SUCCESS));
      }
   }

   void SetUp() override
   {
      node = NodeAt(L"core-switch", L"10.0.0.1", 0);
      other = NodeAt(L"edge", L"10.0.0.2", 0, &otherPort);
      hidden = NodeAt(L"hidden", L"10.0.0.3", 0);
      // NodeAt has just given the viewer the read right, so it is taken back here. The node's
      // interface stays readable; only the node itself is closed to the viewer.
      hidden->setUserAccess(s_viewer, 0);
   }

   // The flag and the management node id are globals that outlive a test. Left as they were, the
   // trusted check or the server node of one test would change the lookups of the next.
   void TearDown() override
   {
      g_flags &= ~AF_CHECK_TRUSTED_OBJECTS;
      g_dwMgmtNode = 0;
      ResetObjectStore();
   }

   // A node readable by the viewer with one interface on the address.
   std::shared_ptr<Node> NodeAt(const wchar_t *name, const wchar_t *address, int32_t zoneUIN,
                                std::shared_ptr<Interface> *interfaceOut = nullptr)
   {
      auto created = Insert(std::make_shared<Node>(name, Address(address), zoneUIN));
      InetAddressList addresses;
      // The interface carries the address with a 24 bit mask, while the node above is made from
      // the address alone.
      addresses.add(Address(address, 24));
      auto port = Insert(std::make_shared<Interface>(L"eth0", L"eth0", nullptr, 1, addresses, 6, zoneUIN));
      // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot stand
      // in a function that returns one.
      EXPECT_TRUE(NetObj::linkObjects(created, port));
      created->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      port->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      if (interfaceOut != nullptr)
         *interfaceOut = port;
      return created;
   }

   // The result with "$object" being the node, without a security context
   // or as the viewer.
   std::wstring Run(const std::wstring &source, bool asViewer = false)
   {
      // The result comes back as text: a script that returns null gives "null", and one that stops
      // gives "error" with its number. The expected values in the tables are written in that form.
      return RunObjectScript(source.c_str(), node, asViewer ? new OVSL_UserSecurityContext(s_viewer, L"test", 0) : nullptr);
   }

   // 0 until the suite has made the user. It is static because SetUpTestSuite runs before any
   // fixture object exists.
   static uint32_t s_viewer;

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> other;
   // The port of "edge", kept to set its MAC address and to show which lookups accept an object
   // that is not a node.
   std::shared_ptr<Interface> otherPort;
   std::shared_ptr<Node> hidden;
};

uint32_t ObjectLookupFunctions::s_viewer = 0;
} // namespace

// In these scripts "?.name" turns a lookup that found nothing into null instead of an error, so
// "null" as the result means no object.
TEST_F(ObjectLookupFunctions, AddressesNoNodeIsFoundByAreRefusedBeforeTheLookup)
{
   // Each address is given to a node of its own: still none is found.
   static const wchar_t *const refused[] = {L"127.0.0.1", L"0.0.0.0", L"169.254.1.1", L"224.0.0.1", L"255.255.255.255",
                                            L"::1",       L"fe80::1", L"::",          L"ff02::1"};
   for (const wchar_t *address : refused)
   {
      NodeAt(address, address, 0);
      EXPECT_EQ(Run(std::wstring(L"return FindNodeByIPAddress('") + address + L"')?.name;"), L"null") << address;
   }
   // The node lives in zone 7 and the script names no zone, yet the second row below expects it to
   // be found.
   NodeAt(L"branch-router", L"10.70.0.9", 7);
   static const struct
   {
      const wchar_t *address;
      const wchar_t *expected;
   } found[] = {
       {L"10.0.0.1", L"core-switch"},
       {L"10.70.0.9", L"branch-router"},
       {L"10.99.0.1", L"null"},
       {L"not an address", L"null"},
   };
   // The last two rows differ in kind: one is a valid address that no node has, the other no
   // address at all. Both give null, and neither stops the script.
   for (const auto &row : found)
      EXPECT_EQ(Run(std::wstring(L"return FindNodeByIPAddress('") + row.address + L"')?.name;"), row.expected) << row.address;
}

TEST_F(ObjectLookupFunctions, EachRuleFindsItsObjectAndUnparsableValuesFindNothing)
{
   // A freshly generated id, so the all-zero one in the table cannot match this node by accident.
   uuid agentId = uuid::generate();
   other->setAgentId(agentId);
   other->setSysName(L"edge.example.net");
   // The MAC address belongs to the interface, but FindNodeByMACAddress answers with the node that
   // owns it. The access point lookup gets the same address and must still give null, as the store
   // holds no access point.
   otherPort->setMacAddress(MacAddress::parse(L"02:00:5e:10:00:01"), true);
   std::wstring id = std::to_wstring(other->getId());
   // The rows are built at run time because object ids are given out on insertion. With id 5, the
   // row that appends 'x' looks for "5x", which is neither a number nor a name in the store. The
   // interface's id is found by FindObject, but FindNodeObject gives null for it because it is not
   // a node.
   const std::pair<std::wstring, std::wstring> cases[] = {
       {L"FindObject(" + id + L")?.name", L"edge"},
       // A text that is a number is that number to the language, so it
       // names an identifier too.
       {L"FindObject('" + id + L"')?.name", L"edge"},
       {L"FindObject(" + id + L" .. 'x')?.name", L"null"},
       {L"FindObject('core-switch')?.name", L"core-switch"},
       {L"classof(FindObject(" + std::to_wstring(otherPort->getId()) + L"))", L"Interface"},
       {L"FindObjectByGUID('" + std::wstring(other->getGuid().toString().cstr()) + L"')?.name", L"edge"},
       {L"FindObjectByGUID('no guid')", L"null"},
       {L"FindNodeByAgentId('" + std::wstring(agentId.toString().cstr()) + L"')?.name", L"edge"},
       {L"FindNodeByAgentId('no guid')", L"null"},
       {L"FindNodeByAgentId('00000000-0000-0000-0000-000000000000')", L"null"},
       {L"FindNodeBySysName('edge.example.net')?.name", L"edge"},
       {L"FindNodeBySysName('')", L"null"},
       {L"FindNodeByMACAddress('02:00:5e:10:00:01')?.name", L"edge"},
       {L"FindNodeByMACAddress('00:00:00:00:00:00')", L"null"},
       {L"FindNodeByMACAddress('02:00:5e')", L"null"},
       {L"FindAccessPointByMACAddress('02:00:5e:10:00:01')", L"null"},
       {L"FindNodeObject(null, 'edge')?.name", L"edge"},
       {L"FindNodeObject($object, " + id + L")?.name", L"edge"},
       {L"FindNodeObject(null, " + std::to_wstring(otherPort->getId()) + L")", L"null"},
   };
   for (const auto &[expression, expected] : cases)
      EXPECT_EQ(Run(L"return " + expression + L";"), expected) << expression;
}

// In the rows, 12 goes with a wrong number of arguments, 14 with a value that is no object where
// one is due, 21 with an object of the wrong class, and 17 with a null or an array in place of the
// name or id. FindObject takes a DateTime as its second argument here because the trusted check is
// off; the last test shows the same call stopping with 21 once it is on.
TEST_F(ObjectLookupFunctions, ArgumentFaultsStopTheScript)
{
   static const struct
   {
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {L"return FindObject();", L"error 12"},
       {L"return FindObject('edge', null, null);", L"error 12"},
       {L"return FindObject(null);", L"error 17"},
       {L"return FindObject(%(1, 2));", L"error 17"},
       {L"return FindObject('edge', 'edge');", L"error 14"},
       {L"return FindObject('edge', new DateTime())?.name;", L"edge"},
       {L"return FindNodeObject('edge', 'edge');", L"error 14"},
       {L"return FindNodeObject($object->interfaces[0], 'edge');", L"error 21"},
       {L"return FindNodeObject(null, null);", L"error 17"},
       {L"return GetServerNode(null, null);", L"error 12"},
       {L"return GetServerNode(1);", L"error 14"},
       {L"return GetAllNodes(null);", L"error 14"},
       {L"return GetAllNodes($object, $object);", L"error 12"},
       {L"return GetAllNodes(new DateTime());", L"error 21"},
   };
   for (const auto &row : cases)
      EXPECT_EQ(Run(row.source), row.expected) << row.source;
}

TEST_F(ObjectLookupFunctions, ObjectsTheUserMayNotReadAreNotFound)
{
   // Makes "hidden" the server's own node as well, so that GetServerNode can be tested against the
   // same missing right.
   g_dwMgmtNode = hidden->getId();
   static const wchar_t *const sources[] = {
       L"return FindObject('hidden')?.name;",
       L"return FindNodeByIPAddress('10.0.0.3')?.name;",
       L"return FindNodeObject(null, 'hidden')?.name;",
       L"return GetServerNode()?.name;",
   };
   for (const wchar_t *source : sources)
   {
      // The run without a context comes first and proves that the lookup can find the node. The
      // null that follows can then only come from the viewer's missing right.
      EXPECT_EQ(Run(source), L"hidden") << "without a context: " << source;
      // A new capture for each source, so a refusal logged for an earlier one cannot satisfy the
      // check.
      LogCapture log(7);
      EXPECT_EQ(Run(source, true), L"null") << source;
      EXPECT_TRUE(log.contains(SECURITY_LINE)) << source << "\n" << log.dump();
   }
   EXPECT_EQ(Run(L"return GetAllNodes().size;"), L"3");
   // The viewer's list is shorter by one instead of holding a null. Both remaining names are
   // compared, so the check does not depend on the order of the list.
   EXPECT_EQ(Run(L"n = GetAllNodes(); return n.size .. ' ' .. ((n[0]->name != 'hidden') && (n[1]->name != 'hidden'));", true), L"2 true");
}

// Trust runs from the found object to the current one: "edge" lists "core-switch", so a script
// passing "core-switch" may have "edge". Passing no object, or null, counts as not trusted when
// the check is on.
TEST_F(ObjectLookupFunctions, TheTrustedObjectsCheckGivesOnlyObjectsThatTrustTheCurrentOne)
{
   g_dwMgmtNode = other->getId();
   IntegerArray<uint32_t> trusted;
   trusted.add(node->getId());
   other->setTrustedObjects(trusted);
   // GetAllNodes filters where the others give null: with the check on, three nodes shrink to
   // "edge" alone when "$object" is passed, and to none without it. "core-switch" drops out too,
   // since it does not list itself.
   static const struct
   {
      const wchar_t *source;
      const wchar_t *checkOff;
      const wchar_t *checkOn;
   } cases[] = {
       {L"return FindObject('edge', $object)?.name;", L"edge", L"edge"},
       {L"return FindObject('edge')?.name;", L"edge", L"null"},
       {L"return FindObject('edge', null)?.name;", L"edge", L"null"},
       {L"return FindObject('hidden', $object)?.name;", L"hidden", L"null"},
       {L"return FindObject('edge', new DateTime())?.name;", L"edge", L"error 21"},
       {L"return FindNodeByIPAddress('10.0.0.2', $object)?.name;", L"edge", L"edge"},
       {L"return FindNodeObject($object, 'edge')?.name;", L"edge", L"edge"},
       {L"return FindNodeObject(null, 'edge')?.name;", L"edge", L"null"},
       {L"return GetServerNode($object)?.name;", L"edge", L"edge"},
       {L"return GetServerNode()?.name;", L"edge", L"null"},
       {L"return GetAllNodes().size;", L"3", L"0"},
       {L"n = GetAllNodes($object); return n.size .. ' ' .. n[0]->name;", L"3 core-switch", L"1 edge"},
   };
   // The same script runs twice, with only the flag between the runs. It is lowered again at the
   // end so that the next row starts with the check off.
   for (const auto &row : cases)
   {
      EXPECT_EQ(Run(row.source), row.checkOff) << "check off: " << row.source;
      g_flags |= AF_CHECK_TRUSTED_OBJECTS;
      EXPECT_EQ(Run(row.source), row.checkOn) << "check on: " << row.source;
      g_flags &= ~AF_CHECK_TRUSTED_OBJECTS;
   }

   g_flags |= AF_CHECK_TRUSTED_OBJECTS;
   // Created after the table has run, so the lines searched below come from the three calls that
   // follow.
   LogCapture log(7);
   std::wstring edge = L"edge [" + std::to_wstring(other->getId()) + L"]";
   // The id is passed as a number, but the log line shows it in quotes like a name.
   Run(L"return FindObject(" + std::to_wstring(other->getId()) + L", null);");
   EXPECT_TRUE(log.contains(L"FindObject('" + std::to_wstring(other->getId()) + L"', null [0]): object " + edge +
                            L" found but trusted object check failed"))
       << log.dump();
   Run(L"return FindNodeObject(null, 'edge');");
   EXPECT_TRUE(log.contains(L"OVSL::FindNodeObject(null [0], 'edge'): access denied for node " + edge)) << log.dump();
   Run(L"return GetServerNode();");
   EXPECT_TRUE(log.contains(L"OVSL::GetServerNode(null [0]): access denied for node " + edge)) << log.dump();
}
