// The server side of the web API benchmark: the build's own orvaned with
// the restapi module on a SQLite database its database tool made, or on a
// PostgreSQL database the operator made empty, as an operator runs it. The objects and values go in through the web API
// (objects and items by their routes, values by the push route); then the
// server is stopped and started again, so that the one measured has loaded
// them from its database.
#pragma once

#include "bench-server-database.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct ItemRef
{
   uint32_t objectId;
   uint32_t dciId;
};

struct ServerProcess;

struct ServerSide
{
   ServerProcess *process = nullptr;
   uint16_t port = 0;
   pid_t pid = 0;
   std::string token;
   ItemRef minutes{};
   ItemRef sparse{};
   // The container above the searched objects' groups.
   uint32_t topId = 0;
   std::vector<ItemRef> lastValues;
};

// False when something of it cannot be had (reported).
bool StartServerSide(ServerSide *server, int64_t historyEnd, const ServerDatabase &database);
void StopServerSide(ServerSide *server);
