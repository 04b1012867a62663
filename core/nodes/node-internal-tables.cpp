// The internal tables a node answers: what server modules give first, then
// its own records, its topology caches and, on the management node, the
// server's own tables.
#include "node-internal-tables.h"
#include "ovcore-ai-usage.h"
#include "ovcore-business-observation-hosts.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-events-nc.h"
#include "ovcore-events-statistics.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-server-readers.h"
#include "node-client-view-internal.h"

#include <ovtable.h>

#include <cwchar>

using NodeTableReader = DataCollectionError (*)(Node &node, std::shared_ptr<Table> *result);

// Adapts the reference taken by NodeTableReader to the pointer that GetNodeObservationPointsTable
// expects.
static DataCollectionError ReadObservationPoints(Node &node, std::shared_ptr<Table> *result)
{
   return GetNodeObservationPointsTable(&node, result);
}

// The server's own tables belong to its management node only.
static bool IsManagementNode(const Node &node)
{
   return (node.getCapabilities() & NC_IS_LOCAL_MGMT) != 0;
}

// Common path of the "Server." tables: it checks the node, creates the table and lets the given
// function fill it. On a node that is not the management node the fill function is not called and
// the caller's result is left untouched.
static DataCollectionError FillServerTable(const Node &node, void (*fill)(Table *), std::shared_ptr<Table> *result)
{
   if (!IsManagementNode(node))
      return DCE_NOT_SUPPORTED;
   auto table = std::make_shared<Table>();
   // The table is filled while only this function holds it, and handed over afterwards, so the
   // caller never sees it half built.
   fill(table.get());
   *result = std::move(table);
   return DCE_SUCCESS;
}

static void FillEventProcessorsTable(Table *table)
{
   // The column indexes used by the set calls below follow the order of these addColumn calls.
   // Inserting a column in the middle means renumbering each later set.
   table->addColumn(L"ID", DCI_DATA_TYPE_INT32, L"ID", true);
   table->addColumn(L"BINDINGS", DCI_DATA_TYPE_UINT32, L"Bindings");
   table->addColumn(L"QUEUE_SIZE", DCI_DATA_TYPE_UINT32, L"Queue Size");
   table->addColumn(L"AVG_WAIT_TIME", DCI_DATA_TYPE_UINT32, L"Avg. Wait Time");
   table->addColumn(L"MAX_WAIT_TIME", DCI_DATA_TYPE_UINT32, L"Max Wait Time");
   table->addColumn(L"PROCESSED_EVENTS", DCI_DATA_TYPE_COUNTER64, L"Processed Events");
   // Workers have no number of their own in the statistics read here, so the ID is the position in
   // the returned list, counted from 1: three entries give IDs 1, 2 and 3.
   int32_t worker = 0;
   for (const EventProcessingThreadStats &stats : GetEventProcessingThreadStats())
   {
      // The set calls write to the row added last, so this has to come first for each worker.
      table->addRow();
      table->set(0, ++worker);
      table->set(1, stats.bindings);
      table->set(2, stats.queueSize);
      table->set(3, stats.averageWaitTime);
      table->set(4, stats.maxWaitTime);
      table->set(5, stats.processedEvents);
   }
}

static DataCollectionError ReadAIProviders(Node &node, std::shared_ptr<Table> *result)
{
   return FillServerTable(node, GetLLMProvidersTable, result);
}

static DataCollectionError ReadEventProcessors(Node &node, std::shared_ptr<Table> *result)
{
   return FillServerTable(node, FillEventProcessorsTable, result);
}

static DataCollectionError ReadNotificationChannels(Node &node, std::shared_ptr<Table> *result)
{
   return FillServerTable(node, GetNotificationChannels, result);
}

static DataCollectionError ReadQueues(Node &node, std::shared_ptr<Table> *result)
{
   return FillServerTable(node, FillManagementServerQueues, result);
}

// The base class is asked first, and only its DCE_NOT_SUPPORTED leads to the list below. A
// reader's own error is returned as it is, so a known name with a missing source is told apart
// from an unknown name only by the error that reader picks.
DataCollectionError Node::getInternalTable(const wchar_t *name, std::shared_ptr<Table> *result)
{
   DataCollectionError rc = DataCollectionTarget::getInternalTable(name, result);
   if (rc != DCE_NOT_SUPPORTED)
      return rc;

   // In the order they are asked; names compared without regard to case.
   static const struct
   {
      const wchar_t *name;
      // A plain function pointer; the lambda in the list converts to it only because it captures
      // nothing.
      NodeTableReader read;
   } tables[] = {
       {L"Traffic.ObservationPoints", ReadObservationPoints},
       {L"Hardware.Components",
        [](Node &node, std::shared_ptr<Table> *table) { return NodeClientView::readHardwareComponentsTable(node, table); }},
       {L"Network.Interfaces", ReadInterfacesTable},
       {L"Topology.OSPF.Areas", ReadOspfAreasTable},
       {L"Topology.OSPF.Neighbors", ReadOspfNeighborsTable},
       {L"Topology.RoutingTable", ReadRoutingTable},
       {L"Topology.SwitchForwardingDatabase", ReadForwardingDatabaseTable},
       {L"Topology.WirelessStations", ReadWirelessStationsTable},
       {L"Server.AI.Providers", ReadAIProviders},
       {L"Server.EventProcessors", ReadEventProcessors},
       {L"Server.NotificationChannels", ReadNotificationChannels},
       {L"Server.Queues", ReadQueues},
   };
   for (const auto &table : tables)
   {
      // wcscasecmp gives 0 for equal names. The whole name has to match: unlike the patterns of
      // getInternalMetric, these entries take no wildcards or arguments.
      if (!wcscasecmp(table.name, name))
         return table.read(*this, result);
   }
   return DCE_NOT_SUPPORTED;
}

// A null component list means there is nothing to report from yet and gives DCE_COLLECTION_ERROR,
// while a list that exists but is empty gives DCE_SUCCESS and a table without rows.
DataCollectionError NodeClientView::readHardwareComponentsTable(const Node &node, std::shared_ptr<Table> *result)
{
   // Held until the table is complete, because the loop walks the node's own component list
   // through raw pointers and a replacement of that list would leave them dangling.
   LockGuard guard(node.m_mutex);
   if (node.m_inventory.hardwareComponents == nullptr)
      return DCE_COLLECTION_ERROR;
   auto table = std::make_shared<Table>();
   table->addColumn(L"CATEGORY", DCI_DATA_TYPE_STRING, L"Category", true);
   table->addColumn(L"INDEX", DCI_DATA_TYPE_UINT32, L"Index", true);
   table->addColumn(L"TYPE", DCI_DATA_TYPE_STRING, L"Type");
   table->addColumn(L"VENDOR", DCI_DATA_TYPE_STRING, L"Vendor");
   table->addColumn(L"MODEL", DCI_DATA_TYPE_STRING, L"Model");
   table->addColumn(L"CAPACITY", DCI_DATA_TYPE_UINT64, L"Capacity");
   table->addColumn(L"PART_NUMBER", DCI_DATA_TYPE_STRING, L"Part number");
   table->addColumn(L"SERIAL_NUMBER", DCI_DATA_TYPE_STRING, L"Serial number");
   table->addColumn(L"LOCATION", DCI_DATA_TYPE_STRING, L"Location");
   table->addColumn(L"DESCRIPTION", DCI_DATA_TYPE_STRING, L"Description");
   // Replaces a null text with an empty string for the optional properties, so that the set calls
   // are not given a null pointer. Category name, index and capacity are passed directly.
   auto text = [](const wchar_t *value) { return (value != nullptr) ? value : L""; };
   for (const HardwareComponent *component : *node.m_inventory.hardwareComponents)
   {
      // Cells go by position, in the order of the columns declared above.
      table->addRow();
      table->set(0, component->getCategoryName());
      table->set(1, component->getIndex());
      table->set(2, text(component->getType()));
      table->set(3, text(component->getVendor()));
      table->set(4, text(component->getModel()));
      table->set(5, component->getCapacity());
      table->set(6, text(component->getPartNumber()));
      table->set(7, text(component->getSerialNumber()));
      table->set(8, text(component->getLocation()));
      table->set(9, text(component->getDescription()));
   }
   *result = std::move(table);
   return DCE_SUCCESS;
}
