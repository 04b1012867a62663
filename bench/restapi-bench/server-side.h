// The server side of the web API benchmark: the core on a SQLite file made
// by the creation scripts, the web API with the restapi module loaded from
// the build, a user who may read the benchmark's objects and push to its
// items, and the objects: 100,000 named for the search, a node whose item
// holds the 30 days of history in the database, and nodes of push items
// (one set of 1,000 for each of the load's threads; the first set's first
// 500 have a last value for the bulk read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ItemRef
{
   uint32_t objectId;
   uint32_t dciId;
};

struct ServerSide
{
   uint16_t port = 0;
   std::string token;
   ItemRef history{};
   std::vector<std::vector<ItemRef>> pushSets;
};

// False when something of it cannot be had (reported).
bool StartServerSide(ServerSide *server, int64_t historyEnd, int pushSets);
// The values the pushes left to the database writers: the push rate is the
// handler's, and the writers take them after it.
void PrintWriterBacklog();
void StopServerSide();
