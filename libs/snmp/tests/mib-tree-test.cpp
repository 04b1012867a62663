// The MIB tree: children in insertion order found by id, few or many, set
// info replacing every field, full OIDs, and the deepest object found on an
// OID's path.
#include "ovsnmp-mib.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// iso(1).org(3).dod(6).internet(1).mgmt(2).mib-2(1).interfaces(2).ifTable(2).ifEntry(1).ifDescr(2)
std::unique_ptr<SNMP_MIBObject> InterfacesTree()
{
   auto root = std::make_unique<SNMP_MIBObject>();
   // Moves down one level per round, so each new object becomes the parent of the next and the
   // loop leaves node at ifEntry. The two arrays run in parallel and must keep equal lengths, as
   // only the first one bounds the loop.
   SNMP_MIBObject *node = root.get();
   static const uint32_t path[] = {1, 3, 6, 1, 2, 1, 2, 2, 1};
   static const wchar_t *names[] = {L"iso", L"org", L"dod", L"internet", L"mgmt", L"mib-2", L"interfaces", L"ifTable", L"ifEntry"};
   for (size_t i = 0; i < countof(path); i++)
   {
      auto *child = new SNMP_MIBObject(path[i], names[i]);
      node->addChild(child);
      node = child;
   }
   node->addChild(new SNMP_MIBObject(1, L"ifIndex"));
   node->addChild(new SNMP_MIBObject(2, L"ifDescr", MIB_TYPE_OCTETSTR, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, L"A textual string",
                                     L"DisplayString", L"255a", nullptr, nullptr));
   return root;
}
} // namespace

TEST(MibTree, ChildrenKeepInsertionOrderAndAreFoundById)
{
   // The identifiers are added in an order that is neither rising nor falling, so a list kept
   // sorted, or one that inserts at the front, would fail the order check.
   SNMP_MIBObject root;
   root.addChild(new SNMP_MIBObject(5, L"five"));
   root.addChild(new SNMP_MIBObject(2, L"two"));
   root.addChild(new SNMP_MIBObject(9, L"nine"));

   std::vector<uint32_t> order;
   for (SNMP_MIBObject *child = root.getFirstChild(); child != nullptr; child = child->getNext())
      order.push_back(child->getObjectId());
   EXPECT_EQ(order, (std::vector<uint32_t>{5, 2, 9}));
   ASSERT_NE(root.findChildByID(2), nullptr);
   EXPECT_STREQ(root.findChildByID(2)->getName(), L"two");
   EXPECT_EQ(root.findChildByID(2)->getParent(), &root);
   EXPECT_EQ(root.findChildByID(7), nullptr);
}

// Past a few children the node looks them up in an index: it must hold the
// children added before it was built, find the first of a repeated
// sub-identifier as the scan does, and leave the walking order alone.
TEST(MibTree, ManyChildrenAreFoundByIdInInsertionOrder)
{
   // With the repeated child added below, the nodes end up with 4, 17, 18 and 1001 children.
   for (uint32_t count : {3u, 16u, 17u, 1000u})
   {
      SCOPED_TRACE(count);
      SNMP_MIBObject root;
      std::vector<uint32_t> added;
      for (uint32_t i = 0; i < count; i++)
      {
         // Gives each identifier from 1 to count once, in mixed order, because 7 shares no factor
         // with these counts; 16 starts with 4, 11, 2. A count divisible by 7 would repeat some
         // identifiers and leave others out, and the lookups below would fail.
         added.push_back((i * 7 + 3) % count + 1);
         root.addChild(new SNMP_MIBObject(added.back(), L"first"));
      }
      // Has the identifier of the very first child under another name, so the name check below
      // tells whether a lookup returned the earlier of the two.
      root.addChild(new SNMP_MIBObject(added.front(), L"repeated"));
      added.push_back(added.front());

      std::vector<uint32_t> order;
      for (SNMP_MIBObject *child = root.getFirstChild(); child != nullptr; child = child->getNext())
         order.push_back(child->getObjectId());
      EXPECT_EQ(order, added);
      for (uint32_t id = 1; id <= count; id++)
      {
         SNMP_MIBObject *child = root.findChildByID(id);
         ASSERT_NE(child, nullptr) << id;
         EXPECT_EQ(child->getObjectId(), id);
         EXPECT_STREQ(child->getName(), L"first");
      }
      // Both identifiers lie just outside the range used and must not be found.
      EXPECT_EQ(root.findChildByID(0), nullptr);
      EXPECT_EQ(root.findChildByID(count + 1), nullptr);
   }
}

TEST(MibTree, SetInfoReplacesAllFieldsIncludingNulls)
{
   // All the text fields start out filled, so a null passed to setInfo must clear the old text;
   // treating null as "leave unchanged" would fail here. The name is not among setInfo's arguments
   // and is changed by setName.
   SNMP_MIBObject object(3, L"x", MIB_TYPE_INTEGER, MIB_STATUS_CURRENT, MIB_ACCESS_READWRITE, L"d", L"tc", L"d-2", L"idx", L"up(1)");
   object.setInfo(MIB_TYPE_COUNTER64, MIB_STATUS_DEPRECATED, MIB_ACCESS_NOTIFY, nullptr, L"TC2", nullptr, L"a, b", nullptr);
   EXPECT_EQ(object.getType(), MIB_TYPE_COUNTER64);
   EXPECT_EQ(object.getStatus(), MIB_STATUS_DEPRECATED);
   EXPECT_EQ(object.getAccess(), MIB_ACCESS_NOTIFY);
   EXPECT_EQ(object.getDescription(), nullptr);
   EXPECT_STREQ(object.getTextualConvention(), L"TC2");
   EXPECT_EQ(object.getDisplayHint(), nullptr);
   EXPECT_STREQ(object.getIndex(), L"a, b");
   EXPECT_EQ(object.getNamedValues(), nullptr);
   object.setName(L"renamed");
   EXPECT_STREQ(object.getName(), L"renamed");
}

TEST(MibTree, FullOidRunsFromFirstLevelToTheNode)
{
   auto root = InterfacesTree();
   static const uint32_t ifDescr[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
   SNMP_MIBObject *object = SnmpFindMIBObjectByOID(root.get(), ifDescr, countof(ifDescr));
   ASSERT_NE(object, nullptr);
   // The root stands for no sub-identifier, so its own text is empty and the text of a node starts
   // without a dot, unlike SNMP_ObjectId::toString.
   EXPECT_STREQ(object->getFullOIDAsText().cstr(), L"1.3.6.1.2.1.2.2.1.2");
   EXPECT_STREQ(root->getFullOIDAsText().cstr(), L"");

   uint32_t shortBuffer[3];
   // The return value is the full length, 10, even though only three elements fit. A caller can
   // compare it with the buffer size to learn that the result was cut; the elements that are
   // written come from the start of the OID.
   EXPECT_EQ(object->getFullOID(shortBuffer, 3), 10u);
   EXPECT_EQ(shortBuffer[0], 1u);
   EXPECT_EQ(shortBuffer[2], 6u);
}

TEST(MibTree, FindByOidReturnsDeepestObjectOnThePath)
{
   auto root = InterfacesTree();
   struct Case
   {
      std::vector<uint32_t> oid;
      const wchar_t *expected; // null: not found
   } cases[] = {
      {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2}, L"ifDescr"},       // exact
      {{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 7}, L"ifDescr"},    // instance below a column
      {{1, 3, 6, 1, 2, 1, 2, 2, 1, 9, 1}, L"ifEntry"},    // unknown column: nearest ancestor
      {{1, 3, 6}, L"dod"},                                // prefix of a longer path
      {{2, 1}, nullptr},                                  // nothing at the first level
      {{}, nullptr},
   };
   for (const Case &c : cases)
   {
      // For the empty OID, data() may be null with a length of 0.
      SNMP_MIBObject *found = SnmpFindMIBObjectByOID(root.get(), c.oid.data(), c.oid.size());
      if (c.expected == nullptr)
      {
         EXPECT_EQ(found, nullptr) << c.oid.size();
      }
      else
      {
         ASSERT_NE(found, nullptr) << c.oid.size();
         EXPECT_STREQ(found->getName(), c.expected);
      }
   }
   // The overload taking an object identifier must follow the same rule: the trailing 3 has no
   // object of its own, so ifDescr is returned.
   SNMP_MIBObject *byObjectId = SnmpFindMIBObjectByOID(root.get(), SNMP_ObjectId{1, 3, 6, 1, 2, 1, 2, 2, 1, 2, 3});
   ASSERT_NE(byObjectId, nullptr);
   EXPECT_STREQ(byObjectId->getName(), L"ifDescr");
}
