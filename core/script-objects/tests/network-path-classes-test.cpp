// The node methods that trace paths and the "NetworkPath", "NetworkPathElement" and
// "NetworkPathCheckResult" classes they and the node hand out, on the NetObj tree: the node "switch"
// reaches "spare-node" on the network of its port "ge-1"; hops of every type and root causes made by
// hand; the "DowntimeInfo" of a container member that no longer exists.
#include "core-db-environment.h"
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-nodes-path-check.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-inventory.h>
#include <ovcore-topology-paths.h>

#include <memory>
#include <string>

namespace
{
// Runs scripts that trace paths between the fixture's nodes, or that read paths and check results
// built by hand, and compares the text they return. The table rows go through CheckCase, which
// also watches the security line and rebuilds the tree after each row. The tests of hops and root
// causes call the script runner directly and put a C++ object into a global variable, so they
// reach hop types and reasons that this tree would not produce by tracing. Expected texts take
// object identifiers from the live objects.
struct PathCase
{
   const char *what;
   ScriptUser user;
   const char *other; // "$other"
   const wchar_t *source;
   const wchar_t *expected;
};

// The first row reads hop count, completeness, source address and array size: there are two hops
// for a single link because the destination is a hop of its own. The argument errors differ by
// cause: 12 for a missing argument, 14 for a value that is no object, 21 for an object of another
// class than a node.
const PathCase s_pathCases[] = {
    {"traceRoute", ScriptUser::OPERATOR, "spare-node",
     L"p = $object->traceRoute($other); return p->hopCount .. ' ' .. p->isComplete .. ' ' .. p->sourceAddress .. ' ' .. p->hops->size;",
     L"2 true 10.60.0.1 2"},
    {"traceRoute to itself", ScriptUser::NONE, "switch", L"return $object->traceRoute($other)->hops[0]->type;", L"DESTINATION"},
    {"traceRoute to a number", ScriptUser::NONE, "spare-node", L"return $object->traceRoute(5);", L"error 14"},
    {"traceRoute to an interface", ScriptUser::NONE, "ge-1", L"return $object->traceRoute($other);", L"error 21"},
    {"traceRoute to a container", ScriptUser::NONE, "spare", L"return $object->traceRoute($other);", L"error 21"},
    {"traceRoute without an argument", ScriptUser::NONE, "spare-node", L"return $object->traceRoute();", L"error 12"},
    {"traceL2Path without a MAC address", ScriptUser::OPERATOR, "spare-node",
     L"p = $object->traceL2Path($other); return p->hopCount .. ' ' .. p->isComplete;", L"0 false"},
    {"traceL2Path to an interface", ScriptUser::NONE, "ge-1", L"return $object->traceL2Path($other);", L"error 21"},
};
} // namespace

TEST_F(NetObjScriptTest, PathTracesTakeANodeTheScriptMayRead)
{
   // The lambda reads node and Named() only when CheckCase calls it, so each row gets the objects
   // of the tree that the previous row left rebuilt. The null at the end demands that a trace
   // leaves no audit record.
   for (const PathCase &c : s_pathCases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, node, c.user, Named(c.other)); }, c.expected, nullptr);

   // The viewer may read the node but not the destination.
   for (const wchar_t *method : {L"traceRoute", L"traceL2Path"})
   {
      std::wstring source = std::wstring(L"return $object->") + method + L"($other);";
      // This has to stand inside the loop: CheckCase rebuilds the tree after the first method, and
      // the new spare node grants the viewer read again.
      spareNode->setUserAccess(s_viewer, 0);
      CheckCase(
          "trace refused", ScriptUser::VIEWER, [&] { return Run(source.c_str(), node, ScriptUser::VIEWER, spareNode); }, L"null", nullptr);
   }
}

TEST_F(NetObjScriptTest, PathHopsAnswerTheirFieldsAndPrintThemselves)
{
   // No CheckCase runs in this test, so the tree and its identifiers stay the same for the whole
   // loop.
   const std::wstring id = std::to_wstring(node->getId());
   const std::pair<const wchar_t *, std::wstring> cases[] = {
       {L"h->type .. ' ' .. h->name .. ' ' .. h->ifIndex .. ' ' .. h->nextHop .. ' ' .. (h->route == null)", L"ROUTE ge-1 1 10.60.0.2 true"},
       {L"h->nodeId .. ' ' .. h->node->name .. ' ' .. h->interface->name", id + L" switch ge-1"},
       {L"'' .. h", L"ROUTE switch [" + id + L"] ==> 10.60.0.2 (ifIndex=1)"},
       {L"d->type .. ' ' .. d->node->name .. ' ' .. (d->interface == null) .. ' ' .. (d->nextHop == null) .. ' ' .. d->ifIndex",
        L"DESTINATION spare-node true true 0"},
       {L"'' .. d", L"DESTINATION spare-node [" + std::to_wstring(spareNode->getId()) + L"]"},
   };
   for (const auto &[expression, expected] : cases)
   {
      // Each expression is put behind the same opening, where h is the first hop and d the second
      // and last one. A row such as "'' .. h" joins the hop to an empty string to get its printed
      // form.
      std::wstring source = std::wstring(L"p = $object->traceRoute($other); h = p->hops[0]; d = p->hops[1]; return ") + expression + L";";
      EXPECT_EQ(Run(source.c_str(), node, ScriptUser::NONE, spareNode), expected) << std::string(source.begin(), source.end());
   }
}

TEST_F(NetObjScriptTest, APathCheckResultWithoutARootCauseHasNoObjects)
{
   // With no failure recorded the reason and the node identifier are 0, and both object attributes
   // answer null instead of raising an error.
   EXPECT_EQ(Run(L"r = $object->networkPathCheckResult; return r->reason .. ' ' .. r->description .. ' ' .. r->rootCauseNodeId .. ' ' .. "
                 L"(r->rootCauseNode == null) .. ' ' .. (r->rootCauseInterface == null) .. ' ' .. r->rootCauseFound;",
                 node),
             L"0 Unknown reason 0 true true false");
}

// A path made by hand with a hop of each type, as a trace that stopped
// early leaves it: the objects a hop names through its index may be gone.
TEST_F(NetObjScriptTest, HopsOfEveryTypePrintThemselvesAndNameTheirObjects)
{
   // No object of the tree has this identifier, so a hop that refers to it prints "unknown" with
   // the bare number.
   constexpr uint32_t GONE_ID = 987654;
   // The empty source address reads as null in the script, and since nothing marks the path
   // complete, isComplete stays false although a destination hop is added below.
   auto path = std::make_shared<NetworkPath>(InetAddress());
   // This form of addHop makes a ROUTE hop from next hop, route, interface index and name; the
   // other form takes the type and an index whose meaning depends on that type.
   path->addHop(node, Address(L"10.60.0.2"), InetAddress(), 1, L"ge-1");
   // Without a node the printed form has nothing between the type and the arrow, which leaves two
   // spaces, and index 0 drops the "(ifIndex=...)" part. The route prints as its address without
   // the mask length.
   path->addHop(nullptr, Address(L"10.60.0.9"), Address(L"10.70.0.0", 16), 0, nullptr);
   path->addHop(node, NETWORK_PATH_HOP_VPN, GONE_ID, L"tunnel");
   // For VPN and PROXY hops the index is an object identifier, not an interface index. So
   // h[3]->ifIndex returns the identifier of "switch", and the hop has no interface.
   path->addHop(spareNode, NETWORK_PATH_HOP_PROXY, node->getId(), L"proxy");
   path->addHop(node, NETWORK_PATH_HOP_L2_LINK, 1, L"ge-1");
   path->addHop(spareNode, NETWORK_PATH_HOP_DESTINATION, 1, L"end");
   // The value 7 prints as UNKNOWN. Index 1 is a real port of this node, as hop 4 shows, so the
   // null interface here comes from the type and not from a failed lookup.
   path->addHop(node, static_cast<NetworkPathElementType>(7), 1, L"odd");
   const std::wstring id = std::to_wstring(node->getId());
   const std::wstring spareId = std::to_wstring(spareNode->getId());
   const std::pair<const wchar_t *, std::wstring> cases[] = {
       {L"p->hopCount .. ' ' .. p->hops->size .. ' ' .. p->isComplete .. ' ' .. (p->sourceAddress == null)", L"7 7 false true"},
       {L"'' .. h[0]", L"ROUTE switch [" + id + L"] ==> 10.60.0.2 (ifIndex=1)"},
       {L"'' .. h[1]", L"ROUTE  ==> 10.60.0.9"},
       {L"(h[1]->node == null) .. ' ' .. h[1]->nodeId .. ' ' .. h[1]->route .. ' ' .. (h[1]->interface == null)", L"true 0 10.70.0.0 true"},
       {L"'' .. h[2]", L"VPN switch [" + id + L"] via unknown [987654]"},
       {L"'' .. h[3]", L"PROXY spare-node [" + spareId + L"] via switch [" + id + L"]"},
       {L"h[3]->ifIndex .. ' ' .. (h[3]->interface == null) .. ' ' .. (h[3]->nextHop == null)", id + L" true true"},
       {L"'' .. h[4] .. ' ' .. h[4]->interface->name", L"L2_LINK switch [" + id + L"] (ifIndex=1) ge-1"},
       {L"'' .. h[5] .. ' ' .. h[5]->ifIndex .. ' ' .. (h[5]->interface == null)", L"DESTINATION spare-node [" + spareId + L"] 1 true"},
       {L"'' .. h[6] .. ' ' .. h[6]->type .. ' ' .. (h[6]->interface == null)", L"UNKNOWN switch [" + id + L"] UNKNOWN true"},
   };
   for (const auto &[expression, expected] : cases)
   {
      std::wstring source = std::wstring(L"p = $path; h = p->hops; return ") + expression + L";";
      // The script object is created anew for each run's virtual machine, while all runs share the
      // one path.
      EXPECT_EQ(RunObjectScript(source.c_str(), node, nullptr,
                                [&path](OVSL_VM *vm) { vm->setGlobalVariable(OVSL_Identifier("$path"), CreateNetworkPathScriptObject(vm, path)); }),
                expected)
          << std::string(source.begin(), source.end());
   }
}

TEST_F(NetObjScriptTest, APathCheckResultNamesItsRootCauseObjects)
{
   struct Case
   {
      NetworkPathCheckResult result;
      std::wstring expected;
   };
   // The constructor takes the reason, the node identifier and the interface identifier. The last
   // row has a reason without a text of its own and a node that does not exist, so it reads
   // "Unknown reason" and "none" twice.
   const Case cases[] = {
       {NetworkPathCheckResult(PATH_FAILURE_VPN_TUNNEL_DOWN, node->getId(), port->getId()),
        L"6 VPN tunnel ge-1 on node switch is down|switch|ge-1|" + std::to_wstring(port->getId())},
       // The interface is looked up among interfaces only, the node among all objects.
       {NetworkPathCheckResult(PATH_FAILURE_SWITCH_DOWN, port->getId(), node->getId()),
        L"2 Intermediate switch ge-1 is down|ge-1|none|" + std::to_wstring(node->getId())},
       {NetworkPathCheckResult(42, 987654, 0), L"42 Unknown reason|none|none|0"},
   };
   // Both objects are compared with null before their name is read. The interface identifier is
   // printed as stored, so it shows even when no interface was found for it.
   const wchar_t *source = L"r = $result; return r->reason .. ' ' .. r->description .. '|' .. "
                           L"((r->rootCauseNode == null) ? 'none' : r->rootCauseNode->name) .. '|' .. "
                           L"((r->rootCauseInterface == null) ? 'none' : r->rootCauseInterface->name) .. '|' .. r->rootCauseInterfaceId;";
   for (const Case &c : cases)
      EXPECT_EQ(RunObjectScript(source, node, nullptr,
                                [&c](OVSL_VM *vm)
                                { vm->setGlobalVariable(OVSL_Identifier("$result"), CreatePathCheckResultScriptObject(vm, c.result)); }),
                c.expected)
          << c.result.reason;
}

// A container's downtime is that of its members, which may no longer exist.
TEST_F(NetObjScriptTest, DowntimeOfAMemberThatIsGoneKeepsItsIdentifier)
{
   constexpr uint32_t GONE_ID = 987654;
   const std::wstring siteId = std::to_wstring(site->getId());
   // The membership goes straight into the table, because there is no object that could be linked
   // to the container.
   ExecuteSQL((L"INSERT INTO container_members (container_id,object_id) VALUES (" + siteId + L",987654)").c_str());
   // The outage covers 1000 to 1500 and the script asks for 1000 to 2000, so 500 of 1000 seconds
   // are down and the uptime is 50.0 percent.
   ExecuteSQL(L"INSERT INTO downtime_log (object_id,start_time,end_time,downtime_tag) VALUES (987654,1000,1500,'power')");
   EXPECT_EQ(Run(L"d = $other->calculateDowntime('power', 1000, 2000)[0]; "
                 L"return d->objectId .. ' ' .. (d->object == null) .. ' ' .. d->totalDowntime .. ' ' .. d->uptimePercentage;",
                 node, ScriptUser::NONE, site),
             std::to_wstring(GONE_ID) + L" true 500 50.0");
   // TearDown clears other tables than these two, so the test removes its own rows; otherwise they
   // would remain for later tests.
   ExecuteSQL(L"DELETE FROM downtime_log WHERE object_id=987654");
   ExecuteSQL((L"DELETE FROM container_members WHERE container_id=" + siteId).c_str());
}
