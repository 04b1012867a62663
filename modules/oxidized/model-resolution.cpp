// The choice of a node's Oxidized model: the user's own choice first, then
// the model of its device driver, a pattern of its system description, its
// vendor, and last the configured default.
#include "oxidized.h"

#include <ovcore-nodes-node.h>

#include <ovlog.h>
#include <ovunicode-string.h>
#include <ovsrvndd.h>
#include <ovtext.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
using ModelTable = std::vector<std::pair<std::wstring, std::string>>;

ModelTable s_driverModels;
ModelTable s_vendorModels;

struct SysDescrMapping
{
   wchar_t pattern[128];
   wchar_t model[64];
};

// Tried in this order: the first pattern found in the description wins.
const SysDescrMapping SYS_DESCR_MAPPINGS[] = {
    {L"Adaptive Security Appliance", L"asa"},
    {L"IOS-XR", L"iosxr"},
    {L"IOS XR", L"iosxr"},
    {L"NX-OS", L"nxos"},
    {L"Dell EMC Networking OS10", L"os10"},
    {L"OS10 Enterprise", L"os10"},
    {L"Force10", L"ftos"},
    {L"FTOS", L"ftos"},
    {L"ArubaOS-CX", L"aoscx"},
};

const char *FindModel(const ModelTable &table, const wchar_t *name)
{
   for (const auto &[key, model] : table)
      if (!ov_wcsicmp(key.c_str(), name))
         return model.c_str();
   return nullptr;
}
} // namespace

void BuildOxidizedModelTables()
{
   s_driverModels = {
       {L"CISCO-GENERIC", "ios"},
       {L"CATALYST-GENERIC", "ios"},
       {L"CATALYST-2900XL", "ios"},
       {L"CISCO-NEXUS", "nxos"},
       {L"CISCO-SB", "ciscosmb"},
       {L"CISCO-ESW", "ios"},
       {L"CISCO-WLC", "aireos"},
       {L"JUNIPER", "junos"},
       {L"NETSCREEN", "screenos"},
       {L"MIKROTIK", "routeros"},
       {L"HUAWEI-SW", "vrp"},
       {L"OPTIX", "vrp"},
       {L"FORTIGATE", "fortios"},
       {L"ARUBA-CX", "aoscx"},
       {L"ARUBA-SW", "aosw"},
       {L"PROCURVE", "procurve"},
       {L"H3C", "comware"},
       {L"HPSW", "procurve"},
       {L"EXTREME", "xos"},
       {L"DELL-FTOS", "ftos"},
       {L"DELL-OS10", "os10"},
       {L"DELL-PWC", "powerconnect"},
       {L"UBNT-AIRMAX", "airos"},
       {L"UBNT-EDGESW", "edgeswitch"},
       {L"HIRSCHMANN-HIOS", "hirschmann"},
       {L"HIRSCHMANN-CLASSIC", "hirschmann"},
       {L"DLINK", "dlink"},
       {L"TPLINK", "tplink"},
       {L"ELTEX", "eltex"},
       {L"EDGECORE-ESW", "edgecos"},
       {L"TELTONIKA", "openwrt"},
   };
   s_vendorModels = {
       {L"Cisco", "ios"},
       {L"Cisco Systems Inc.", "ios"},
       {L"Juniper Networks", "junos"},
       {L"MikroTik", "routeros"},
       {L"Huawei", "vrp"},
       {L"Fortinet", "fortios"},
       {L"HPE Aruba Networking", "aosw"},
       {L"Hewlett Packard Enterprise", "procurve"},
       {L"Extreme Networks", "xos"},
       {L"D-Link", "dlink"},
       {L"TP-Link", "tplink"},
       {L"Dell", "powerconnect"},
       {L"Ubiquiti", "edgeos"},
       {L"Ubiquiti, Inc.", "airos"},
       {L"Eltex Ltd.", "eltex"},
       {L"Moxa", "moxa"},
       {L"Hirschmann", "hirschmann"},
       {L"Teltonika", "openwrt"},
       {L"Edgecore", "edgecos"},
   };
}

std::string ResolveOxidizedModel(const OxidizedModelSources &node)
{
   if (!node.userModel.empty())
   {
      std::string model = WideToUTF8Prefix(node.userModel.c_str(), 63);
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"ResolveOxidizedModel(%ls [%u]): using user-set model \"%hs\" from custom attribute",
                      node.name.c_str(), node.id, model.c_str());
      return model;
   }

   const wchar_t *driverName = node.driverName.c_str();
   const char *driverModel = ((*driverName != 0) && ov_wcsicmp(driverName, L"GENERIC")) ? FindModel(s_driverModels, driverName) : nullptr;
   if (driverModel != nullptr)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"ResolveOxidizedModel(%ls [%u]): resolved model \"%hs\" via driver \"%ls\"",
                      node.name.c_str(), node.id, driverModel, driverName);
      return driverModel;
   }

   for (const SysDescrMapping &mapping : SYS_DESCR_MAPPINGS)
   {
      if (node.sysDescription.empty() || (ov_wcsistr(node.sysDescription.c_str(), mapping.pattern) == nullptr))
         continue;
      std::string model = WideToUTF8Prefix(mapping.model, 63);
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"ResolveOxidizedModel(%ls [%u]): resolved model \"%hs\" via sysDescr pattern \"%ls\"",
                      node.name.c_str(), node.id, model.c_str(), mapping.pattern);
      return model;
   }

   const char *vendorModel = !node.vendor.empty() ? FindModel(s_vendorModels, node.vendor.c_str()) : nullptr;
   if (vendorModel != nullptr)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"ResolveOxidizedModel(%ls [%u]): resolved model \"%hs\" via vendor \"%ls\"",
                      node.name.c_str(), node.id, vendorModel, node.vendor.c_str());
      return vendorModel;
   }
   return g_oxidizedSettings.defaultModel;
}

std::string ResolveOxidizedModel(const Node &node)
{
   NetworkDeviceDriver *driver = node.getDriver();
   return ResolveOxidizedModel(OxidizedModelSources{node.getName(), node.getId(), node.getCustomAttribute(ATTR_OXIDIZED_USER_MODEL).cstr(),
                                                    (driver != nullptr) ? driver->getName() : L"", node.getSysDescription().cstr(),
                                                    node.getVendor().cstr()});
}
