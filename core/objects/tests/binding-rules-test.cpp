// The rules of the object tree: the class matrix, the pairs modules admit until shutdown, the
// order of a binding's refusals (class, loops, the object), and the fixed classes of asset targets
// and event sources.
#include "netobj-test-object.h"

#include <ovcore-kernel-modules.h>
#include <ovcore-objects-binding.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// The rules read the global module list and server flags. Both are put back after each test, so a
// registered module, the zoning flag or a shutdown flag cannot change the answers in the next one.
class BindingRules : public ::testing::Test
{
 protected:
   void TearDown() override
   {
      g_moduleList.clear();
      ClearServerFlag(AF_ENABLE_ZONING);
      ClearServerFlag(AF_SHUTDOWN);
   }
};

// Walks pairs of child and parent class through IsValidParentClass, with the zoning flag as the
// third input. The child comes first in both the table and the call, and the rule is not
// symmetric.
TEST_F(BindingRules, TheClassMatrixDecidesWhereAClassMayLive)
{
   struct Case
   {
      int child;
      int parent;
      bool zoning;
      bool allowed;
   };
   // Zoning moves subnets: under a network they are allowed only with zoning off, under a zone
   // only with it on. Nesting in the same class is decided class by class, so a resource may hold
   // a resource but a room may not hold a room. The raw numbers 46, 64 and -1 at the end must give
   // a plain refusal on either side of the pair.
   const Case cases[] = {
       {OBJECT_NODE, -1, false, true},
       {OBJECT_INTERFACE, -1, false, false},
       {OBJECT_INTERFACE, OBJECT_NODE, false, true},
       {OBJECT_VPNCONNECTOR, OBJECT_NODE, false, true},
       {OBJECT_SUBNET, OBJECT_NODE, false, false},
       {OBJECT_SUBNET, OBJECT_NETWORK, false, true},
       {OBJECT_SUBNET, OBJECT_NETWORK, true, false},
       {OBJECT_ZONE, OBJECT_NETWORK, false, false},
       {OBJECT_ZONE, OBJECT_NETWORK, true, true},
       {OBJECT_SUBNET, OBJECT_ZONE, true, true},
       {OBJECT_SUBNET, OBJECT_ZONE, false, false},
       {OBJECT_ROOM, OBJECT_CONTAINER, false, true},
       {OBJECT_MOBILEDEVICE, OBJECT_SERVICEROOT, false, true},
       {OBJECT_CONTAINER, OBJECT_COLLECTOR, false, true},
       {OBJECT_INTERFACE, OBJECT_CONTAINER, false, false},
       {OBJECT_TEMPLATE, OBJECT_CONTAINER, false, false},
       {OBJECT_OBSERVATIONPOINT, OBJECT_TEMPLATE, false, true},
       {OBJECT_CONTAINER, OBJECT_TEMPLATE, false, false},
       {OBJECT_TEMPLATE, OBJECT_TEMPLATEROOT, false, true},
       {OBJECT_TEMPLATEGROUP, OBJECT_TEMPLATEGROUP, false, true},
       {OBJECT_NODE, OBJECT_CLUSTER, false, true},
       {OBJECT_NODE, OBJECT_CHASSIS, false, true},
       {OBJECT_ASSET, OBJECT_ASSETROOT, false, true},
       {OBJECT_ASSETGROUP, OBJECT_ASSETGROUP, false, true},
       {OBJECT_NETWORKMAP, OBJECT_NETWORKMAPROOT, false, true},
       {OBJECT_DASHBOARDTEMPLATE, OBJECT_DASHBOARDGROUP, false, true},
       {OBJECT_DASHBOARDTEMPLATE, OBJECT_DASHBOARD, false, false},
       {OBJECT_DASHBOARDGROUP, OBJECT_DASHBOARD, false, true},
       {OBJECT_BUSINESSSERVICEPROTOTYPE, OBJECT_BUSINESSSERVICE, false, true},
       {OBJECT_INTERFACE, OBJECT_CIRCUIT, false, true},
       {OBJECT_CHASSIS, OBJECT_RACK, false, true},
       {OBJECT_ACCESSPOINT, OBJECT_WIRELESSDOMAIN, false, true},
       {OBJECT_RESOURCE, OBJECT_RESOURCE, false, true},
       {OBJECT_OBSERVATIONPOINT, OBJECT_TRAFFICOBSERVER, false, true},
       {OBJECT_CONTAINER, OBJECT_FACILITY, false, true},
       {OBJECT_POWERDOMAIN, OBJECT_POWERDOMAIN, false, true},
       {OBJECT_COOLINGZONE, OBJECT_POWERDOMAIN, false, false},
       {OBJECT_COOLINGZONE, OBJECT_COOLINGZONE, false, true},
       {OBJECT_SENSOR, OBJECT_ROOM, false, true},
       {OBJECT_ROOM, OBJECT_ROOM, false, false},
       {OBJECT_NODE, OBJECT_SENSOR, false, false},
       {OBJECT_NODE, 46, false, false},
       {64, OBJECT_CONTAINER, false, false},
       {-1, OBJECT_CONTAINER, false, false},
   };
   for (const Case &c : cases)
   {
      // Sets or clears the flag for every row, because a value left by the row before would change
      // the result for subnets and zones.
      SetServerFlag(AF_ENABLE_ZONING, c.zoning);
      EXPECT_EQ(IsValidParentClass(c.child, c.parent), c.allowed) << c.child << " under " << c.parent << (c.zoning ? " zoning" : "");
   }
}

// A module can add pairs to the built-in matrix. The same question is asked before and after the
// shutdown flag is set, with only the flag changed.
TEST_F(BindingRules, ModulesAdmitFurtherPairsUntilShutdown)
{
   // Zeroed first, so every hook other than the one set below is null.
   OVMODULE module = {};
   // The lambda captures nothing, which is what lets it convert to a plain function pointer. It
   // admits exactly one pair, one that the matrix itself refuses.
   module.pfIsValidParentClass = [](int child, int parent) { return child == OBJECT_INTERFACE && parent == -1; };
   g_moduleList.add(module);

   EXPECT_TRUE(IsValidParentClass(OBJECT_INTERFACE, -1));
   // The module says no here and so does the matrix, so registering a module does not open other
   // pairs.
   EXPECT_FALSE(IsValidParentClass(OBJECT_INTERFACE, OBJECT_CONTAINER));
   // From here the module's yes no longer counts. The node row below shows that the built-in
   // matrix still answers during shutdown.
   SetServerFlag(AF_SHUTDOWN);
   EXPECT_FALSE(IsValidParentClass(OBJECT_INTERFACE, -1));
   EXPECT_TRUE(IsValidParentClass(OBJECT_NODE, -1));
}

class PickyObject : public TestObject
{
 public:
   using TestObject::TestObject;
   // Stands for an object with a rule of its own: it turns down the parent with id 13 and accepts
   // others.
   uint32_t validateParent(const NetObj &parent) const override { return (parent.getId() == 13) ? RCC_INVALID_OBJECT_ID : RCC_SUCCESS; }
};

// ValidateObjectBinding only answers and links nothing, so the rows do not affect one another and
// the chain top, middle, bottom holds for all of them.
TEST_F(BindingRules, ABindingIsRefusedForTheClassThenForLoopsThenByTheObject)
{
   auto top = std::make_shared<PickyObject>(10, L"top", OBJECT_CONTAINER);
   auto middle = std::make_shared<TestObject>(11, L"middle", OBJECT_CONTAINER);
   auto bottom = std::make_shared<TestObject>(12, L"bottom", OBJECT_CONTAINER);
   auto refused = std::make_shared<TestObject>(13, L"refused", OBJECT_CONTAINER);
   auto iface = std::make_shared<TestObject>(14, L"iface", OBJECT_INTERFACE);
   NetObj::linkObjects(top, middle);
   NetObj::linkObjects(middle, bottom);

   struct Case
   {
      const NetObj &object;
      const NetObj &parent;
      uint32_t rcc;
   };
   // Each refusal is reached in turn. The interface fails on its class. Top passes the class check
   // but loops, both with itself and with its grandchild bottom. Top under object 13 passes both
   // checks and is stopped by its own validateParent. Bottom lacks that override and is accepted
   // there, and 13 as the child is no obstacle either.
   const Case cases[] = {
       {*iface, *top, RCC_INCOMPATIBLE_OPERATION}, {*top, *top, RCC_OBJECT_LOOP},    {*top, *bottom, RCC_OBJECT_LOOP},
       {*top, *refused, RCC_INVALID_OBJECT_ID},    {*bottom, *refused, RCC_SUCCESS}, {*refused, *bottom, RCC_SUCCESS},
   };
   for (const Case &c : cases)
      EXPECT_EQ(ValidateObjectBinding(c.object, c.parent), c.rcc) << c.object.getName() << " under " << c.parent.getName();
   top->destroy();
}

// The two sets differ: a container, a business service or a room can be an event source but not
// the target of an asset link. Numbers such as 46 and -1 belong to neither set.
TEST_F(BindingRules, AssetTargetsAndEventSourcesAreFixedClassSets)
{
   struct Case
   {
      int objectClass;
      bool assetTarget;
      bool eventSource;
   };
   const Case cases[] = {
       {OBJECT_NODE, true, true},
       {OBJECT_SENSOR, true, true},
       {OBJECT_CONTAINER, false, true},
       {OBJECT_BUSINESSSERVICE, false, true},
       {OBJECT_ROOM, false, true},
       {OBJECT_INTERFACE, false, false},
       {OBJECT_SUBNET, false, false},
       {OBJECT_GENERIC, false, false},
       {46, false, false},
       {-1, false, false},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(IsValidAssetLinkTargetClass(c.objectClass), c.assetTarget) << c.objectClass;
      EXPECT_EQ(IsEventSource(c.objectClass), c.eventSource) << c.objectClass;
   }
}
} // namespace
