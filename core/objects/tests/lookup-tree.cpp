// The lookup tests' tree: a few thousand objects in three zones (subnets of nodes with interfaces,
// containers, templates, clusters, access points, mobile devices), inserted as new objects are.
#include "lookup-tree.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-objects-indexes.h>

#include <ovsrvflags.h>
#include <ovtext.h>

// Builds a predictable population of server objects and wipes the global store afterwards. The
// constructor sets the server flags, inserts the zones with their subnets, nodes and interfaces,
// then the objects outside that hierarchy, and keeps a shared pointer to each in vectors filled in
// loop order. That order lets nodeIndex compute a position instead of searching for it. Indexes,
// module list and flags are global state, so the tree's destructor and the fixture's TearDown both
// end in ResetObjectStore, and one tree must be gone before the next is built.
TestTemplate::TestTemplate(const wchar_t *templateName)
{
   wcslcpy(name, templateName, NAME_SIZE);
}

InetAddress Address(const wchar_t *text)
{
   return InetAddress::parse(text);
}

InetAddress Address(const wchar_t *text, int maskBits)
{
   InetAddress address = InetAddress::parse(text);
   address.setMaskBits(maskBits);
   return address;
}

std::wstring ObjectTree::nodeAddress(int zone, int subnet, int n)
{
   return L"10." + std::to_wstring(zone) + L"." + std::to_wstring(subnet) + L"." + std::to_wstring(n + 1);
}

std::wstring ObjectTree::interfaceOnlyAddress(int zone, int subnet, int n)
{
   return L"172." + std::to_wstring(16 + zone) + L"." + std::to_wstring(subnet) + L"." + std::to_wstring(n + 1);
}

size_t ObjectTree::nodeIndex(int zone, int subnet, int n)
{
   // Must mirror the nesting of the constructor's loops: zone 1, subnet 3, node 4 gives (1 * 8 +
   // 3) * 50 + 4 = 554.
   return static_cast<size_t>((zone * SUBNETS_PER_ZONE + subnet) * NODES_PER_SUBNET + n);
}

static std::wstring Numbered(const wchar_t *prefix, size_t n)
{
   return prefix + std::to_wstring(n);
}

ObjectTree::ObjectTree(bool zoning)
{
   // Set before the first insertion, so that the whole tree is created and inserted under the same
   // flags.
   SetServerFlag(AF_ENABLE_ZONING, zoning);
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   for (int z = 0; z < 3; z++)
   {
      int32_t uin = ZONE_UINS[z];
      zones.push_back(Insert(std::make_shared<Zone>(uin, Numbered(L"zone-", uin).c_str())));
      for (int s = 0; s < SUBNETS_PER_ZONE; s++)
      {
         InetAddress network = Address(nodeAddress(z, s, 0).c_str());
         network.setMaskBits(24);
         subnets.push_back(Insert(std::make_shared<Subnet>(network.getSubnetAddress().toString(), network, uin)));
         for (int n = 0; n < NODES_PER_SUBNET; n++)
         {
            // Taken before the push, so it is the position the node will have. It runs on across
            // subnets and zones, which keeps names, host names and MAC addresses unique in the
            // whole tree.
            size_t index = nodes.size();
            auto node = std::make_shared<Node>(Numbered(L"node-", index).c_str(), Address(nodeAddress(z, s, n).c_str()), uin);
            node->setPrimaryHostName((L"host-" + std::to_wstring(index) + L".Example.org").c_str());
            node->setSysName(Numbered(L"sys-", index).c_str());
            node->setLLDPNodeId(Numbered(L"lldp-", index).c_str());
            // The node goes in before its interface is made, because the store sets the id that
            // the interface's constructor is given.
            nodes.push_back(Insert(node));

            auto iface = std::make_shared<Interface>(Numbered(L"eth-", index).c_str(), node->getId(), uin);
            iface->addIpAddress(node->getPrimaryIpAddress());
            iface->addIpAddress(Address(interfaceOnlyAddress(z, s, n).c_str()));
            // The index fills the last three bytes, high byte first: 554 is 0x22A and ends in
            // 00:02:2A. One byte would not do for 1200 nodes. Access points below start with
            // another first byte, so the two ranges cannot meet.
            uint8_t mac[6] = {0x02, 0, 0, static_cast<uint8_t>(index >> 16), static_cast<uint8_t>(index >> 8), static_cast<uint8_t>(index)};
            iface->setMacAddress(MacAddress(mac, 6), false);
            iface->setDescription(Numbered(L"port ", index).c_str());
            interfaces.push_back(Insert(iface));
         }
      }
   }
   for (size_t i = 0; i < 100; i++)
      containers.push_back(Insert(std::make_shared<Container>(Numbered(L"container-", i).c_str())));
   for (size_t i = 0; i < 20; i++)
      templates.push_back(Insert(std::make_shared<TestTemplate>(Numbered(L"template-", i).c_str())));
   // Two clusters fall in each zone: 0 and 3 in UIN 0, 1 and 4 in UIN 7, 2 and 5 in UIN 9.
   for (size_t i = 0; i < 6; i++)
      clusters.push_back(Insert(std::make_shared<Cluster>(Numbered(L"cluster-", i).c_str(), ZONE_UINS[i % 3])));
   for (size_t i = 0; i < 20; i++)
   {
      uint8_t mac[6] = {0x06, 0, 0, 0, 1, static_cast<uint8_t>(i)};
      accessPoints.push_back(Insert(std::make_shared<AccessPoint>(Numbered(L"ap-", i).c_str(), 0, MacAddress(mac, 6))));
   }
   for (size_t i = 0; i < 20; i++)
      mobileDevices.push_back(Insert(std::make_shared<MobileDevice>(Numbered(L"phone-", i).c_str(), Numbered(L"IMEI", i).c_str())));
}

ObjectTree::~ObjectTree()
{
   // Runs before the member vectors are destroyed, so the tree still holds its objects while the
   // indexes let go of them.
   ResetObjectStore();
}

std::string ZoningName(const testing::TestParamInfo<bool> &info)
{
   return info.param ? "ZoningOn" : "ZoningOff";
}

void ZonedStoreTest::SetUp()
{
   SetServerFlag(AF_ENABLE_ZONING, GetParam());
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   Insert(std::make_shared<Zone>(0, L"default"));
}

void ZonedStoreTest::TearDown()
{
   ResetObjectStore();
}

size_t ObjectTree::objectCount() const
{
   return zones.size() + subnets.size() + nodes.size() + interfaces.size() + containers.size() + templates.size() + clusters.size() +
          accessPoints.size() + mobileDevices.size();
}

void ResetObjectStore()
{
   // The loop walks a separate array of shared pointers, so removing entries from the indexes
   // neither disturbs it nor frees the object in hand.
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   // A deleted zone's UIN goes to the history, which is saved through a
   // thread pool these tests do not start; zones are dropped by hand.
   for (int i = 0; i < objects->size(); i++)
   {
      NetObj *object = objects->get(i);
      if (object->getObjectClass() != OBJECT_ZONE)
         NetObjDeleteFromIndexes(*object);
      else
         g_idxObjectByGUID.remove(object->getGuid().getValue());
   }
   // Zones were taken only out of the GUID index above, so they leave the id and UIN indexes here.
   for (ObjectIndex *index :
        {&g_idxObjectById,        &g_idxNodeById,        &g_idxSubnetById,          &g_idxZoneByUIN,        &g_idxConditionById,
         &g_idxNetMapById,        &g_idxAccessPointById, &g_idxChassisById,         &g_idxCircuitById,      &g_idxCloudDomainById,
         &g_idxClusterById,       &g_idxCollectorById,   &g_idxCoolingZoneById,     &g_idxRoomById,         &g_idxFacilityById,
         &g_idxMobileDeviceById,  &g_idxPowerDomainById, &g_idxRackById,            &g_idxResourceById,     &g_idxSensorById,
         &g_idxTrafficObserverById, &g_idxObservationPointById, &g_idxBusinessServicesById, &g_idxAssetById})
      index->clear();
   g_moduleList.clear();
   ClearServerFlag(AF_ENABLE_ZONING);
   ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   ClearServerFlag(AF_SHUTDOWN);
}
