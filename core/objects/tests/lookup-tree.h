// A tree of a few thousand objects inserted as the store inserts new
// objects: three zones, each with subnets of nodes, one interface per node
// (on the node's address and on a second address only the interface has),
// plus containers, templates, clusters, access points and mobile devices.
// Per-object data tables are off (AF_SINGLE_TABLE_PERF_DATA), so no
// database is needed.
#pragma once

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-insert.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A template as the lookups see it: only its class code and name.
class TestTemplate : public NetObj
{
 public:
   explicit TestTemplate(const wchar_t *templateName);
   int getObjectClass() const override { return OBJECT_TEMPLATE; }
};

InetAddress Address(const wchar_t *text);
// The address with that mask: a network, or a host address in it.
InetAddress Address(const wchar_t *text, int maskBits);

// Inserts a new object as the store does and returns it.
template <typename T> std::shared_ptr<T> Insert(std::shared_ptr<T> object)
{
   NetObjInsert(object, true, false);
   return object;
}

struct ObjectTree
{
   static constexpr int32_t ZONE_UINS[3] = {0, 7, 9};
   static constexpr int SUBNETS_PER_ZONE = 8;
   static constexpr int NODES_PER_SUBNET = 50;

   std::vector<std::shared_ptr<Zone>> zones;
   std::vector<std::shared_ptr<Subnet>> subnets;
   std::vector<std::shared_ptr<Node>> nodes;
   std::vector<std::shared_ptr<Interface>> interfaces;
   std::vector<std::shared_ptr<Container>> containers;
   std::vector<std::shared_ptr<TestTemplate>> templates;
   std::vector<std::shared_ptr<Cluster>> clusters;
   std::vector<std::shared_ptr<AccessPoint>> accessPoints;
   std::vector<std::shared_ptr<MobileDevice>> mobileDevices;

   explicit ObjectTree(bool zoning);
   ~ObjectTree();

   // Node n of subnet s of zone z: address 10.<z>.<s>.<n+1>; its interface
   // also has 172.<16+z>.<s>.<n+1>.
   static std::wstring nodeAddress(int zone, int subnet, int n);
   static std::wstring interfaceOnlyAddress(int zone, int subnet, int n);
   // Position of that node in nodes, and of its interface in interfaces.
   static size_t nodeIndex(int zone, int subnet, int n);
   const std::shared_ptr<Node> &node(int zone, int subnet, int n) const { return nodes[nodeIndex(zone, subnet, n)]; }
   size_t objectCount() const;
};

// Test names of the suites that run with zoning on and off.
std::string ZoningName(const testing::TestParamInfo<bool> &info);

// An empty store with zoning on or off (the parameter) and the default zone
// (UIN 0); emptied again after each test.
class ZonedStoreTest : public testing::TestWithParam<bool>
{
 protected:
   void SetUp() override;
   void TearDown() override;
};

// Empties every global index, the MAC database and the module list, and
// clears the server flags the tests set.
void ResetObjectStore();
