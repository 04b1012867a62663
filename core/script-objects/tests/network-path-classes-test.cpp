// The node methods that trace paths and the "NetworkPath", "NetworkPathElement" and
// "NetworkPathCheckResult" classes they and the node hand out, on the NetObj tree: the node "switch"
// reaches "spare-node" on the network of its port "ge-1".
#include "netobj-script-fixture.h"

#include <ovcore-objects-access-rights.h>

#include <string>

namespace
{
struct PathCase
{
   const char *what;
   ScriptUser user;
   const char *other; // "$other"
   const wchar_t *source;
   const wchar_t *expected;
};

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
   for (const PathCase &c : s_pathCases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, node, c.user, Named(c.other)); }, c.expected, nullptr);

   // The viewer may read the node but not the destination.
   for (const wchar_t *method : {L"traceRoute", L"traceL2Path"})
   {
      std::wstring source = std::wstring(L"return $object->") + method + L"($other);";
      spareNode->setUserAccess(s_viewer, 0);
      CheckCase(
          "trace refused", ScriptUser::VIEWER, [&] { return Run(source.c_str(), node, ScriptUser::VIEWER, spareNode); }, L"null", nullptr);
   }
}

TEST_F(NetObjScriptTest, PathHopsAnswerTheirFieldsAndPrintThemselves)
{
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
      std::wstring source = std::wstring(L"p = $object->traceRoute($other); h = p->hops[0]; d = p->hops[1]; return ") + expression + L";";
      EXPECT_EQ(Run(source.c_str(), node, ScriptUser::NONE, spareNode), expected) << std::string(source.begin(), source.end());
   }
}

TEST_F(NetObjScriptTest, APathCheckResultWithoutARootCauseHasNoObjects)
{
   EXPECT_EQ(Run(L"r = $object->networkPathCheckResult; return r->reason .. ' ' .. r->description .. ' ' .. r->rootCauseNodeId .. ' ' .. "
                 L"(r->rootCauseNode == null) .. ' ' .. (r->rootCauseInterface == null) .. ' ' .. r->rootCauseFound;",
                 node),
             L"0 Unknown reason 0 true true false");
}
