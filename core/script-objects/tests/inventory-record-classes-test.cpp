// The script classes of a node's inventory records on records made as the node hands them out:
// every attribute of hardware components, software packages, node dependencies, OSPF areas and
// neighbours and VLANs, the copies left unchanged when the source changes or goes, and the
// objects a record leads to hidden from a user who may not read them.
#include "netobj-script-fixture.h"

#include "object-script-run.h"

#include <ovcore-config-tools-hardware.h>
#include <ovcore-config-tools-software-package.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-relations.h>
#include <ovcore-script-objects-inventory.h>
#include <ovcore-script-objects-security.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-vlan.h>
#include <ovtable.h>

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace
{
using MakeRecord = std::function<OVSL_Value *(OVSL_VM *)>;

// Both pointers are borrowed. Text built at run time must outlive the call to ExpectAttributes; a
// temporary written inside the call's argument list does, because it lives to the end of the full
// expression.
struct AttributeCase
{
   const wchar_t *attribute;
   const wchar_t *expected; // "<type> <value>"
};

// Runs small scripts on one record at a time. The record is made by a callback, since a script
// value can only be created once there is a VM to own it.
class InventoryRecordTest : public NetObjScriptTest
{
 protected:
   // The script with the record's object as "$record".
   std::wstring OnRecord(const std::wstring &source, const MakeRecord &make, ScriptUser user = ScriptUser::NONE)
   {
      // Only VIEWER gets a security context. Any other user, OPERATOR included, runs with a null
      // context here, so a case about the operator's rights would need a further branch.
      OVSL_SecurityContext *context = (user == ScriptUser::VIEWER) ? new OVSL_UserSecurityContext(s_viewer, L"test", 0) : nullptr;
      return RunObjectScript(source.c_str(), node, context, [&make](OVSL_VM *vm) { vm->setGlobalVariable(OVSL_Identifier("$record"), make(vm)); });
   }

   // Each check is a script run of its own that calls make again: the 12 attributes of a hardware
   // component take 14 runs with the class name and the unknown attribute. The callback must
   // therefore leave its source usable and must not move from it or reset it.
   void ExpectAttributes(const MakeRecord &make, const char *className, const std::vector<AttributeCase> &cases)
   {
      // The name is widened character by character, which holds for the plain ASCII class names
      // used here.
      EXPECT_EQ(OnRecord(L"return $record->__class->name;", make), std::wstring(className, className + strlen(className)));
      for (const AttributeCase &c : cases)
      {
         std::wstring a(c.attribute);
         // For "capacity" this builds "return typeof($record->capacity) .. ' ' ..
         // $record->capacity;" and expects "uint64 0". Empty text and null both add nothing after
         // the space, hence the expected values "string " and "null ", which the type name keeps
         // apart.
         EXPECT_EQ(OnRecord(L"return typeof($record->" + a + L") .. ' ' .. $record->" + a + L";", make), c.expected)
             << className << "." << std::string(a.begin(), a.end());
      }
      EXPECT_EQ(OnRecord(L"return $record->noSuchAttribute;", make), L"error 15") << className;
   }

   // Adds a further interface to the main node. The link is checked with EXPECT because ASSERT
   // cannot be used in a function that returns a value.
   std::shared_ptr<Interface> AddPort(const wchar_t *name, uint32_t ifIndex)
   {
      auto iface = Insert(std::make_shared<Interface>(name, name, nullptr, ifIndex, InetAddressList(), 6, 0));
      EXPECT_TRUE(NetObj::linkObjects(node, iface));
      return iface;
   }
};

TEST_F(InventoryRecordTest, HardwareComponentReadsItsCopyWithAbsentTextsEmpty)
{
   // Held by a pointer so that the last check can replace the component while a script object made
   // from it is alive. Capacity and location are not passed, so they must read as 0 and empty
   // text.
   auto component = std::make_unique<HardwareComponent>(9, 4, L"DIMM", L"Acme", L"M-1", L"PN-7", L"SN-9");
   MakeRecord make = [&component](OVSL_VM *vm) { return CreateHardwareComponentScriptObject(vm, *component); };
   ExpectAttributes(make, "HardwareComponent",
                    {{L"capacity", L"uint64 0"},
                     {L"category", L"int32 9"},
                     {L"categoryName", L"string Other"},
                     {L"changeCode", L"int32 0"},
                     {L"description", L"string "},
                     {L"index", L"uint32 4"},
                     {L"location", L"string "},
                     {L"model", L"string M-1"},
                     {L"partNumber", L"string PN-7"},
                     {L"serialNumber", L"string SN-9"},
                     {L"type", L"string DIMM"},
                     {L"vendor", L"string Acme"}});
   // Category 6 has a name of its own while 9 above reads "Other". The component here is a
   // temporary that is gone when the callback returns, before the script reads it.
   EXPECT_EQ(OnRecord(L"return $record->categoryName;",
                      [](OVSL_VM *vm) { return CreateHardwareComponentScriptObject(vm, HardwareComponent(6, 1, L"", L"", L"", L"", L"")); }),
             L"NetworkAdapter");
   // The object keeps its own copy.
   EXPECT_EQ(OnRecord(L"r = $record; return r->model;",
                      [&component](OVSL_VM *vm)
                      {
                         OVSL_Value *value = CreateHardwareComponentScriptObject(vm, *component);
                         // Assigning the new component destroys the old one before the script
                         // starts. Reading M-1 proves the copy; an object that followed its source
                         // would show M-2 or read freed memory.
                         component = std::make_unique<HardwareComponent>(1, 1, L"board", L"Other", L"M-2", L"", L"");
                         return value;
                      }),
             L"M-1");
}

TEST_F(InventoryRecordTest, SoftwarePackageReadsItsCopyAndItsDateInLocalTime)
{
   Table table;
   // The columns and the values below are matched by position, so a column added here needs its
   // value at the same place and a higher loop limit. There is no vendor column, which is why the
   // vendor is expected to be empty.
   for (const wchar_t *column : {L"NAME", L"VERSION", L"URL", L"DESCRIPTION", L"UNINSTALL_KEY", L"USER", L"DATE"})
      table.addColumn(column);
   int row = table.addRow();
   const wchar_t *values[] = {L"openssl", L"3.0.2", L"https://example.org", L"TLS library", L"{ab-12}", L"root", L"1700000000"};
   for (int column = 0; column < 7; column++)
      table.setAt(row, column, values[column]);
   std::unique_ptr<SoftwarePackage> package(SoftwarePackage::createFromTableRow(table, row));
   // A fatal check, because the package is dereferenced from here on.
   ASSERT_NE(package, nullptr);
   time_t date = 1700000000;
   struct tm local;
   // The expected day is worked out in the zone of the machine running the test. The moment is
   // 22:13:20 UTC, so a zone two hours or more to the east already has the next day, and a fixed
   // text would fail there.
   localtime_r(&date, &local);
   wchar_t day[16];
   wcsftime(day, 16, L"%Y%m%d", &local);
   MakeRecord make = [&package](OVSL_VM *vm) { return CreateSoftwarePackageScriptObject(vm, *package); };
   ExpectAttributes(make, "SoftwarePackage",
                    {{L"changeCode", L"int32 0"},
                     {L"description", L"string TLS library"},
                     {L"name", L"string openssl"},
                     {L"timestamp", L"int64 1700000000"},
                     {L"uninstallKey", L"string {ab-12}"},
                     {L"user", L"string root"},
                     {L"url", L"string https://example.org"},
                     {L"vendor", L"string "},
                     {L"version", L"string 3.0.2"}});
   // Eight digits of the local day, the same moment as "timestamp".
   EXPECT_EQ(OnRecord(L"return $record->date;", make), day);
   EXPECT_EQ(OnRecord(L"r = $record; return r->name;",
                      [&package](OVSL_VM *vm)
                      {
                         // The object is made first and the package freed after it, so the name
                         // the script reads can only come from the object's own copy.
                         OVSL_Value *value = CreateSoftwarePackageScriptObject(vm, *package);
                         package.reset();
                         return value;
                      }),
             L"openssl");
}

TEST_F(InventoryRecordTest, NodeDependencyReadsEachDependencyBit)
{
   // Bits 0x1 and 0x2 together make the agent and SNMP proxy, 0x4 the ICMP proxy and 0x8 the data
   // collection source. The type is the whole mask as a number, so 0xF gives four times true and
   // 15.
   const struct
   {
      uint32_t bits;
      const wchar_t *expected; // agent SNMP ICMP data collection type
   } cases[] = {
       {0x3, L"true true false false 3"},
       {0x4, L"false false true false 4"},
       {0x8, L"false false false true 8"},
       {0xF, L"true true true true 15"},
   };
   for (const auto &c : cases)
   {
      DependentNode dependency{spareNode->getId(), c.bits};
      MakeRecord make = [&dependency](OVSL_VM *vm) { return CreateNodeDependencyScriptObject(vm, dependency); };
      EXPECT_EQ(OnRecord(L"return $record->isAgentProxy .. ' ' .. $record->isSNMPProxy .. ' ' .. $record->isICMPProxy .. ' ' .. "
                         L"$record->isDataCollectionSource .. ' ' .. $record->type;",
                         make),
                c.expected)
          << c.bits;
      // The identifier is known only at run time, so the script compares it and returns true
      // instead of the number. The parentheses make the comparison happen before the texts are
      // joined.
      EXPECT_EQ(OnRecord(L"return typeof($record->id) .. ' ' .. typeof($record->type) .. ' ' .. ($record->id == " +
                             std::to_wstring(spareNode->getId()) + L");",
                         make),
                L"uint32 uint32 true");
   }
}

TEST_F(InventoryRecordTest, OSPFAreaShowsItsIdentifierAsDottedText)
{
   // The values are the area identifier, then 12 link state advertisements, 2 area border routers
   // and 1 AS border router. They all differ, so two swapped attributes would show.
   OSPFArea backbone{0, 12, 2, 1};
   ExpectAttributes([&backbone](OVSL_VM *vm) { return CreateOSPFAreaScriptObject(vm, backbone); }, "OSPFArea",
                    {{L"areaBorderRouterCount", L"uint32 2"}, {L"asBorderRouterCount", L"uint32 1"}, {L"id", L"string 0.0.0.0"},
                     {L"lsaCount", L"uint32 12"}});
   OSPFArea area{0x0A000001, 0, 0, 0};
   EXPECT_EQ(OnRecord(L"return $record->id;", [&area](OVSL_VM *vm) { return CreateOSPFAreaScriptObject(vm, area); }), L"10.0.0.1");
}

TEST_F(InventoryRecordTest, OSPFNeighborShowsItsStateNodeAndVirtualArea)
{
   // The router identifier 0xC0A80001 reads 192.168.0.1. The area 0x0A000002 is filled in although
   // the neighbour is not virtual, to show that the area is then hidden.
   OSPFNeighbor neighbor{InetAddress::parse(L"10.60.0.2"), 0xC0A80001, spareNode->getId(), 3, 77, 0x0A000002, false, 8};
   MakeRecord make = [&neighbor](OVSL_VM *vm) { return CreateOSPFNeighborScriptObject(vm, neighbor); };
   // The area reads as null here because isVirtual is false. The text for nodeId is a temporary
   // that lives until this whole call has ended.
   ExpectAttributes(make, "OSPFNeighbor",
                    {{L"areaId", L"null "},
                     {L"ifIndex", L"uint32 3"},
                     {L"ipAddress", L"object 10.60.0.2"},
                     {L"isVirtual", L"boolean false"},
                     {L"nodeId", (L"uint32 " + std::to_wstring(spareNode->getId())).c_str()},
                     {L"routerId", L"string 192.168.0.1"},
                     {L"state", L"int32 8"},
                     {L"stateText", L"string FULL"}});
   EXPECT_EQ(OnRecord(L"return $record->node->name;", make), L"spare-node");

   // 0, 9 and -2 lie outside the named states and all read UNKNOWN, while the number itself is
   // still shown. Only the virtual row shows its area, and a node identifier of 0 gives a null
   // node.
   const struct
   {
      int16_t state;
      bool isVirtual;
      uint32_t nodeId;
      const wchar_t *expected; // state, text, area, node
   } cases[] = {
       {1, false, 0, L"1 DOWN null true"},
       {4, true, 0, L"4 2WAY 10.0.0.2 true"},
       {0, false, 0, L"0 UNKNOWN null true"},
       {9, false, 0, L"9 UNKNOWN null true"},
       // Sign-extended from 16 bits.
       {-2, false, 0, L"-2 UNKNOWN null true"},
   };
   for (const auto &c : cases)
   {
      // A copy for each row, so the neighbour used by make keeps its state and its node.
      OSPFNeighbor other = neighbor;
      other.state = c.state;
      other.isVirtual = c.isVirtual;
      other.nodeId = c.nodeId;
      // Joining null to text leaves nothing, so null is spelled out by hand to be visible in the
      // result.
      EXPECT_EQ(OnRecord(L"a = $record->areaId; return $record->state .. ' ' .. $record->stateText .. ' ' .. ((a == null) ? 'null' : a) "
                         L".. ' ' .. ($record->node == null);",
                         [&other](OVSL_VM *vm) { return CreateOSPFNeighborScriptObject(vm, other); }),
                c.expected)
          << c.state;
   }
   // "node" is a node only.
   neighbor.nodeId = port->getId();
   EXPECT_EQ(OnRecord(L"return $record->node == null;", make), L"true");
}

TEST_F(InventoryRecordTest, VlanListsTheNodesMemberInterfacesInPortOrder)
{
   std::shared_ptr<Interface> second = AddPort(L"ge-2", 2);
   VlanInfo vlan(42, VLAN_PRM_IFINDEX, L"voice");
   // The ports are kept in the order they are added: index 2 at position 0, 5 at position 1 and 1
   // at position 2.
   for (uint32_t portId : {2u, 5u, 1u})
      vlan.add(portId, true);
   // The first argument is the position in the list, not the interface index. Position 1 is left
   // unresolved on purpose, and the list must skip it.
   vlan.resolvePort(0, InterfacePhysicalLocation(), 2, second->getId());
   vlan.resolvePort(2, InterfacePhysicalLocation(), 1, port->getId());
   MakeRecord make = [&vlan, this](OVSL_VM *vm) { return CreateVlanScriptObject(vm, vlan, node->getId()); };
   ExpectAttributes(make, "VLAN", {{L"id", L"int32 42"}, {L"name", L"string voice"}});
   const wchar_t *names = L"names = []; for (i : $record->interfaces) names->append(i->name); return names->join(',');";
   // The list follows the order of the ports, so ge-2 comes before ge-1 although its index is
   // higher.
   EXPECT_EQ(OnRecord(names, make), L"ge-2,ge-1");

   // A VLAN without a name still gives text, not null, and one without ports gives an empty array,
   // so scripts can use both without a null check.
   VlanInfo unnamed(7, VLAN_PRM_IFINDEX);
   EXPECT_EQ(OnRecord(L"return typeof($record->name) .. ' ' .. $record->interfaces->size;",
                      [&unnamed, this](OVSL_VM *vm) { return CreateVlanScriptObject(vm, unnamed, node->getId()); }),
             L"string 0");
}

TEST_F(InventoryRecordTest, VlanAndOSPFObjectsKeepTheirCopiesWhenTheSourceChanges)
{
   auto vlan = std::make_unique<VlanInfo>(42, VLAN_PRM_IFINDEX, L"voice");
   vlan->add(1, true);
   vlan->resolvePort(0, InterfacePhysicalLocation(), 1, port->getId());
   OSPFNeighbor neighbor{InetAddress::parse(L"10.60.0.2"), 0, spareNode->getId(), 3, 0, 0, false, 8};
   OSPFArea area{0x0A000001, 5, 0, 0};
   EXPECT_EQ(OnRecord(L"return $record->name .. ' ' .. $record->interfaces->size .. ' ' .. $neighbor->stateText .. ' ' .. "
                      L"$neighbor->ifIndex .. ' ' .. $area->lsaCount;",
                      [&](OVSL_VM *vm)
                      {
                         // All three objects are made before any source changes. If one of them
                         // looked at its source later, the script would see "data", DOWN, 9 or 0
                         // instead of voice, FULL, 3 and 5.
                         OVSL_Value *value = CreateVlanScriptObject(vm, *vlan, node->getId());
                         vm->setGlobalVariable(OVSL_Identifier("$neighbor"), CreateOSPFNeighborScriptObject(vm, neighbor));
                         vm->setGlobalVariable(OVSL_Identifier("$area"), CreateOSPFAreaScriptObject(vm, area));
                         vlan = std::make_unique<VlanInfo>(43, VLAN_PRM_IFINDEX, L"data");
                         neighbor.state = 1;
                         neighbor.ifIndex = 9;
                         area.lsaCount = 0;
                         return value;
                      }),
             L"voice 1 FULL 3 5");
}

TEST_F(InventoryRecordTest, VlanOfADeletedNodeKeepsItsIdAndNameWithoutMembers)
{
   VlanInfo vlan(42, VLAN_PRM_IFINDEX, L"voice");
   vlan.add(1, true);
   vlan.resolvePort(0, InterfacePhysicalLocation(), 1, port->getId());
   // The node and its interfaces leave the index once the object is made.
   EXPECT_EQ(OnRecord(L"v = $record; return v->id .. ' ' .. v->name .. ' ' .. typeof(v->interfaces) .. ' ' .. v->interfaces->size;",
                      [&vlan, this](OVSL_VM *vm)
                      {
                         OVSL_Value *value = CreateVlanScriptObject(vm, vlan, node->getId());
                         // Emptying the store after the object is made shows when members are
                         // looked up: a list gathered at creation would hold ge-1, while one
                         // resolved on reading finds nothing and is an empty array.
                         ResetObjectStore();
                         return value;
                      }),
             L"42 voice array 0");
}

TEST_F(InventoryRecordTest, ObjectsARecordLeadsToAreHiddenFromAUserWhoMayNotReadThem)
{
   std::shared_ptr<Interface> second = AddPort(L"ge-2", 2);
   // An empty list that inherits nothing: nobody may read them.
   OVCPMessage closed;
   // The new list replaces whatever access was set on the objects before, and with inheritance off
   // nothing comes down from their parents either.
   closed.setField(VID_ACL_SIZE, 0u);
   closed.setField(VID_INHERIT_RIGHTS, static_cast<int16_t>(0));
   ASSERT_EQ(second->modifyFromMessage(closed, nullptr), 0u);
   ASSERT_EQ(spareNode->modifyFromMessage(closed, nullptr), 0u);
   VlanInfo vlan(42, VLAN_PRM_IFINDEX, L"voice");
   vlan.add(1, true);
   vlan.add(2, true);
   vlan.resolvePort(0, InterfacePhysicalLocation(), 1, port->getId());
   vlan.resolvePort(1, InterfacePhysicalLocation(), 2, second->getId());
   OSPFNeighbor neighbor{InetAddress::parse(L"10.60.0.2"), 0, spareNode->getId(), 0, 0, 0, false, 8};
   const struct
   {
      ScriptUser user;
      const wchar_t *expected; // members, neighbour's node
   } cases[] = {
       {ScriptUser::NONE, L"2 spare-node"},
       {ScriptUser::VIEWER, L"1 null"},
   };
   for (const auto &c : cases)
   {
      // The node is fetched once and tested for null before its name is read, because the viewer's
      // run gets no node.
      EXPECT_EQ(OnRecord(L"n = $neighbor->node; return $record->interfaces->size .. ' ' .. ((n == null) ? 'null' : n->name);",
                         [&](OVSL_VM *vm)
                         {
                            vm->setGlobalVariable(OVSL_Identifier("$neighbor"), CreateOSPFNeighborScriptObject(vm, neighbor));
                            return CreateVlanScriptObject(vm, vlan, node->getId());
                         },
                         c.user),
                c.expected);
   }
}
} // namespace
