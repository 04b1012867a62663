// What the cases of the collected-data benchmark share: the server core's
// client sessions in this process on a schema of the bench's own on the
// PostgreSQL server (the one psql reads beside them), a node whose values
// lie in its own table as an installation keeps them, and test clients
// connected to the client listener, their key exchanged, that the server
// takes for logins of the system user.
#pragma once

#include "bench-target.h"

#include <ovcore-nodes-node.h>

#include <memory>
#include <string>

class OVCPTestClient;

struct DcReadServer
{
   std::unique_ptr<BenchTarget> sessions;
   std::shared_ptr<Node> node;
   // For psql: the connection's options and the schema the tables are in.
   std::string psqlConnection;
   std::string schema;
};

// Null when the server or PostgreSQL cannot be had (reported).
std::unique_ptr<DcReadServer> StartDcReadServer();
// A single-value item of the node whose values are stored as integers.
uint32_t AddItem(DcReadServer &server, const wchar_t *name);
// A client connected, encrypted and logged in as the system user; null
// when it cannot be.
std::unique_ptr<OVCPTestClient> ConnectClient(DcReadServer &server);
