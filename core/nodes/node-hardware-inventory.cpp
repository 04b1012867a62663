// The node's hardware inventory: read from its agent, compared with the
// kept list (each difference an event), stored in hardware_inventory and
// searched by serial number. The list is replaced under m_mutex.
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-load-slots.h"
#include "ovcore-objects-poller-info.h"
#include "node-identity-internal.h"
#include "node-persistence-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovtable.h>

#include <algorithm>
#include <vector>

static const wchar_t *TextOf(const wchar_t *text)
{
   return (text != nullptr) ? text : L"";
}

DataCollectionError NodeIdentitySteps::readHardwareComponentTable(Node &node, ObjectArray<HardwareComponent> *components, int32_t category,
                                                                  const wchar_t *tableName)
{
   std::shared_ptr<Table> table;
   DataCollectionError rc = node.getTableFromAgent(tableName, &table);
   if (rc != DCE_SUCCESS)
      return rc;
   int first = components->size();
   bool repeatedIndex = false;
   for (int row = 0; row < table->getNumRows(); row++)
   {
      auto component = new HardwareComponent(category, *table, row);
      for (int i = first; i < components->size() && !repeatedIndex; i++)
         repeatedIndex = components->get(i)->getIndex() == component->getIndex();
      components->add(component);
   }
   // An agent that numbers a class twice over would make its components
   // indistinguishable; their order in the table is the one left.
   if (repeatedIndex)
      for (int i = first; i < components->size(); i++)
         components->get(i)->setIndex(static_cast<uint32_t>(i - first));
   return DCE_SUCCESS;
}

// The agent did not answer, or failed inside: what the device has is
// unknown, which is not the same as having nothing.
static bool IsFailedRead(DataCollectionError rc)
{
   return (rc == DCE_COMM_ERROR) || (rc == DCE_COLLECTION_ERROR);
}

// One baseboard made of the four metrics, appended when any of them
// answered; a metric the agent does not know stays empty, one it failed
// to read fails the baseboard.
static DataCollectionError ReadBaseboard(Node *node, ObjectArray<HardwareComponent> *components)
{
   static const wchar_t *const metrics[] = {L"Hardware.Baseboard.Type", L"Hardware.Baseboard.Manufacturer", L"Hardware.Baseboard.Product",
                                            L"Hardware.Baseboard.SerialNumber"};
   wchar_t values[4][256];
   bool answered = false;
   for (int i = 0; i < 4; i++)
   {
      DataCollectionError rc = node->getMetricFromAgent(metrics[i], values[i], 256);
      if (IsFailedRead(rc))
         return rc;
      answered = (rc == DCE_SUCCESS) || answered;
      if (rc != DCE_SUCCESS)
         values[i][0] = 0;
   }
   if (!answered)
      return DCE_NOT_SUPPORTED;
   components->add(new HardwareComponent(HWC_BASEBOARD, 0, values[0], values[1], values[2], nullptr, values[3]));
   return DCE_SUCCESS;
}

// A category whose read failed keeps the components last read for it, so
// that one time-out does not report them removed and then added again.
static void KeepUnreadCategories(const ObjectArray<HardwareComponent> &kept, const std::vector<int32_t> &unread,
                                 ObjectArray<HardwareComponent> *components)
{
   for (const HardwareComponent *c : kept)
      if (std::find(unread.begin(), unread.end(), c->getCategory()) != unread.end())
         components->add(new HardwareComponent(*c));
}

void NodeIdentitySteps::reportHardwareChange(Node &node, const HardwareComponent &c)
{
   bool added = c.getChangeCode() == HW_CHANGE_ADDED;
   if (added)
   {
      ovlog_debug_tag(L"poll.conf", 5, L"ConfPoll(%ls): new hardware component \"%ls %ls (%ls)\" serial number %ls added", node.getName(),
                      c.getCategoryName(), TextOf(c.getModel()), TextOf(c.getType()), TextOf(c.getSerialNumber()));
      node.sendPollerMsg(L"   %ls %ls (%ls) added, serial number %ls\r\n", c.getCategoryName(), TextOf(c.getModel()), TextOf(c.getType()),
                         TextOf(c.getSerialNumber()));
   }
   else
   {
      ovlog_debug_tag(L"poll.conf", 5, L"ConfPoll(%ls): hardware component \"%ls %ls (%ls)\" serial number %ls removed", node.getName(),
                      c.getCategoryName(), TextOf(c.getModel()), TextOf(c.getType()), TextOf(c.getSerialNumber()));
      node.sendPollerMsg(L"   %ls %ls (%ls) removed, serial number %ls\r\n", c.getCategoryName(), TextOf(c.getModel()), TextOf(c.getType()),
                         TextOf(c.getSerialNumber()));
   }
   EventBuilder(added ? SYS_HARDWARE_COMPONENT_ADDED : SYS_HARDWARE_COMPONENT_REMOVED, node.id)
       .param(L"category", c.getCategoryName())
       .param(L"type", c.getType())
       .param(L"vendor", c.getVendor())
       .param(L"model", c.getModel())
       .param(L"location", c.getLocation())
       .param(L"partNumber", c.getPartNumber())
       .param(L"serialNumber", c.getSerialNumber())
       .param(L"capacity", c.getCapacity())
       .param(L"description", c.getDescription())
       .post();
}

// The hardware part of the configuration poll: the baseboard metrics
// and the five hardware tables of the node's agent. A read after the
// first one posts SYS_HARDWARE_COMPONENT_ADDED or
// SYS_HARDWARE_COMPONENT_REMOVED for every difference from the kept list,
// which the new one then replaces; a category whose read failed keeps its
// components. False, keeping the list, without an agent or when the agent
// answered none of them.
bool Node::updateHardwareComponents(PollerInfo *poller, uint32_t requestId)
{
   if ((getCapabilities() & NC_IS_NATIVE_AGENT) == 0)
      return false;
   if (poller != nullptr)
      poller->setStatus(L"hardware check");
   sendPollerMsg(L"Reading list of installed hardware components\r\n");

   auto components = std::make_unique<ObjectArray<HardwareComponent>>(0, 16, Ownership::True);
   std::vector<int32_t> unread;
   auto note = [&unread](int32_t category, DataCollectionError rc)
   {
      if (IsFailedRead(rc))
         unread.push_back(category);
      return rc == DCE_SUCCESS;
   };
   bool anyRead = note(HWC_BASEBOARD, ReadBaseboard(this, components.get()));
   static const std::pair<int32_t, const wchar_t *> tables[] = {{HWC_PROCESSOR, L"Hardware.Processors"},
                                                                {HWC_MEMORY, L"Hardware.MemoryDevices"},
                                                                {HWC_STORAGE, L"Hardware.StorageDevices"},
                                                                {HWC_BATTERY, L"Hardware.Batteries"},
                                                                {HWC_NETWORK_ADAPTER, L"Hardware.NetworkAdapters"}};
   for (const auto &[category, table] : tables)
      anyRead = note(category, NodeIdentitySteps::readHardwareComponentTable(*this, components.get(), category, table)) || anyRead;
   if (!anyRead)
   {
      sendPollerMsg(L"\x7Fw"
                    L"Cannot read hardware component information\r\n");
      return false;
   }
   sendPollerMsg(L"\x7Fi"
                 L"Received information on %d hardware components\r\n",
                 components->size());

   LockGuard guard(m_mutex);
   if (m_inventory.hardwareComponents != nullptr)
      KeepUnreadCategories(*m_inventory.hardwareComponents, unread, components.get());
   components->sort(CompareHardwareComponents);
   if (m_inventory.hardwareComponents != nullptr)
   {
      std::unique_ptr<ObjectArray<HardwareComponent>> changes(CalculateHardwareChanges(m_inventory.hardwareComponents.get(), components.get()));
      for (const HardwareComponent *c : *changes)
         NodeIdentitySteps::reportHardwareChange(*this, *c);
   }
   m_inventory.hardwareComponents = std::move(components);
   setModified(CHANGE_HARDWARE_INVENTORY);
   return true;
}

json_t *Node::getHardwareComponentsAsJSON() const
{
   LockGuard guard(m_mutex);
   if (m_inventory.hardwareComponents == nullptr)
      return nullptr;
   json_t *array = json_array();
   for (const HardwareComponent *c : *m_inventory.hardwareComponents)
      json_array_append_new(array, c->toJson());
   return array;
}

static const Component *FindComponentBySerial(const Component *component, const wchar_t *serialNumber)
{
   if (wcscmp(TextOf(component->serial), TextOf(serialNumber)) == 0)
      return component;
   for (int i = 0; i < component->children.size(); i++)
   {
      const Component *found = FindComponentBySerial(component->children.get(i), serialNumber);
      if (found != nullptr)
         return found;
   }
   return nullptr;
}

static void SetIdentification(const wchar_t *foundVendor, const wchar_t *foundModel, String *vendor, String *model)
{
   if (vendor != nullptr)
      *vendor = TextOf(foundVendor);
   if (model != nullptr)
      *model = TextOf(foundModel);
}

// Whether a component with that serial number is in the node's physical
// component tree or hardware inventory, with its vendor and model
// (outputs may be null, and stay untouched when none is found); the
// tree is searched first.
bool Node::getComponentIdentification(const wchar_t *serialNumber, String *vendor, String *model) const
{
   LockGuard guard(m_mutex);
   const Component *component =
       ((m_inventory.components != nullptr) && (m_inventory.components->root != nullptr)) ? FindComponentBySerial(m_inventory.components->root, serialNumber) : nullptr;
   if (component != nullptr)
   {
      SetIdentification(component->vendor, component->model, vendor, model);
      return true;
   }
   if (m_inventory.hardwareComponents == nullptr)
      return false;
   const HardwareComponent *found = m_inventory.hardwareComponents->findElement(
       [serialNumber](const HardwareComponent *c) { return wcscmp(TextOf(c->getSerialNumber()), TextOf(serialNumber)) == 0; });
   if (found == nullptr)
      return false;
   SetIdentification(found->getVendor(), found->getModel(), vendor, model);
   return true;
}

// The list exists only when the node has rows.
bool NodePersistence::loadHardwareComponents(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements)
{
   auto components = std::make_unique<ObjectArray<HardwareComponent>>(16, 16, Ownership::True);
   if (!node.loadCachedRows(hdb, preparedStatements, LOAD_SLOT_HARDWARE_INVENTORY,
                            L"SELECT category,component_index,hw_type,vendor,model,location,capacity,part_number,serial_number,"
                            L"description FROM hardware_inventory WHERE node_id=?",
                            [&components](db_result_t *result, int row) { components->add(new HardwareComponent(result, row)); }))
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load hardware information for node %ls [%u]", node.getName(), node.id);
      return false;
   }
   if (!components->isEmpty())
   {
      components->sort(CompareHardwareComponents);
      node.m_inventory.hardwareComponents = std::move(components);
   }
   return true;
}

bool NodePersistence::saveHardwareInventory(Node &node, db_handle_t *hdb)
{
   if (!ExecuteQueryOnObject(hdb, node.id, L"DELETE FROM hardware_inventory WHERE node_id=?"))
      return false;
   LockGuard guard(node.m_mutex);
   if (node.m_inventory.hardwareComponents == nullptr || node.m_inventory.hardwareComponents->isEmpty())
      return true;
   db_statement_t *insert =
       DBPrepareCached(hdb, L"INSERT INTO hardware_inventory (node_id,category,component_index,hw_type,vendor,model,"
                            L"location,capacity,part_number,serial_number,description) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
   if (insert == nullptr)
      return false;
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, node.id);
   bool saved = true;
   for (int i = 0; i < node.m_inventory.hardwareComponents->size() && saved; i++)
      saved = node.m_inventory.hardwareComponents->get(i)->saveToDatabase(insert);
   DBFreeStatement(insert);
   return saved;
}
