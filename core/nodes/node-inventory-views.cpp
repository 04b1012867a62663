// The node's inventories as JSON and as message fields, and the serial
// numbers of its parts, for clients and other subsystems.
#include "ovcore-classes-wirelessdomain.h"
#include "ovcore-nodes-node.h"
#include "package-filter.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstrset.h>

// Packages and components take ten and 64 field identifiers each.
#define PACKAGE_FIELD_STEP 10
#define HARDWARE_FIELD_STEP 64

// What the node's inventory, wireless and OSPF data look like to clients,
// scripts and other subsystems (node-inventory-views*.cpp), its JSON
// views (node-json*.cpp), its named attributes, data reconciliation and
// decommissioning. Every view copies under the node's lock and builds
// from the copy; new values are the caller's.
//
// Inventories as JSON: null when never collected; packages whose name or
// description holds the filter, case-blind (null: all).
json_t *Node::getSoftwarePackagesAsJSON(const wchar_t *filter) const
{
   LockGuard guard(m_mutex);
   if (m_inventory.softwarePackages == nullptr)
      return nullptr;
   PackageFilter packageFilter(filter, PackageFilter::Kind::SUBSTRING);
   json_t *packages = json_array();
   for (const SoftwarePackage *package : *m_inventory.softwarePackages)
   {
      if (packageFilter.matches(*package))
         json_array_append_new(packages, package->toJson());
   }
   return packages;
}

json_t *Node::getRadioInterfacesAsJson() const
{
   LockGuard guard(m_mutex);
   json_t *radios = json_array();
   for (int i = 0; (m_inventory.radioInterfaces != nullptr) && (i < m_inventory.radioInterfaces->size()); i++)
      json_array_append_new(radios, m_inventory.radioInterfaces->get(i)->toJson());
   return radios;
}

void Node::writePackageListToMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_mutex);
   if (m_inventory.softwarePackages == nullptr)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_NO_SOFTWARE_PACKAGE_DATA));
      return;
   }
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_inventory.softwarePackages->size()));
   for (int i = 0; i < m_inventory.softwarePackages->size(); i++)
      m_inventory.softwarePackages->get(i)->fillMessage(msg, VID_LIST_BASE + static_cast<uint32_t>(i) * PACKAGE_FIELD_STEP);
   msg->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
}

void Node::writeHardwareListToMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_mutex);
   if (m_inventory.hardwareComponents == nullptr)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_NO_HARDWARE_DATA));
      return;
   }
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(m_inventory.hardwareComponents->size()));
   for (int i = 0; i < m_inventory.hardwareComponents->size(); i++)
      m_inventory.hardwareComponents->get(i)->fillMessage(msg, VID_LIST_BASE + static_cast<uint32_t>(i) * HARDWARE_FIELD_STEP);
   msg->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
}

static void AddTreeSerialNumbers(const Component *component, StringSet *serials)
{
   if ((component->serial != nullptr) && (*component->serial != 0))
      serials->add(component->serial);
   for (int i = 0; i < component->children.size(); i++)
      AddTreeSerialNumbers(component->children.get(i), serials);
}

StringSet *Node::getComponentSerialNumbers() const
{
   LockGuard guard(m_mutex);
   bool hasTree = (m_inventory.components != nullptr) && (m_inventory.components->root != nullptr);
   if (!hasTree && (m_inventory.hardwareComponents == nullptr))
      return nullptr;
   auto serials = new StringSet();
   if (hasTree)
      AddTreeSerialNumbers(m_inventory.components->root, serials);
   for (int i = 0; (m_inventory.hardwareComponents != nullptr) && (i < m_inventory.hardwareComponents->size()); i++)
   {
      const wchar_t *serial = m_inventory.hardwareComponents->get(i)->getSerialNumber();
      if ((serial != nullptr) && (*serial != 0))
         serials->add(serial);
   }
   if ((m_system.serialNumber.cstrOrNull() != nullptr) && (*m_system.serialNumber.cstr() != 0))
      serials->remove(m_system.serialNumber.cstr());
   return serials;
}

std::shared_ptr<WirelessDomain> Node::getWirelessDomain() const
{
   for (const std::shared_ptr<NObject> &parent : parentListSnapshot())
   {
      auto object = std::static_pointer_cast<NetObj>(parent);
      if (object->getObjectClass() == OBJECT_WIRELESSDOMAIN)
         return std::static_pointer_cast<WirelessDomain>(object);
   }
   return nullptr;
}
