// The node's internal tables built from its topology caches, OSPF records
// and child objects (node-topology-tables.cpp). Each gives SUCCESS with a
// new table, or the error the node's capabilities call for when the source
// is missing.
#pragma once

#include "ovcore-datacoll-error.h"

#include <memory>

class Node;
class Table;

DataCollectionError ReadInterfacesTable(Node &node, std::shared_ptr<Table> *result);
DataCollectionError ReadOspfAreasTable(Node &node, std::shared_ptr<Table> *result);
DataCollectionError ReadOspfNeighborsTable(Node &node, std::shared_ptr<Table> *result);
DataCollectionError ReadRoutingTable(Node &node, std::shared_ptr<Table> *result);
DataCollectionError ReadForwardingDatabaseTable(Node &node, std::shared_ptr<Table> *result);
DataCollectionError ReadWirelessStationsTable(Node &node, std::shared_ptr<Table> *result);
