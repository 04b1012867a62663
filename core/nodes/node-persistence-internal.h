// The node's own steps of its rows: the nodes row bound and read in
// column order, the secrets encrypted at rest, and each companion table
// saved and loaded whole. Only the node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

struct NodePersistence
{
   // The nodes row, bound and read in the column order of s_nodeColumns;
   // the bind is false when a secret could not be encrypted (the row then
   // holds empty texts in its place).
   static bool bindNodeColumns(const Node &node, db_statement_t *statement);
   static void readNodeRow(Node &node, db_result_t *result);
   // The runtime columns as the node holds them now; the caller holds the
   // node's mutex. Taken as the stored ones once the transaction that
   // writes them commits.
   static NodeRuntimeRow runtimeRow(const Node &node);
   static void rememberRuntimeRowOnCommit(Node &node, db_handle_t *hdb, NodeRuntimeRow row);
   static void readSnmpCredentials(Node &node, db_result_t *result);
   static void readTrapCredentials(Node &node, db_result_t *result);
   // Secrets at rest are encrypted with the node's GUID as login: it is
   // fixed for the node's life and unique, so a row copied to another node
   // does not decrypt. Plain text (older rows) comes back unchanged.
   static bool encryptSecret(const Node &node, const char *secret, String *stored);
   static bool encryptSecret(const Node &node, const wchar_t *secret, String *stored);
   static String decryptSecret(const Node &node, const wchar_t *stored);
   // The companion tables, each rewritten whole and read back whole; the
   // loads run before anyone else can reach the node.
   static bool saveCompanionTables(Node &node, db_handle_t *hdb);
   static bool loadCompanionTables(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements);
   static bool saveComponents(Node &node, db_handle_t *hdb);
   static bool loadComponents(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements);
   static bool saveSoftwarePackages(Node &node, db_handle_t *hdb);
   static bool loadSoftwarePackages(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements);
   static bool saveOspfAreas(Node &node, db_handle_t *hdb);
   static bool saveOspfNeighbors(Node &node, db_handle_t *hdb);
   static bool loadOspfData(Node &node, db_handle_t *hdb);
   static bool saveIcmpData(Node &node, db_handle_t *hdb);
   // Every collector, or only those changed since their last committed write.
   static bool saveIcmpStatCollectors(Node &node, db_handle_t *hdb, bool onlyChanged);
   static bool loadIcmpTargets(Node &node, db_handle_t *hdb);
   static bool saveRadios(Node &node, db_handle_t *hdb);
   static bool loadRadios(Node &node, db_handle_t *hdb);
   // The collectors of every stored poll target, and an empty one for the
   // primary address when none was stored.
   static bool loadIcmpStatCollectors(Node &node, db_handle_t *hdb);
   static bool loadHardwareComponents(Node &node, db_handle_t *hdb, db_statement_t **preparedStatements);
   static bool saveHardwareInventory(Node &node, db_handle_t *hdb);
};
