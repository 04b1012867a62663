// Relations over the store: a parent is found at any depth, and the nodes using a node as proxy or
// source are listed once each with every use.
#include "lookup-tree.h"

#include <ovcore-objects-relations.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace
{
TEST(BindingRelations, AParentIsFoundAtAnyDepthOfAStoredObject)
{
   auto top = Insert(std::make_shared<Container>(L"top"));
   auto middle = Insert(std::make_shared<Container>(L"middle"));
   auto bottom = Insert(std::make_shared<Container>(L"bottom"));
   NetObj::linkObjects(top, middle);
   NetObj::linkObjects(middle, bottom);
   // Linked below top but never inserted. The question is asked by id, so an object the store does
   // not know has no parents as far as the lookup can tell, and the check further down expects
   // false in spite of the link.
   auto unstored = std::make_shared<Container>(L"unstored");
   NetObj::linkObjects(top, unstored);

   EXPECT_TRUE(IsParentObject(top->getId(), bottom->getId()));
   EXPECT_TRUE(IsParentObject(middle->getId(), bottom->getId()));
   EXPECT_FALSE(IsParentObject(bottom->getId(), top->getId()));
   // An object is not its own parent. The walk starts with the parents, not with the object
   // itself.
   EXPECT_FALSE(IsParentObject(bottom->getId(), bottom->getId()));
   EXPECT_FALSE(IsParentObject(top->getId(), unstored->getId()));
   top->destroy();
   ResetObjectStore();
}

// Five nodes, of which two use the proxy. Neither "direct", which has no proxy, nor "elsewhere",
// which uses a different one, may be listed.
TEST(BindingRelations, NodesThatUseANodeAsProxyAreListedOnceWithEveryUse)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.0.0.1"), 0));
   auto agentAndIcmp = Insert(std::make_shared<Node>(L"agent and icmp", Address(L"10.0.0.2"), 0));
   auto snmp = Insert(std::make_shared<Node>(L"snmp", Address(L"10.0.0.3"), 0));
   auto direct = Insert(std::make_shared<Node>(L"direct", Address(L"10.0.0.4"), 0));
   auto elsewhere = Insert(std::make_shared<Node>(L"elsewhere", Address(L"10.0.0.5"), 0));
   agentAndIcmp->setProxy(ProxyKind::AGENT, proxy->getId());
   agentAndIcmp->setProxy(ProxyKind::ICMP, proxy->getId());
   snmp->setProxy(ProxyKind::SNMP, proxy->getId());
   // A proxy use that points at another node, so the lookup has to compare the proxy's id and not
   // just see that one is set.
   elsewhere->setProxy(ProxyKind::AGENT, direct->getId());

   // The caller owns the returned array, and the unique_ptr frees it when the test ends.
   std::unique_ptr<StructArray<DependentNode>> dependents(GetNodeDependencies(proxy->getId()));
   std::vector<std::pair<uint32_t, uint32_t>> found;
   for (const DependentNode &dependent : *dependents)
      found.emplace_back(dependent.nodeId, dependent.dependencyType);
   // The node with two uses gives one entry whose type joins agent and ICMP into 5, and the SNMP
   // user gives 2. The comparison also fixes the order, which here is the order of insertion.
   EXPECT_EQ(found, (std::vector<std::pair<uint32_t, uint32_t>>{{agentAndIcmp->getId(), 5}, {snmp->getId(), 2}}));
   ResetObjectStore();
}
} // namespace
