// The node's hardware identity and its software inventory, refreshed by the
// configuration poll: what changed is told to the poll, the log and the
// event rules.
#include "ovcore-comm-device-context.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-poller-info.h"
#include "node-identity-internal.h"

#include <ovlog.h>
#include <ovsnmp-transport.h>
#include <ovsrv-component.h>
#include <ovsrvndd.h>
#include <ovtable.h>
#include <ovtext.h>

#include <cstring>
#include <memory>

#define DEBUG_TAG_INVENTORY L"poll.conf"

// Physical classes of the ENTITY-MIB. Only these two describe the device as a whole, so other
// classes are not used as a source of its identity.
#define ENTITY_CLASS_CHASSIS 3
#define ENTITY_CLASS_STACK 11

// Stores the value and returns true only when it differs from the stored one. The caller holds the
// node's mutex, as the field is part of the node's shared state.
bool NodeIdentitySteps::updateSystemHardwareProperty(Node &node, SharedString &field, const wchar_t *value, const wchar_t *label,
                                                     uint32_t requestId)
{
   if (field.equals(value))
      return false;
   // An empty value still replaces the old one and counts as a change, but no message is sent for
   // it.
   if (*value != 0)
      node.sendPollerMsg(L"   System hardware %ls set to %ls\r\n", label, value);
   field = SharedString(value);
   return true;
}

// Fills gaps only: a field that already has text keeps it, which gives the driver's data priority
// over the ENTITY-MIB. A text longer than the field is cut to size - 1 characters.
static void FillFromText(wchar_t *field, size_t size, const wchar_t *text)
{
   if ((field[0] == 0) && (text != nullptr))
      wcslcpy(field, text, size);
}

// The product code is not tested, since the ENTITY-MIB step has no source for it and could not
// close that gap.
static bool IsIdentityIncomplete(const DeviceHardwareInfo &info)
{
   return (info.vendor[0] == 0) || (info.productName[0] == 0) || (info.productVersion[0] == 0) || (info.serialNumber[0] == 0);
}

// Gaps the driver left, filled from the chassis of the ENTITY-MIB tree;
// true when the identity holds something afterwards.
bool NodeIdentitySteps::fillHardwareInfoFromEntityMib(const Node &node, DeviceHardwareInfo *info)
{
   // The component pointers below lead into a tree owned by the node, so the lock has to last
   // until the last text is copied.
   LockGuard guard(node.m_mutex);
   const Component *component = (node.m_inventory.components != nullptr) ? node.m_inventory.components->root : nullptr;
   if (component == nullptr)
      return false;
   // A stack with a single chassis is described by that chassis. With two or more members no
   // single one stands for the device, so the stack entry itself is used.
   if ((component->componentClass == ENTITY_CLASS_STACK) && (component->children.size() == 1) &&
       (component->children.get(0)->componentClass == ENTITY_CLASS_CHASSIS))
      component = component->children.get(0);
   if ((component->componentClass != ENTITY_CLASS_CHASSIS) && (component->componentClass != ENTITY_CLASS_STACK))
      return false;
   FillFromText(info->vendor, 128, component->vendor);
   // An empty model counts as missing, so the description becomes the product name; otherwise the
   // field could stay blank although a usable text exists.
   bool hasModel = (component->model != nullptr) && (component->model[0] != 0);
   FillFromText(info->productName, 128, hasModel ? component->model : component->description);
   FillFromText(info->productVersion, 16, component->firmware);
   FillFromText(info->serialNumber, 32, component->serial);
   // The test looks at the whole identity, not only at what was added here, so it is also true
   // when the driver had supplied the values.
   return (info->productVersion[0] != 0) || (info->productName[0] != 0) || (info->vendor[0] != 0) || (info->serialNumber[0] != 0);
}

// Each property is a separate agent metric, and one success is enough for true. An agent that
// knows the manufacturer but not the serial number gives a partial identity, and the SNMP path is
// then not tried.
bool NodeIdentitySteps::readHardwareInfoFromAgent(Node &node, DeviceHardwareInfo *info)
{
   struct
   {
      const wchar_t *metric;
      wchar_t *field;
      size_t size;
   } reads[] = {{L"Hardware.System.Manufacturer", info->vendor, 128},
                {L"Hardware.System.Product", info->productName, 128},
                {L"Hardware.System.ProductCode", info->productCode, 32},
                {L"Hardware.System.Version", info->productVersion, 16},
                {L"Hardware.System.SerialNumber", info->serialNumber, 128}};
   bool answered = false;
   for (const auto &read : reads)
   {
      // A failed read may have left something in the buffer, so the field is emptied to keep it
      // out of the stored properties.
      if (node.getMetricFromAgent(read.metric, read.field, read.size) == DCE_SUCCESS)
         answered = true;
      else
         read.field[0] = 0;
   }
   return answered;
}

// The driver is asked first, and the ENTITY-MIB fills what it left out or stands in when there is
// no transport, no driver or no answer.
bool NodeIdentitySteps::readHardwareInfoOverSnmp(Node &node, DeviceHardwareInfo *info)
{
   bool found = false;
   NetworkDeviceDriver *driver = node.getDriver();
   std::unique_ptr<SNMP_Transport> transport = node.createSnmpTransport();
   if ((transport != nullptr) && (driver != nullptr))
   {
      // The context is given a raw pointer to the transport. Being declared in this inner block,
      // it is destroyed before the transport that the unique_ptr owns.
      NodeDeviceContext context(std::static_pointer_cast<Node>(node.self()), transport.get());
      found = driver->getHardwareInformation(&context, &node, nullptr, info);
   }
   // The fill call stands left of the || so that it runs even when found is already true. If the
   // driver gave only a vendor and the component tree adds nothing, the result remains true.
   if ((!found || IsIdentityIncomplete(*info)) && ((node.getCapabilities() & NC_HAS_ENTITY_MIB) != 0))
      found = fillHardwareInfoFromEntityMib(node, info) || found;
   return found;
}

// Sources are tried in order, agent and then SNMP, and the stored properties change only after one
// has answered. When both fail the old values stay. The return value says whether a property
// changed, not whether the read worked.
bool Node::updateSystemHardwareInformation(PollerInfo *poller, uint32_t requestId)
{
   uint64_t capabilities = getCapabilities();
   if ((capabilities & NC_IS_ETHERNET_IP) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG_INVENTORY, 5, L"ConfPoll(%ls): skipping Node::updateSystemHardwareInformation for EtherNet/IP device",
                      name);
      return false;
   }
   if (poller != nullptr)
      poller->setStatus(L"hardware check");
   sendPollerMsg(L"Updating general system hardware information\r\n");
   DeviceHardwareInfo info;
   // Zeroed so that fields no source fills are empty strings; the gap tests and the comparison
   // with the stored values depend on that.
   memset(&info, 0, sizeof(info));
   bool found = ((capabilities & NC_IS_NATIVE_AGENT) != 0) && NodeIdentitySteps::readHardwareInfoFromAgent(*this, &info);
   if (!found)
   {
      if ((capabilities & NC_IS_SNMP) == 0)
         return false;
      // Starts the SNMP path from a blank structure, so nothing left by the agent attempt can pass
      // for a driver's answer.
      memset(&info, 0, sizeof(info));
      if (!NodeIdentitySteps::readHardwareInfoOverSnmp(*this, &info))
         return false;
   }
   ovlog_debug_tag(DEBUG_TAG_INVENTORY, 5,
                   L"ConfPoll(%ls): system hardware information: vendor=%ls product=%ls pcode=%ls version=%ls serial=%ls", name,
                   info.vendor, info.productName, info.productCode, info.productVersion, info.serialNumber);
   bool changed;
   {
      // Taken only now, after the agent and SNMP reads, so slow network calls do not block other
      // users of the node. One lock covers all five properties, which lets readers under the mutex
      // see a consistent set.
      LockGuard guard(m_mutex);
      changed = NodeIdentitySteps::updateSystemHardwareProperty(*this, m_system.vendor, info.vendor, L"vendor", requestId);
      // The update is the left operand of || here and below, so it runs even if an earlier
      // property has changed. With the operands swapped, a new vendor would stop the later
      // properties from being stored.
      changed =
          NodeIdentitySteps::updateSystemHardwareProperty(*this, m_system.productName, info.productName, L"product name", requestId) ||
          changed;
      changed =
          NodeIdentitySteps::updateSystemHardwareProperty(*this, m_system.productCode, info.productCode, L"product code", requestId) ||
          changed;
      changed = NodeIdentitySteps::updateSystemHardwareProperty(*this, m_system.productVersion, info.productVersion, L"product version",
                                                                requestId) ||
                changed;
      changed =
          NodeIdentitySteps::updateSystemHardwareProperty(*this, m_system.serialNumber, info.serialNumber, L"serial number", requestId) ||
          changed;
   }
   if (changed)
      setModified(CHANGE_NODE_PROPERTIES);
   return changed;
}

// The packages of the agent's table, sorted, without repeated entries.
static std::unique_ptr<ObjectArray<SoftwarePackage>> PackagesFromTable(const Table &table, const Node &node)
{
   // The array owns its packages, so those created from the rows are freed with it. Rows that
   // yield no package are skipped, so the array can be shorter than the table.
   auto packages = std::make_unique<ObjectArray<SoftwarePackage>>(table.getNumRows(), 16, Ownership::True);
   for (int row = 0; row < table.getNumRows(); row++)
   {
      SoftwarePackage *package = SoftwarePackage::createFromTableRow(table, row);
      if (package != nullptr)
         packages->add(package);
   }
   // The scan below stops at the first entry with another name or user, so it finds repeats only
   // if sorting has put entries of one package and user side by side.
   packages->sort(CompareSoftwarePackages);
   for (int i = 0; i < packages->size(); i++)
   {
      const SoftwarePackage *package = packages->get(i);
      for (int j = i + 1; (j < packages->size()) && packages->get(j)->getName().equals(package->getName()) &&
                          packages->get(j)->getUserName().equals(package->getUserName());)
      {
         // Different versions of one package may be installed together and are kept. For versions
         // 1.0, 1.0, 2.0 the second 1.0 is removed and 2.0 stays.
         if (!packages->get(j)->getVersion().equals(package->getVersion()))
         {
            j++;
            continue;
         }
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG_INVENTORY,
                         L"Inconsistent software package data received from node %ls [%u]: duplicate entry for package %ls version %ls",
                         node.getName(), node.getId(), package->getName().cstr(), package->getVersion().cstr());
         // The index j is not advanced, because the next entry moves into the freed position.
         packages->remove(j);
      }
   }
   return packages;
}

// Gives an empty string for a package without a user, so the messages can append it
// unconditionally.
static String UserText(const SoftwarePackage &package)
{
   return package.getUserName().isEmpty() ? String() : String(L" for user ") + package.getUserName();
}

// One change of the list; an update takes the old package that follows it
// and answers how many records it consumed.
int NodeIdentitySteps::reportPackageChange(Node &node, const ObjectArray<SoftwarePackage> &changes, int index)
{
   const SoftwarePackage &p = *changes.get(index);
   String user = UserText(p);
   // Additions and removals take one record each and differ only in wording and event code.
   if (p.getChangeCode() != PACKAGE_CHANGE_UPDATED)
   {
      bool added = (p.getChangeCode() == PACKAGE_CHANGE_ADDED);
      ovlog_debug_tag(DEBUG_TAG_INVENTORY, 5,
                      added ? L"ConfPoll(%ls): new package %ls version %ls%ls" : L"ConfPoll(%ls): package %ls version %ls%ls removed",
                      node.name, p.getName().cstr(), p.getVersion().cstr(), user.cstr());
      node.sendPollerMsg(added ? L"   New package %ls version %ls%ls\r\n" : L"   Package %ls version %ls%ls removed\r\n",
                         p.getName().cstr(), p.getVersion().cstr(), user.cstr());
      EventBuilder(added ? SYS_PACKAGE_INSTALLED : SYS_PACKAGE_REMOVED, node.id)
          .param(L"name", p.getName().cstr())
          .param(L"version", p.getVersion().cstr())
          .param(L"user", p.getUserName().cstr())
          .post();
      return 1;
   }
   // In an update the record at index is the new package and the next one the old. Should the next
   // one be missing, the previous version is reported as empty.
   const SoftwarePackage *previous = (index + 1 < changes.size()) ? changes.get(index + 1) : nullptr;
   const wchar_t *previousVersion = (previous != nullptr) ? previous->getVersion().cstr() : L"";
   ovlog_debug_tag(DEBUG_TAG_INVENTORY, 5, L"ConfPoll(%ls): package %ls%ls updated (%ls -> %ls)", node.name, p.getName().cstr(),
                   user.cstr(), previousVersion, p.getVersion().cstr());
   node.sendPollerMsg(L"   Package %ls%ls updated (%ls -> %ls)\r\n", p.getName().cstr(), user.cstr(), previousVersion,
                      p.getVersion().cstr());
   EventBuilder(SYS_PACKAGE_UPDATED, node.id)
       .param(L"name", p.getName().cstr())
       .param(L"version", p.getVersion().cstr())
       .param(L"previousVersion", previousVersion)
       .param(L"user", p.getUserName().cstr())
       .post();
   // Skips the old package too, which would otherwise be reported as a change of its own. For the
   // list added A, new B, old B, removed C, the caller visits indexes 0, 1 and 3.
   return 2;
}

// Returns true when a list was read, whether or not packages changed. If the agent cannot give the
// table, the stored inventory is kept, so a failed read is not taken for the removal of each
// package.
bool Node::updateSoftwarePackages(PollerInfo *poller, uint32_t requestId)
{
   if ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
      return false;
   if (poller != nullptr)
      poller->setStatus(L"software check");
   sendPollerMsg(L"Reading list of installed software packages\r\n");
   std::shared_ptr<Table> table;
   if (getTableFromAgent(L"System.InstalledProducts", &table) != DCE_SUCCESS)
   {
      sendPollerMsg(L"\x7Fw"
                    L"Unable to get information about installed software packages\r\n");
      return false;
   }
   std::unique_ptr<ObjectArray<SoftwarePackage>> packages = PackagesFromTable(*table, *this);
   sendPollerMsg(L"\x7Fi"
                 L"Got information about %d installed software packages\r\n",
                 packages->size());

   // The agent request and the parsing are finished before this point. The lock covers comparison
   // and replacement together, so the list compared is the one being replaced.
   LockGuard guard(m_mutex);
   // On the first read there is nothing to compare with, so the list is stored without an event
   // for each installed package.
   if (m_inventory.softwarePackages != nullptr)
   {
      std::unique_ptr<ObjectArray<SoftwarePackage>> changes(CalculatePackageChanges(m_inventory.softwarePackages.get(), packages.get()));
      // The step is the number of records consumed, 1 or 2, which is why the loop header has no
      // increment.
      for (int i = 0; i < changes->size();)
         i += NodeIdentitySteps::reportPackageChange(*this, *changes, i);
   }
   // Has to follow the comparison, since the assignment destroys the old list and empties the
   // local pointer.
   m_inventory.softwarePackages = std::move(packages);
   setModified(CHANGE_SOFTWARE_INVENTORY);
   return true;
}
