// The server side of the OTLP benchmark, as a user runs it: the build's
// orvaned on a SQLite database that the database manager made, with the
// restapi and otlp modules, the rule that matches a resource's "host.name"
// to a node's name, eight nodes of 1,000 plain OTLP items each and a node
// whose prototype makes an item for each series of one metric, on SQLite or
// an empty PostgreSQL database, in the per-object layout or the single
// tables, as the database's metadata chooses before the server starts. A first run
// of the server makes the nodes, the prototype and each node's first item
// through the web API, the bench copies that item's rows for the others;
// the measured server is a second run that loads them all from the
// database, pinned to the processors given. The bench reads what the writers
// stored from the database itself (store-statements.h).
#pragma once

#include "orvaned-process.h"
#include "store-statements.h"
#include "web-api-client.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The server logs every statement that takes as long or longer.
constexpr int BENCH_LONG_STATEMENT_MS = 50;

struct ServerSide
{
   TestFolder folder;
   std::unique_ptr<OrvanedProcess> process;
   WebEndpoint endpoint;
   std::string token;
   std::vector<uint32_t> nodeIds;     // the plain nodes, then the prototype's
   std::vector<uint32_t> lastItemIds; // of each plain node: the item of its last metric
   StoreLocation store;
   bool singleTable = false;
};

// False when it cannot be had (reported).
bool StartServerSide(ServerSide *side, const std::string &processors, const ServerDatabase &database, bool singleTable);

// The values of the node stored with the time, of the item or of any item (0).
int StoredValues(const ServerSide &side, uint32_t nodeId, uint32_t itemId, int64_t timeMs);
// The values of every node stored so far, -1 when they cannot be read.
long long StoredRows(const ServerSide &side);
void StopServerSide(ServerSide *side);
