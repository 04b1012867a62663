// The script class "Node": its inventory, interfaces, OSPF and wireless attributes, and the
// method that lists installed packages through a filter.
#include "ovcore-script-objects-node.h"

#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

OVSL_NodeClass g_ovslNodeClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

Node &NodeOf(const Object &object)
{
   return static_cast<Node &>(*object);
}

bool HasCapability(const Object &object, uint64_t capability)
{
   return (NodeOf(object).getCapabilities() & capability) != 0;
}

OVSL_Value *WirelessDomainOf(const Object &object, OVSL_VM *vm)
{
   std::shared_ptr<WirelessDomain> domain = NodeOf(object).getWirelessDomain();
   return (domain != nullptr) ? domain->createOVSLObject(vm) : vm->createValue();
}

const OVSL_AttributeReader<Object> s_nodeAttributes[] = {
    {"agentCertificateFingerprint",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getAgentCertificateFingerprint().cstr()); }},
    {"componentAssets", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getComponentAssetsForOVSL(vm); }},
    {"hardwareComponents", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getHardwareComponentsForOVSL(vm); }},
    {"interfaces", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getInterfacesForOVSL(vm); }},
    {"isDecommissioned", [](const Object &o, OVSL_VM *vm) { return vm->createValue(NodeOf(o).getDecommissionTime() != 0); }},
    {"ospfAreas",
     [](const Object &o, OVSL_VM *vm) { return HasCapability(o, NC_IS_OSPF) ? NodeOf(o).getOSPFAreasForOVSL(vm) : vm->createValue(); }},
    {"ospfNeighbors",
     [](const Object &o, OVSL_VM *vm) { return HasCapability(o, NC_IS_OSPF) ? NodeOf(o).getOSPFNeighborsForOVSL(vm) : vm->createValue(); }},
    {"softwarePackages", [](const Object &o, OVSL_VM *vm) { return NodeOf(o).getSoftwarePackagesForOVSL(vm); }},
    {"wirelessDomain", WirelessDomainOf},
    {"wirelessDomainId",
     [](const Object &o, OVSL_VM *vm)
     {
        std::shared_ptr<WirelessDomain> domain = NodeOf(o).getWirelessDomain();
        return vm->createValue((domain != nullptr) ? domain->getId() : 0u);
     }},
    {"wirelessStations", [](const Object &o, OVSL_VM *vm)
     { return HasCapability(o, NC_IS_WIFI_CONTROLLER | NC_IS_WIFI_AP) ? NodeOf(o).getWirelessStationsForOVSL(vm, 0) : vm->createValue(); }},
};

// getInstalledPackages([filter[, isRegex]]): a null filter is none.
int GetInstalledPackages(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 2)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const wchar_t *filter = nullptr;
   if ((argc > 0) && !argv[0]->isNull())
   {
      if (!argv[0]->isString())
         return OVSL_ERR_NOT_STRING;
      filter = argv[0]->getValueAsCString();
   }
   bool isRegex = (argc > 1) && argv[1]->isTrue();
   *result = NodeOf(OVSL_NetObjClass::objectOf(object)).getInstalledPackagesForOVSL(vm, filter, isRegex);
   return OVSL_ERR_SUCCESS;
}
} // namespace

OVSL_NodeClass::OVSL_NodeClass()
{
   setName(L"Node");
   m_methods.emplace(OVSL_Identifier("getInstalledPackages"), OVSL_ExtMethod{GetInstalledPackages, -1});
}

OVSL_Value *OVSL_NodeClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_nodeAttributes);
}
