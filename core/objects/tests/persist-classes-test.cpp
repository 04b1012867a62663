// Every class of the store saved with its own data and links, then loaded
// into default-constructed objects, inserted and post-loaded as the tree
// load does: the same fields and the same parents and children. Runs on
// SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"

#include <ovcore-business-asset.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <algorithm>
#include <sstream>

namespace
{
// Identifiers of a list in ascending order.
std::wstring SortedIds(const StringBuffer &list)
{
   // Extraction stops at the end of the text or at the first thing that is not a number, so an
   // empty list gives an empty string. Each id is followed by a space: "12 5" becomes "5 12 ", and
   // expectations elsewhere have to include that last space.
   std::wistringstream in(list.cstr());
   std::vector<uint32_t> ids;
   uint32_t id;
   while (in >> id)
      ids.push_back(id);
   // The order in which links were made may differ from the order in which a load restores them,
   // so only the set of ids is compared. Duplicates are kept and would show as a mismatch.
   std::sort(ids.begin(), ids.end());
   std::wstring text;
   for (uint32_t each : ids)
      text += std::to_wstring(each) + L" ";
   return text;
}

// Keeps the order of the list and adds the mask length to each address, so an address that comes
// back with another mask, or in another place, makes the texts differ.
std::wstring Addresses(const InetAddressList &list)
{
   std::wstring text;
   for (int i = 0; i < list.size(); i++)
      text += std::wstring(list.get(i).toString().cstr()) + L"/" + std::to_wstring(list.get(i).getMaskBits()) + L" ";
   return text;
}

// What the class keeps of its own, through its public readers.
std::wstring ClassFields(NetObj &object)
{
   // The text is a fingerprint for comparison: it is built once from the original and once from
   // the loaded object, and the two strings must be equal. A new persistent field of a class is
   // covered only once it is added to the case of that class.
   std::wostringstream text;
   text << object.getObjectClass() << L" " << object.getName() << L" zone " << object.getZoneUIN() << L": ";
   switch (object.getObjectClass())
   {
      case OBJECT_ZONE:
      {
         // The cast relies on the class code alone, so getObjectClass() has to match the real type
         // of the object.
         auto &zone = static_cast<Zone &>(object);
         text << zone.getUIN();
         IntegerArray<uint32_t> proxies = zone.getAllProxyNodes();
         for (int i = 0; i < proxies.size(); i++)
            text << L" proxy " << proxies.get(i);
         break;
      }
      case OBJECT_SUBNET:
         text << static_cast<Subnet &>(object).getIpAddress().toString().cstr() << L"/" << static_cast<Subnet &>(object).getIpAddress().getMaskBits();
         break;
      case OBJECT_NODE:
      {
         auto &node = static_cast<Node &>(object);
         // The buffer holds a bridge id only if getBridgeId() returns true. Otherwise a dash is
         // printed and the uninitialised bytes are never read.
         uint8_t bridge[6];
         text << node.getPrimaryIpAddress().toString().cstr() << L" " << node.getPrimaryHostName().cstr() << L" " << node.getSysName().cstr()
              << L" " << node.getLLDPNodeId().cstr() << L" " << (node.getBridgeId(bridge) ? HexBytes(bridge, 6) : L"-") << L" "
              << node.getCapabilities() << L" " << node.getAgentId().toString().cstr() << L" "
              << HexBytes(node.getHardwareId().value(), node.getHardwareId().length()) << L" " << node.getCertificateMappingMethod() << L" "
              << node.getCertificateMappingData().cstr() << L" " << node.isExternalGateway();
         break;
      }
      case OBJECT_INTERFACE:
      {
         auto &iface = static_cast<Interface &>(object);
         text << iface.getParentNodeId() << L" " << iface.getMacAddress().toString().cstr() << L" " << iface.getDescription().cstr() << L" "
              << Addresses(iface.getIpAddressList());
         break;
      }
      case OBJECT_CLUSTER:
      {
         auto &cluster = static_cast<Cluster &>(object);
         // The stream prints each answer as 1 or 0. Of each pair the first address is one that the
         // round-trip test configures and the second one that it does not, so both a lost entry
         // and one that matches too much change the digits.
         text << cluster.isVirtualAddr(Address(L"10.9.0.100")) << cluster.isVirtualAddr(Address(L"10.9.0.101"))
              << cluster.isSyncAddr(Address(L"192.168.77.5")) << cluster.isSyncAddr(Address(L"192.168.78.5"));
         break;
      }
      case OBJECT_ACCESSPOINT:
         text << static_cast<AccessPoint &>(object).getMacAddress().toString().cstr();
         break;
      case OBJECT_MOBILEDEVICE:
         text << static_cast<MobileDevice &>(object).getDeviceId().cstr();
         break;
      case OBJECT_ASSET:
         text << static_cast<Asset &>(object).getLinkedObjectId() << L" " << static_cast<Asset &>(object).getLinkedComponentId().cstr();
         break;
      // A class without a case here, such as the container, is compared by class, name, zone and
      // links alone.
      default:
         break;
   }
   // Links are read for every class, after the switch, so a parent or child lost on either side of
   // a link shows in the text of the object that lost it.
   text << L" parents " << SortedIds(object.dbgGetParentList()) << L"children " << SortedIds(object.dbgGetChildList());
   return text.str();
}

// Makes an empty object of the wanted class, whose contents can then come only from the database.
// A class missing from the switch becomes a Container, so a class added to the tests needs its own
// case here as well as in ClassFields().
std::shared_ptr<NetObj> CreateOfClass(int objectClass)
{
   switch (objectClass)
   {
      case OBJECT_ZONE:
         return std::make_shared<Zone>();
      case OBJECT_SUBNET:
         return std::make_shared<Subnet>();
      case OBJECT_NODE:
         return std::make_shared<Node>();
      case OBJECT_INTERFACE:
         return std::make_shared<Interface>();
      case OBJECT_CLUSTER:
         return std::make_shared<Cluster>();
      case OBJECT_ACCESSPOINT:
         return std::make_shared<AccessPoint>();
      case OBJECT_MOBILEDEVICE:
         return std::make_shared<MobileDevice>();
      case OBJECT_ASSET:
         return std::make_shared<Asset>();
      default:
         return std::make_shared<Container>();
   }
}

// Each test starts from an object store without the objects of the test before it. The rows in the
// database are not touched by TearDown(), only the store.
class PersistClasses : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   // Nodes first and interfaces after them, as the tree load goes.
   static int LoadOrder(int objectClass) { return (objectClass == OBJECT_NODE) ? 0 : (objectClass == OBJECT_INTERFACE) ? 2 : 1; }

   // Drops the originals from the store and loads every object as the tree
   // load does; the loaded objects in the order of the originals.
   static std::vector<std::shared_ptr<NetObj>> Reload(const std::vector<std::shared_ptr<NetObj>> &originals)
   {
      // The reset comes first so that the lookups below can find only loaded objects. The
      // originals stay alive through the caller's vector, which is why their ids and classes can
      // still be read.
      ResetObjectStore();
      std::vector<std::shared_ptr<NetObj>> sorted = originals;
      // Sorts a copy, because the result has to follow the order of the originals. The sort is
      // stable, so objects of equal rank keep their order: zone, subnet, node, interface, cluster
      // becomes node, zone, subnet, cluster, interface.
      std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b)
                       { return LoadOrder(a->getObjectClass()) < LoadOrder(b->getObjectClass()); });
      PooledConnection hdb;
      // One cache serves every load, so statements prepared for one object can be used again for
      // the next. It is declared after the connection and is therefore destroyed before it, which
      // frees the statements while the connection still exists.
      StatementCache cache;
      for (const std::shared_ptr<NetObj> &original : sorted)
      {
         std::shared_ptr<NetObj> object = CreateOfClass(original->getObjectClass());
         // The id is the only thing handed over from the original. This is an EXPECT because the
         // fatal ASSERT macros cannot be used in a function that returns a value.
         EXPECT_TRUE(object->loadFromDatabase(hdb, original->getId(), cache.slots)) << original->getId();
         NetObjInsert(object, false, false);
      }
      std::vector<std::shared_ptr<NetObj>> loaded;
      for (const std::shared_ptr<NetObj> &original : originals)
         loaded.push_back(FindObjectById(original->getId()));
      // Runs as a second pass, once every object is in the store: an object may refer to one that
      // was loaded after it, as the node, loaded first, is a child of the subnet, cluster and
      // container loaded later.
      for (const std::shared_ptr<NetObj> &object : loaded)
         object->postLoad();
      return loaded;
   }
};
} // namespace

// Fills one object of each class, links them, saves them and takes their texts, then compares
// these with the texts of the reloaded objects. Zone number 7 is shared by the zone, subnet, node,
// interface and cluster, so a zone number lost by one of them shows in its text.
TEST_F(PersistClasses, EveryClassRoundTripsWithItsDataAndLinks)
{
   auto zone = Insert(std::make_shared<Zone>(7, L"branch"));
   auto subnet = Insert(std::make_shared<Subnet>(L"lan", InetAddress::parse(L"10.9.0.0/24"), 7));
   auto node = Insert(std::make_shared<Node>(L"router", Address(L"10.9.0.1"), 7));
   node->setPrimaryHostName(L"router.example.org");
   node->setSysName(L"rtr-1");
   // The single quotes would end an SQL string literal early if the value were put into a
   // statement unescaped.
   node->setLLDPNodeId(L"chassis 'A'");
   const uint8_t bridge[6] = {0x00, 0x1B, 0x44, 0x11, 0x3A, 0xB7};
   node->setBridgeId(bridge);
   // Bit 63 is set, so the value, 9223372036854775813, is larger than a signed 64-bit integer can
   // hold. A conversion that clips or changes it is seen in the text.
   node->setCapabilities(0x8000000000000005ull);
   node->setAgentId(uuid::generate());
   // The bytes are chosen to suffer if treated as text: zeros at the start, in the middle and at
   // the end, 0x27 and 0x5C, which are the quote and the backslash, and 0xFF, which is never valid
   // in UTF-8.
   const uint8_t hardwareId[HARDWARE_ID_LENGTH] = {0x00, 0xFF, 0x27, 0x00, 0x5C, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                   0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x00};
   node->setHardwareId(NodeHardwareId(hardwareId, HARDWARE_ID_LENGTH));
   node->setCertificateMapping(2, L"CN=router");
   node->setExternalGateway(true);
   auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 7));
   // One IPv4 and one IPv6 address with different masks, so that both families and both mask
   // lengths pass through the address table.
   iface->addIpAddress(Address(L"10.9.0.1", 24));
   iface->addIpAddress(Address(L"fe80::1", 64));
   iface->setMacAddress(MacAddress::parse(L"00:1B:44:11:3A:B8"), false);
   iface->setDescription(L"uplink");
   auto cluster = Insert(std::make_shared<Cluster>(L"pair", 7));
   cluster->addResource({1, L"vip", Address(L"10.9.0.100"), 0});
   cluster->addSyncNetwork(InetAddress::parse(L"192.168.77.0/24"));
   zone->addProxy(*node);
   auto container = Insert(std::make_shared<Container>(L"site"));
   auto accessPoint = Insert(std::make_shared<AccessPoint>(L"ap", 0, MacAddress::parse(L"00:1B:44:11:3A:C0")));
   auto device = Insert(std::make_shared<MobileDevice>(L"phone", L"IMEI-35-209900-176148-1"));
   auto asset = Insert(std::make_shared<Asset>(L"rack unit"));
   // This reference is kept by the asset itself and is not a parent or child link, so it is read
   // back through getLinkedObjectId() and not through the link lists.
   asset->setLinkedObject(node->getId(), L"SN-42");
   // The node ends up with three parents, the subnet, the cluster and the container, and the
   // interface as its child. The container has three children of different classes.
   ASSERT_TRUE(NetObj::linkObjects(subnet, node));
   ASSERT_TRUE(NetObj::linkObjects(node, iface));
   ASSERT_TRUE(NetObj::linkObjects(cluster, node));
   ASSERT_TRUE(NetObj::linkObjects(container, node));
   ASSERT_TRUE(NetObj::linkObjects(container, accessPoint));
   ASSERT_TRUE(NetObj::linkObjects(container, device));

   // The position in this vector pairs the texts: expected[i], originals[i] and loaded[i] all mean
   // the same object.
   std::vector<std::shared_ptr<NetObj>> originals = {zone, subnet, node, iface, cluster, container, accessPoint, device, asset};
   std::vector<std::wstring> expected;
   for (const std::shared_ptr<NetObj> &object : originals)
   {
      // Marks every part as changed, so the save does not depend on which bits the setters above
      // have set.
      object->setModified(CHANGE_ALL, false);
      ASSERT_TRUE(SaveInTransaction(*object)) << object->getName();
      // Taken before Reload() empties the store, so nothing that the reset does to the originals
      // or their links can reach the expected text.
      expected.push_back(ClassFields(*object));
   }

   std::vector<std::shared_ptr<NetObj>> loaded = Reload(originals);
   for (size_t i = 0; i < originals.size(); i++)
   {
      ASSERT_NE(loaded[i], nullptr) << originals[i]->getName();
      EXPECT_EQ(expected[i], ClassFields(*loaded[i]));
   }
}

// Asks the database itself for the column's type and length, since a value stored as hexadecimal
// text could also survive a round trip.
TEST_F(PersistClasses, BytesAreStoredAsBinary)
{
   auto node = Insert(std::make_shared<Node>(L"binary", Address(L"10.1.0.1"), 0));
   // Only four bytes are given and the language fills the others with zeros. The full length of 20
   // must still be stored, so a value cut at a zero byte, or at its trailing zeros, fails.
   const uint8_t hardwareId[HARDWARE_ID_LENGTH] = {0x00, 0x01, 0x00, 0xFE};
   node->setHardwareId(NodeHardwareId(hardwareId, HARDWARE_ID_LENGTH));
   ASSERT_TRUE(SaveInTransaction(*node));
   // The two databases name the type differently and need different functions: PostgreSQL has
   // pg_typeof, cast to text before joining, and octet_length, while length() in SQLite counts
   // bytes for a blob.
   std::wstring query = (CurrentBackend() == Backend::PostgreSQL)
                           ? L"SELECT pg_typeof(hardware_id)::text || ' ' || octet_length(hardware_id) FROM nodes WHERE id="
                           : L"SELECT typeof(hardware_id) || ' ' || length(hardware_id) FROM nodes WHERE id=";
   query += std::to_wstring(node->getId());
   EXPECT_EQ(QueryValue(query.c_str()), (CurrentBackend() == Backend::PostgreSQL) ? L"bytea 20" : L"blob 20");
}

TEST_F(PersistClasses, DeletionRemovesTheRowsOfTheClass)
{
   auto zone = Insert(std::make_shared<Zone>(9, L"gone"));
   auto subnet = Insert(std::make_shared<Subnet>(L"gone", InetAddress::parse(L"10.8.0.0/24"), 9));
   auto node = Insert(std::make_shared<Node>(L"gone", Address(L"10.8.0.1"), 9));
   auto iface = Insert(std::make_shared<Interface>(L"gone", node->getId(), 9));
   iface->addIpAddress(Address(L"10.8.0.1"));
   auto cluster = Insert(std::make_shared<Cluster>(L"gone", 9));
   cluster->addResource({1, L"vip", Address(L"10.8.0.100"), 0});
   cluster->addSyncNetwork(InetAddress::parse(L"192.168.8.0/24"));
   auto container = Insert(std::make_shared<Container>(L"gone"));
   zone->addProxy(*node);
   ASSERT_TRUE(NetObj::linkObjects(subnet, node));
   ASSERT_TRUE(NetObj::linkObjects(cluster, node));
   ASSERT_TRUE(NetObj::linkObjects(container, node));
   std::vector<std::shared_ptr<NetObj>> objects = {zone, subnet, node, iface, cluster, container};
   // All objects are saved before the first is deleted, so each deletion runs with the rows of the
   // linked objects in place.
   for (const std::shared_ptr<NetObj> &object : objects)
      ASSERT_TRUE(SaveInTransaction(*object));
   for (const std::shared_ptr<NetObj> &object : objects)
      ASSERT_TRUE(DeleteInTransaction(*object));

   // One check: no row of the table may have this id in this column. The column is named each time
   // because main tables use "id" while side tables name their owner, as iface_id or cluster_id.
   struct Rows
   {
      const wchar_t *table;
      const wchar_t *column;
      uint32_t id;
   };
   for (const Rows &rows : {Rows{L"zones", L"id", zone->getId()}, Rows{L"zone_proxies", L"object_id", zone->getId()},
                            Rows{L"subnets", L"id", subnet->getId()}, Rows{L"nsmap", L"subnet_id", subnet->getId()},
                            Rows{L"nodes", L"id", node->getId()}, Rows{L"interfaces", L"id", iface->getId()},
                            Rows{L"interface_address_list", L"iface_id", iface->getId()}, Rows{L"clusters", L"id", cluster->getId()},
                            Rows{L"cluster_members", L"cluster_id", cluster->getId()},
                            Rows{L"cluster_resources", L"cluster_id", cluster->getId()},
                            Rows{L"cluster_sync_subnets", L"cluster_id", cluster->getId()},
                            Rows{L"object_containers", L"id", container->getId()},
                            Rows{L"container_members", L"container_id", container->getId()}})
      EXPECT_EQ(CountRows(rows.table, rows.column, rows.id), 0) << Narrow(rows.table);
}

// Puts a dangling reference into the stored members and expects the load to go on without it: the
// container loads, keeps its real child and reports the missing one by id.
TEST_F(PersistClasses, AStoredMemberThatNoLongerExistsIsLoggedAndLeftOut)
{
   auto container = Insert(std::make_shared<Container>(L"folder"));
   auto member = Insert(std::make_shared<Container>(L"member"));
   ASSERT_TRUE(NetObj::linkObjects(container, member));
   ASSERT_TRUE(SaveInTransaction(*container));
   // Written by hand after the container's save and with no later save of the container, because a
   // save that writes relations brings the rows back in line with the child list.
   ExecuteSQL((L"INSERT INTO container_members (container_id,object_id) VALUES (" + std::to_wstring(container->getId()) + L",999999)").c_str());
   ASSERT_TRUE(SaveInTransaction(*member));

   // Capturing starts before the reload, since the message is logged while the objects are loaded
   // or linked.
   LogCapture log;
   std::vector<std::shared_ptr<NetObj>> loaded = Reload({container, member});
   EXPECT_EQ(SortedIds(loaded[0]->dbgGetChildList()), std::to_wstring(member->getId()) + L" ");
   EXPECT_TRUE(log.contains(L"Inconsistent database: container object folder [" + std::to_wstring(container->getId()) +
                            L"] has reference to non-existing child object [999999]"))
       << log.dump();
}

// The parent writes only what changed, yet ends with rows of exactly its
// children: a child gone, one new and a row no child has.
TEST_F(PersistClasses, AParentsMemberRowsFollowItsChildListWhateverTheTableHeld)
{
   // After the first save and the manual insert the table holds gone, kept and 999999, while the
   // child list then changes to kept and added. The second save has to remove two rows and add
   // one.
   auto container = Insert(std::make_shared<Container>(L"folder"));
   auto gone = Insert(std::make_shared<Container>(L"gone"));
   auto kept = Insert(std::make_shared<Container>(L"kept"));
   auto added = Insert(std::make_shared<Container>(L"added"));
   ASSERT_TRUE(NetObj::linkObjects(container, gone));
   ASSERT_TRUE(NetObj::linkObjects(container, kept));
   ASSERT_TRUE(SaveInTransaction(*container));
   std::wstring id = std::to_wstring(container->getId());
   ExecuteSQL((L"INSERT INTO container_members (container_id,object_id) VALUES (" + id + L",999999)").c_str());

   NetObj::unlinkObjects(container, gone);
   ASSERT_TRUE(NetObj::linkObjects(container, added));
   // Only the relations are marked, so this save has to repair the member rows without the help of
   // a full rewrite.
   container->setModified(CHANGE_RELATIONS);
   ASSERT_TRUE(SaveInTransaction(*container));
   EXPECT_EQ(CountRows(L"container_members", L"container_id", container->getId()), 2);
   // The total of two, together with exactly one row for each of these two members, leaves no room
   // for the removed child, the stray id or a duplicate.
   for (const std::shared_ptr<Container> &member : {kept, added})
      EXPECT_EQ(QueryValue((L"SELECT COUNT(*) FROM container_members WHERE container_id=" + id +
                            L" AND object_id=" + std::to_wstring(member->getId()))
                               .c_str()),
                L"1")
          << Narrow(member->getName());
}

// No zone is saved in this test. Id 4 must load all the same, as zone number 0 with the name
// "Default", while id 5 fails for the same lack of rows.
TEST_F(PersistClasses, TheDefaultZoneLoadsWithoutStoredRowsAndOtherZonesDoNot)
{
   PooledConnection hdb;
   StatementCache cache;
   auto defaultZone = std::make_shared<Zone>();
   EXPECT_TRUE(defaultZone->loadFromDatabase(hdb, 4, cache.slots));
   EXPECT_EQ(defaultZone->getUIN(), 0);
   EXPECT_STREQ(defaultZone->getName(), L"Default");
   // The defaults exist only in memory at this point, and the change mark is what lets a later
   // save write them.
   EXPECT_EQ(defaultZone->getModified(), CHANGE_PROPERTIES);
   EXPECT_FALSE(std::make_shared<Zone>()->loadFromDatabase(hdb, 5, cache.slots));
}
