// What NetObjInsert and NetObjDeleteFromIndexes put where, what they tell
// modules and what they log.
#include "log-capture.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-business-asset.h>
#include <ovcore-business-assets.h>
#include <ovcore-comm-cert-mapping.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>
#include <ovtext.h>

#include <gtest/gtest.h>

namespace
{
// An object of any class code, for the classes that have no class yet.
class ClassedObject : public NetObj
{
 public:
   explicit ClassedObject(int objectClass) : m_class(objectClass) { wcslcpy(name, L"classed", NAME_SIZE); }
   int getObjectClass() const override { return m_class; }

 private:
   int m_class;
};

class IndexInsertTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   // The indexes are globals, so objects left behind here would still be found by the next test.
   void TearDown() override { ResetObjectStore(); }
};

// What the test module saw, in order: "claim-insert 46", "created 46", ...
std::vector<std::wstring> s_moduleCalls;
// Both claim hooks return this at the time of the call, so a test can change the module's answer
// after the module was added.
bool s_moduleClaims = true;

void AddRecordingModule()
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   // Zeroing the slot leaves each hook that is not assigned below as a null pointer.
   memset(module, 0, sizeof(OVMODULE));
   // The hooks are plain function pointers, so the lambdas cannot capture anything and record into
   // the variables of this namespace instead.
   module->pfNetObjInsert = [](const std::shared_ptr<NetObj> &object)
   {
      s_moduleCalls.push_back(L"claim-insert " + std::to_wstring(object->getObjectClass()));
      return s_moduleClaims;
   };
   module->pfNetObjDelete = [](NetObj *object)
   {
      s_moduleCalls.push_back(L"claim-delete " + std::to_wstring(object->getObjectClass()));
      return s_moduleClaims;
   };
   module->pfPostObjectCreate = [](const std::shared_ptr<NetObj> &object)
   { s_moduleCalls.push_back(L"created " + std::to_wstring(object->getObjectClass())); };
   module->pfPostObjectLoad = [](const std::shared_ptr<NetObj> &object)
   { s_moduleCalls.push_back(L"inserted " + std::to_wstring(object->getObjectClass())); };
   // The record and the claim answer outlive a test, so they are brought back to a known state
   // each time the module is added.
   s_moduleCalls.clear();
   s_moduleClaims = true;
}
} // namespace

TEST_F(IndexInsertTest, EachClassGoesIntoItsOwnIndexAndLeavesItOnDelete)
{
   // Each row pairs a class code with the index that must hold it. The class code is streamed into
   // the checks because a failure inside the loop would not otherwise tell which row it belongs
   // to.
   struct Case
   {
      int objectClass;
      ObjectIndex *index; // null: only the index of every object
   } cases[] = {
       {OBJECT_GENERIC, nullptr},           {OBJECT_NETWORK, nullptr},           {OBJECT_CONTAINER, nullptr},
       {OBJECT_TEMPLATE, nullptr},          {OBJECT_NETWORKMAPROOT, nullptr},    {OBJECT_DASHBOARDGROUP, nullptr},
       {OBJECT_CONDITION, &g_idxConditionById},
       {OBJECT_CLUSTER, &g_idxClusterById}, {OBJECT_BUSINESSSERVICEPROTOTYPE, &g_idxBusinessServicesById},
       {OBJECT_BUSINESSSERVICE, &g_idxBusinessServicesById},                     {OBJECT_ASSET, &g_idxAssetById},
       {OBJECT_NETWORKMAP, &g_idxNetMapById},                                    {OBJECT_COLLECTOR, &g_idxCollectorById},
       {OBJECT_CIRCUIT, &g_idxCircuitById}, {OBJECT_MOBILEDEVICE, &g_idxMobileDeviceById},
       {OBJECT_RACK, &g_idxRackById},       {OBJECT_CHASSIS, &g_idxChassisById}, {OBJECT_SENSOR, &g_idxSensorById},
       {OBJECT_CLOUDDOMAIN, &g_idxCloudDomainById},                              {OBJECT_RESOURCE, &g_idxResourceById},
       {OBJECT_TRAFFICOBSERVER, &g_idxTrafficObserverById},                      {OBJECT_OBSERVATIONPOINT, &g_idxObservationPointById},
       {OBJECT_FACILITY, &g_idxFacilityById},                                    {OBJECT_POWERDOMAIN, &g_idxPowerDomainById},
       {OBJECT_COOLINGZONE, &g_idxCoolingZoneById},                              {OBJECT_ROOM, &g_idxRoomById},
   };
   for (const Case &c : cases)
   {
      auto object = Insert(std::make_shared<ClassedObject>(c.objectClass));
      EXPECT_EQ(g_idxObjectById.get(object->getId()), object) << c.objectClass;
      EXPECT_EQ(g_idxObjectByGUID.get(object->getGuid().getValue()), object) << c.objectClass;
      if (c.index != nullptr)
      {
         EXPECT_EQ(c.index->get(object->getId()), object) << c.objectClass;
      }
      // The table has no node class, so an object that turns up in the node index was sorted into
      // the wrong place.
      EXPECT_EQ(g_idxNodeById.get(object->getId()), nullptr) << c.objectClass;

      // This call takes the object out of the GUID index and its class index but leaves the
      // identifier index alone. Code that wants the object gone completely must remove it from
      // g_idxObjectById itself.
      NetObjDeleteFromIndexes(*object);
      EXPECT_EQ(g_idxObjectById.get(object->getId()), object) << "kept until the syncer removes it: " << c.objectClass;
      EXPECT_EQ(g_idxObjectByGUID.get(object->getGuid().getValue()), nullptr) << c.objectClass;
      if (c.index != nullptr)
      {
         EXPECT_EQ(c.index->get(object->getId()), nullptr) << c.objectClass;
      }
   }
}

TEST_F(IndexInsertTest, NewObjectsGetIdentifiersAndGuidsLoadedOnesKeepTheirs)
{
   auto first = Insert(std::make_shared<Container>(L"a"));
   auto second = Insert(std::make_shared<Container>(L"b"));
   EXPECT_NE(first->getId(), 0u);
   // Identifiers are handed out consecutively, and nothing else is inserted between the two
   // containers.
   EXPECT_EQ(second->getId(), first->getId() + 1);
   EXPECT_FALSE(first->getGuid().isNull());

   // An imported object keeps its GUID, even the null one.
   auto imported = std::make_shared<Container>(L"imported");
   NetObjInsert(imported, true, true);
   EXPECT_TRUE(imported->getGuid().isNull());
   EXPECT_EQ(FindObjectById(imported->getId()), imported);
}

TEST_F(IndexInsertTest, AddressIndexesLeaveOutGatewaysExcludedInterfacesAndMissingZones)
{
   auto gateway = std::make_shared<Node>(L"gateway", Address(L"10.0.0.1"), 0);
   // The flag has to be set before the insert, because the insert is what decides whether the
   // address is indexed.
   gateway->setExternalGateway(true);
   Insert(gateway);
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.0.0.1")), nullptr);
   // Leaving the address out does not hide the node: it is still found by identifier as a node.
   EXPECT_EQ(FindObjectById(gateway->getId(), OBJECT_NODE), gateway);

   auto node = Insert(std::make_shared<Node>(L"node", Address(L"10.0.0.2"), 0));
   auto loopback = std::make_shared<Interface>(L"lo", node->getId(), 0);
   loopback->addIpAddress(Address(L"10.0.0.3"));
   // The loopback flag keeps the interface out of the address index but not out of the MAC index,
   // as the two lookups below show.
   loopback->setFlags(IF_LOOPBACK);
   uint8_t mac[6] = {0x02, 1, 2, 3, 4, 5};
   loopback->setMacAddress(MacAddress(mac, 6), false);
   Insert(loopback);
   EXPECT_EQ(FindInterfaceByIP(0, Address(L"10.0.0.3")), nullptr);
   EXPECT_EQ(FindInterfaceByMAC(mac), loopback);

   // Zoning is switched on late so that the objects above need no zone. No zone with UIN 5 is
   // created, so the lookup of the zone must fail for the next node.
   SetServerFlag(AF_ENABLE_ZONING);
   LogCapture log(0);
   auto lost = Insert(std::make_shared<Node>(L"lost", Address(L"10.0.0.4"), 5));
   EXPECT_TRUE(log.contains(L"Cannot find zone object with UIN 5 for node object lost [" + std::to_wstring(lost->getId()) + L"]"))
       << log.dump();
   EXPECT_EQ(FindObjectById(lost->getId(), OBJECT_NODE), lost);
   NetObjDeleteFromIndexes(*lost);
   // The message is expected twice: once from the insert and once from the removal, which looks
   // for the zone again. The missing zone stops neither of them.
   EXPECT_EQ(log.count(L"Cannot find zone object with UIN 5 for node object lost"), 2u);
}

TEST_F(IndexInsertTest, NodesWithCertificateMappingDataAreIndexedByIt)
{
   auto node = std::make_shared<Node>(L"agent", Address(L"10.0.0.1"), 0);
   node->setCertificateMapping(1, L"CN=agent");
   Insert(node);
   EXPECT_EQ(FindNodeByCertificateMapping(1, L"CN=agent"), node);
   // The method is part of the key, so the same data under method 0 finds nothing.
   EXPECT_EQ(FindNodeByCertificateMapping(0, L"CN=agent"), nullptr);
   // Methods from 4 up are not looked up by data.
   auto unindexed = std::make_shared<Node>(L"other", Address(L"10.0.0.2"), 0);
   // The constant is used as a method number here: it is the first one past the indexed range,
   // which makes it the boundary case.
   unindexed->setCertificateMapping(CERT_MAPPING_METHODS_INDEXED, L"CN=other");
   Insert(unindexed);
   EXPECT_EQ(FindNodeByCertificateMapping(CERT_MAPPING_METHODS_INDEXED, L"CN=other"), nullptr);
   // A node that took over the data stays when the first one leaves.
   UpdateCertificateMappingIndex(unindexed, 0, nullptr, 1, L"CN=agent");
   NetObjDeleteFromIndexes(*node);
   EXPECT_EQ(FindNodeByCertificateMapping(1, L"CN=agent"), unindexed);
}

TEST_F(IndexInsertTest, ModulesClaimUnknownClassesAndHearOfEveryInsert)
{
   AddRecordingModule();
   LogCapture log(0);
   auto custom = Insert(std::make_shared<ClassedObject>(46));
   auto report = Insert(std::make_shared<ClassedObject>(OBJECT_REPORT));
   auto loaded = std::make_shared<Container>(L"loaded");
   // With both flags false the container counts as loaded, so the module hears "inserted" instead
   // of "created". There is no claim call for it either, because the core knows the container
   // class and has no need to ask.
   NetObjInsert(loaded, false, false);
   NetObjDeleteFromIndexes(*custom);
   EXPECT_EQ(s_moduleCalls, (std::vector<std::wstring>{L"claim-insert 46", L"created 46", L"claim-insert 26", L"created 26", L"inserted 5",
                                                        L"claim-delete 46"}));
   EXPECT_EQ(log.errorLines(), 0u) << log.dump();

   // Nobody takes it: an error, and the object stays in the two global indexes.
   s_moduleClaims = false;
   // The refusal is logged but does not undo the insert, so the caller still has an object that
   // can be found by its GUID.
   auto unclaimed = Insert(std::make_shared<ClassedObject>(OBJECT_REPORTGROUP));
   EXPECT_TRUE(log.contains(L"Internal error: invalid object class 25")) << log.dump();
   EXPECT_EQ(FindObjectByGUID(unclaimed->getGuid()), unclaimed);

   // During shutdown modules are not called at all.
   s_moduleCalls.clear();
   // This comes last in the test because no insert after it reaches the module any more.
   SetServerFlag(AF_SHUTDOWN);
   Insert(std::make_shared<Container>(L"late"));
   EXPECT_TRUE(s_moduleCalls.empty());
}

TEST_F(IndexInsertTest, DeletedObjectsLoadIntoTheGlobalIndexesOnly)
{
   auto node = std::make_shared<Node>(L"gone", Address(L"10.0.0.9"), 0);
   // The object must be marked as deleted before the insert. Had it been inserted first, it would
   // already be in the node and address indexes that are checked below.
   node->deleteObject();
   NetObjInsert(node, false, false);
   EXPECT_EQ(g_idxObjectById.get(node->getId()), node);
   EXPECT_EQ(g_idxNodeById.get(node->getId()), nullptr);
   EXPECT_EQ(FindNodeByIP(0, Address(L"10.0.0.9")), nullptr);
}

TEST_F(IndexInsertTest, AssetsOfComponentsAreUnlinkedWholeObjectLinksStay)
{
   auto node = Insert(std::make_shared<Node>(L"server", Address(L"10.0.0.1"), 0));
   auto whole = Insert(std::make_shared<Asset>(L"whole"));
   auto disk = Insert(std::make_shared<Asset>(L"disk"));
   auto other = Insert(std::make_shared<Asset>(L"other"));
   // A null component links the asset to the object as a whole, while a serial number such as
   // SN-123 links it to a part of the object.
   whole->setLinkedObject(node->getId(), nullptr);
   disk->setLinkedObject(node->getId(), L"SN-123");
   // The offset of 1000 gives an identifier that differs from the node's, so this asset has a
   // component but the wrong object and must be passed over.
   other->setLinkedObject(node->getId() + 1000, L"SN-9");

   UnlinkComponentAssets(node.get());
   EXPECT_EQ(whole->getLinkedObjectId(), node->getId());
   EXPECT_EQ(disk->getLinkedObjectId(), 0u);
   // Unlinking clears both halves of the link; a component identifier left without an object would
   // be a half link.
   EXPECT_TRUE(disk->getLinkedComponentId().isEmpty());
   EXPECT_EQ(other->getLinkedObjectId(), node->getId() + 1000);

   UnlinkAsset(whole.get(), nullptr);
   EXPECT_EQ(whole->getLinkedObjectId(), 0u);
}

TEST_F(IndexInsertTest, NewSubnetsWithUsableAddressesAreAnnounced)
{
   // The recorder has to exist before the first insert to see its event.
   EventRecorder recorder;
   InetAddress network = Address(L"10.20.0.0");
   network.setMaskBits(22);
   auto subnet = Insert(std::make_shared<Subnet>(L"lab", network, 0));
   InetAddress loopbackNetwork = Address(L"127.0.0.0");
   loopbackNetwork.setMaskBits(8);
   Insert(std::make_shared<Subnet>(L"loopback", loopbackNetwork, 0));
   // This address would be usable, but the subnet is loaded and not new. Of the three subnets
   // inserted here just the first is announced.
   NetObjInsert(std::make_shared<Subnet>(L"loaded", Address(L"10.30.0.0"), 0), false, false);

   std::vector<PostedEvent> events = recorder.events();
   ASSERT_EQ(events.size(), 1u);
   EXPECT_EQ(events[0].code, static_cast<uint32_t>(SYS_SUBNET_ADDED));
   EXPECT_EQ(events[0].sourceObjectId, GetSystemEventSourceId());
   EXPECT_EQ(events[0].parameterNames, (std::vector<String>{L"subnetObjectId", L"subnetName", L"ipAddress", L"networkMask"}));
   wchar_t id[16];
   // The identifier is sent as eight hexadecimal digits, so 100 would read 0x00000064. That takes
   // 10 characters and the terminator, which fit into the 16 of the buffer.
   swprintf(id, 16, L"0x%08X", subnet->getId());
   // The mask is sent as a number of bits, 22, and not in dotted form.
   EXPECT_EQ(events[0].parameterValues, (std::vector<String>{id, L"lab", L"10.20.0.0", L"22"}));
}
