// Lookups by identifier, GUID, name and predicate on the tree, with zoning
// on and off (the class indexes do not depend on it, the tree does).
#include "lookup-tree.h"

#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <gtest/gtest.h>

namespace
{
class LookupIdentityTest : public testing::TestWithParam<bool>
{
 protected:
   // Built anew for each test, so deleting or adding objects in one test does not shift the counts
   // and first matches of another.
   ObjectTree tree{GetParam()};
};
} // namespace

TEST_P(LookupIdentityTest, ByIdSearchesTheIndexOfTheClassAndChecksTheClass)
{
   const std::shared_ptr<Node> &node = tree.nodes[123];
   const std::shared_ptr<Subnet> &subnet = tree.subnets[5];
   const std::shared_ptr<Cluster> &cluster = tree.clusters[2];
   struct Case
   {
      uint32_t id;
      int objectClass;
      // A null pointer means that the lookup must find nothing, either because the identifier is
      // unknown or because the object is of another class.
      NetObj *expected;
   } cases[] = {
       {node->getId(), -1, node.get()},
       {node->getId(), OBJECT_NODE, node.get()},
       {node->getId(), OBJECT_SUBNET, nullptr},
       {subnet->getId(), OBJECT_SUBNET, subnet.get()},
       {subnet->getId(), OBJECT_NODE, nullptr},
       {cluster->getId(), OBJECT_CLUSTER, cluster.get()},
       {tree.templates[3]->getId(), OBJECT_TEMPLATE, tree.templates[3].get()},
       {tree.interfaces[7]->getId(), OBJECT_INTERFACE, tree.interfaces[7].get()},
       {tree.mobileDevices[1]->getId(), OBJECT_MOBILEDEVICE, tree.mobileDevices[1].get()},
       {tree.accessPoints[1]->getId(), OBJECT_ACCESSPOINT, tree.accessPoints[1].get()},
       // Zones are indexed by UIN: UIN 7 finds the zone, its identifier does not.
       {7, OBJECT_ZONE, tree.zones[1].get()},
       {tree.zones[1]->getId(), OBJECT_ZONE, nullptr},
       {tree.zones[1]->getId(), -1, tree.zones[1].get()},
       // Codes outside the classes search every object and match none.
       {node->getId(), 46, nullptr},
       {node->getId(), -2, nullptr},
       {0xFFFFFFF0, -1, nullptr},
   };
   for (const Case &c : cases)
      EXPECT_EQ(FindObjectById(c.id, c.objectClass).get(), c.expected) << c.id << " class " << c.objectClass;

   // This overload takes a list of accepted classes; it is enough that the object has one of them,
   // and their order does not matter here.
   EXPECT_EQ(FindObjectById(node->getId(), {OBJECT_SUBNET, OBJECT_NODE}).get(), node.get());
   EXPECT_EQ(FindObjectById(node->getId(), {OBJECT_SUBNET, OBJECT_CLUSTER}), nullptr);
   EXPECT_EQ(FindObjectByGUID(node->getGuid(), -1).get(), node.get());
   EXPECT_EQ(FindObjectByGUID(node->getGuid(), OBJECT_NODE).get(), node.get());
   EXPECT_EQ(FindObjectByGUID(node->getGuid(), OBJECT_INTERFACE), nullptr);
   EXPECT_EQ(FindObjectByGUID(uuid::generate(), -1), nullptr);
   EXPECT_STREQ(GetObjectName(subnet->getId(), L"none"), subnet->getName());
   // An identifier without an object gives back the caller's default text.
   EXPECT_STREQ(GetObjectName(0xFFFFFFF0, L"none"), L"none");
}

TEST_P(LookupIdentityTest, EveryObjectHasItsOwnIdentifierAndGuid)
{
   // Both indexes hold one entry per key, so sizes equal to the number of objects mean that no two
   // share an identifier or a GUID.
   EXPECT_EQ(g_idxObjectById.size(), tree.objectCount());
   EXPECT_EQ(static_cast<size_t>(g_idxObjectByGUID.size()), tree.objectCount());
   EXPECT_EQ(g_idxNodeById.size(), tree.nodes.size());
   EXPECT_EQ(g_idxSubnetById.size(), tree.subnets.size());
   EXPECT_EQ(g_idxZoneByUIN.size(), tree.zones.size());
   EXPECT_EQ(g_idxClusterById.size(), tree.clusters.size());
   EXPECT_EQ(g_idxAccessPointById.size(), tree.accessPoints.size());
   EXPECT_EQ(g_idxMobileDeviceById.size(), tree.mobileDevices.size());
   EXPECT_FALSE(tree.nodes[0]->getGuid().isNull());
   EXPECT_NE(tree.nodes[0]->getGuid(), tree.nodes[1]->getGuid());
}

TEST_P(LookupIdentityTest, PredicateSearchKeepsToTheClass)
{
   // Templates live only in the index of every object; a predicate that
   // also accepts nodes (earlier by identifier) still finds the template.
   auto endsInSeven = [](NetObj *object) { return std::wstring(object->getName()).back() == L'7'; };
   // node-7 also ends in 7 and comes earlier by identifier. A search that took the first match and
   // checked its class afterwards would return nothing here.
   EXPECT_EQ(FindObject(endsInSeven, OBJECT_TEMPLATE).get(), tree.templates[7].get());
   EXPECT_EQ(FindObject(endsInSeven, OBJECT_NODE).get(), tree.nodes[7].get());
   EXPECT_EQ(FindObject(endsInSeven, -1).get(), tree.nodes[7].get());
   // The overload with a context pointer; a predicate that accepts nothing visits the objects and
   // ends with null.
   EXPECT_EQ(FindObject([](NetObj *, void *) { return false; }, nullptr, -1), nullptr);
}

TEST_P(LookupIdentityTest, ByNameIgnoresCaseAndSkipsDeletedObjects)
{
   EXPECT_EQ(FindObjectByName(L"NODE-42", -1).get(), tree.nodes[42].get());
   EXPECT_EQ(FindObjectByName(L"node-42", OBJECT_NODE).get(), tree.nodes[42].get());
   EXPECT_EQ(FindObjectByName(L"node-42", OBJECT_INTERFACE), nullptr);
   EXPECT_EQ(FindObjectByName(L"Template-4", -1).get(), tree.templates[4].get());
   EXPECT_EQ(FindTemplateByName(L"TEMPLATE-4").get(), tree.templates[4].get());
   EXPECT_EQ(FindTemplateByName(L"node-4"), nullptr);
   EXPECT_EQ(FindDataCollectionTargetByName(L"node-4").get(), tree.nodes[4].get());
   EXPECT_EQ(FindDataCollectionTargetByName(L"container-4"), nullptr);

   // A deleted object keeps its identifier entry but is found by name no more.
   tree.containers[9]->deleteObject();
   EXPECT_EQ(FindObjectByName(L"container-9", -1), nullptr);
   EXPECT_EQ(FindObjectById(tree.containers[9]->getId(), -1).get(), tree.containers[9].get());
   // The name can be used again: the deleted container still carries it, but the search has to
   // pass it over and reach the new one.
   auto copy = Insert(std::make_shared<Container>(L"container-9"));
   EXPECT_EQ(FindObjectByName(L"CONTAINER-9", -1).get(), copy.get());
}

TEST_P(LookupIdentityTest, FuzzyNameTakesTheFirstExactOrTheMostSimilarAboveFourFifths)
{
   EXPECT_EQ(FindObjectByFuzzyName(L"template-13", -1).get(), tree.templates[13].get());
   // Two exact matches: the first by identifier wins.
   auto later = Insert(std::make_shared<Container>(L"Template-13"));
   EXPECT_EQ(FindObjectByFuzzyName(L"TEMPLATE-13", -1).get(), tree.templates[13].get());
   // With a class given, the earlier template is no candidate, so the second exact match is found.
   EXPECT_EQ(FindObjectByFuzzyName(L"template-13", OBJECT_CONTAINER).get(), later.get());
   // One character off in eleven is above the threshold; half is not.
   EXPECT_EQ(FindObjectByFuzzyName(L"templatx-13", OBJECT_TEMPLATE).get(), tree.templates[13].get());
   // Five of the eleven characters differ, which leaves 6/11 or about 0.55 in common. The name
   // above keeps 10/11, about 0.91, and so passes the limit of 0.8.
   EXPECT_EQ(FindObjectByFuzzyName(L"tempxxxxx13", OBJECT_TEMPLATE), nullptr);
   EXPECT_EQ(FindObjectByFuzzyName(L"zzzzzzzzzzzzz", -1), nullptr);
}

TEST_P(LookupIdentityTest, RegexMatchesAnywhereIgnoringCaseAndFailsOnBadExpressions)
{
   // The pattern is in capitals and the names are not, so a match shows that case is ignored. The
   // anchors and the one digit after "-1" keep out names such as template-1.
   std::unique_ptr<SharedObjectArray<NetObj>> anchored = FindObjectsByRegex(L"^(TEMPLATE|ap)-1\\d$", -1);
   ASSERT_NE(anchored, nullptr);
   EXPECT_EQ(anchored->size(), 20); // template-10..19 and ap-10..19
   // Unanchored at the front, the pattern fits template-10 to template-19 as well; the class
   // narrows the result to node-10 to node-19.
   std::unique_ptr<SharedObjectArray<NetObj>> nodesOnly = FindObjectsByRegex(L"e-1\\d$", OBJECT_NODE);
   ASSERT_NE(nodesOnly, nullptr);
   EXPECT_EQ(nodesOnly->size(), 10);
   for (int i = 0; i < nodesOnly->size(); i++)
      EXPECT_EQ(nodesOnly->get(i)->getObjectClass(), OBJECT_NODE);
   // No match gives an empty array, while an expression that does not compile gives a null
   // pointer, so callers can tell the two apart and must check for null before using the result.
   std::unique_ptr<SharedObjectArray<NetObj>> none = FindObjectsByRegex(L"^no such name$", -1);
   ASSERT_NE(none, nullptr);
   EXPECT_EQ(none->size(), 0);
   EXPECT_EQ(FindObjectsByRegex(L"(unclosed", -1), nullptr);
   EXPECT_EQ(FindObjectsByRegex(L"[z-a]", -1), nullptr);
}

// Runs the tests of the fixture twice, with false and with true, and ZoningName supplies the
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(Zoning, LookupIdentityTest, testing::Bool(), ZoningName);
