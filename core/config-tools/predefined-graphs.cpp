// The predefined graphs in tables graphs and graph_acl: who may read or change one, the lists
// clients read, and the saves with their name rule, each written in one transaction.
#include "ovcore-config-tools-graphs.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-users.h"

#include "message-text.h"

#include "../kernel/pooled-connection.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <string>
#include <vector>

namespace
{
// Graph number n in a message starts at VID_LIST_BASE + 10 * n. A graph uses offsets 0 to 8 of its
// block, so the third graph (n = 2) fills offsets 20 to 28. A field added at offset 10 or above
// would run into the next graph.
const uint32_t GRAPH_STRIDE = 10;
const uint32_t ACL_REQUEST_BASE = VID_LIST_BASE_2;
const size_t MAX_NAME_LENGTH = 255;

// One row of graph_acl. Entries read from a client request carry graphId 0, because the target
// graph is not settled yet; WriteGraph stores them under the id it is given.
struct GraphAccess
{
   uint32_t graphId;
   uint32_t userId;
   uint32_t rights;
};

// The rows of a prepared select whose only parameter is the graph id;
// null on failure.
db_result_t *SelectForGraph(db_handle_t *hdb, const wchar_t *query, uint32_t graphId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return nullptr;
   // The id is bound as parameter 1, so the query must hold exactly one placeholder.
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, graphId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

// Takes over the result and frees it, so callers can pass a select straight in. Rows are appended
// in the column order graph_id, user_id, user_rights. A null result gives false and leaves the
// list as it was, while a result without rows is a success.
bool ReadAccessList(db_result_t *result, std::vector<GraphAccess> *acl)
{
   if (result == nullptr)
      return false;
   for (int row = 0; row < DBGetNumRows(result); row++)
      acl->push_back(GraphAccess{DBGetFieldUInt32(result, row, 0), DBGetFieldUInt32(result, row, 1), DBGetFieldUInt32(result, row, 2)});
   DBFreeResult(result);
   return true;
}

// A group entry counts for its members; membership is looked up only when the entry's id carries
// GROUP_FLAG. The entry must hold every required bit: with rights 3 and required access 5, 5 & ~3
// leaves 4, so the entry does not grant it.
bool EntryGrants(const GraphAccess &entry, uint32_t userId, uint32_t requiredAccess)
{
   bool forUser = (entry.userId == userId) || (((entry.userId & GROUP_FLAG) != 0) && CheckUserMembership(userId, entry.userId));
   return forUser && ((requiredAccess & ~entry.rights) == 0);
}

// One entry has to cover the whole request, as rights from several entries are not added up. If
// access 3 is required, an entry with 1 and another with 2 do not grant it together.
bool Grants(const std::vector<GraphAccess> &acl, uint32_t graphId, uint32_t userId, uint32_t requiredAccess)
{
   for (const GraphAccess &entry : acl)
      if ((entry.graphId == graphId) && EntryGrants(entry, userId, requiredAccess))
         return true;
   return false;
}

// Existence is checked before anything else, so even user 0 gets RCC_INVALID_GRAPH_ID for an
// unknown graph. User 0 and the owner then pass without a look at the access list, which is read
// only for other users.
uint32_t CheckAccess(db_handle_t *hdb, uint32_t graphId, uint32_t userId, uint32_t requiredAccess)
{
   db_result_t *owner = SelectForGraph(hdb, L"SELECT owner_id FROM graphs WHERE graph_id=?", graphId);
   if (owner == nullptr)
      return RCC_DB_FAILURE;
   bool exists = DBGetNumRows(owner) > 0;
   // The owner has to be read before the result is freed, and only if there is a row.
   uint32_t ownerId = exists ? DBGetFieldUInt32(owner, 0, 0) : 0;
   DBFreeResult(owner);
   if (!exists)
      return RCC_INVALID_GRAPH_ID;
   if ((userId == 0) || (userId == ownerId))
      return RCC_SUCCESS;
   std::vector<GraphAccess> acl;
   if (!ReadAccessList(SelectForGraph(hdb, L"SELECT graph_id,user_id,user_rights FROM graph_acl WHERE graph_id=?", graphId), &acl))
      return RCC_DB_FAILURE;
   return Grants(acl, graphId, userId, requiredAccess) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

// Fills offsets 6 to 8 of a graph's block: the number of entries, the user ids and the rights. The
// two arrays run in parallel, so index i in both belongs to the same entry. The list passed in may
// cover many graphs, hence the filter on graphId.
void WriteAccessList(OVCPMessage *msg, uint32_t base, const std::vector<GraphAccess> &acl, uint32_t graphId)
{
   std::vector<uint32_t> users, rights;
   for (const GraphAccess &entry : acl)
   {
      if (entry.graphId != graphId)
         continue;
      users.push_back(entry.userId);
      rights.push_back(entry.rights);
   }
   msg->setField(base + 6, static_cast<uint32_t>(users.size()));
   msg->setFieldFromInt32Array(base + 7, users.size(), users.data());
   msg->setFieldFromInt32Array(base + 8, rights.size(), rights.data());
}

// Relies on the select order graph_id, owner_id, flags, name, config, filters: column n goes to
// offset n of the block. A changed column list in one of the selects would shift the fields that
// clients read.
void WriteGraphRow(OVCPMessage *msg, uint32_t base, db_result_t *result, int row, const std::vector<GraphAccess> &acl)
{
   uint32_t graphId = DBGetFieldUInt32(result, row, 0);
   msg->setField(base, graphId);
   msg->setField(base + 1, DBGetFieldUInt32(result, row, 1));
   msg->setField(base + 2, DBGetFieldUInt32(result, row, 2));
   for (int column = 3; column <= 5; column++)
      msg->setField(base + static_cast<uint32_t>(column), DBGetFieldAsString(result, row, column).cstr());
   WriteAccessList(msg, base, acl, graphId);
}

// 0 when no graph has the name and flags; false when the lookup fails.
bool FindGraphByName(db_handle_t *hdb, const std::wstring &name, uint32_t flags, uint32_t *graphId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT graph_id FROM graphs WHERE name=? AND flags=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, flags);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   if (result == nullptr)
      return false;
   *graphId = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) : 0;
   DBFreeResult(result);
   return true;
}

// For statements whose one parameter is the graph id. False covers both a failed prepare and a
// failed execution; a delete that matches no rows is not told apart from one that does.
bool ExecuteForGraph(db_handle_t *hdb, const wchar_t *query, uint32_t graphId)
{
   db_statement_t *stmt = DBPrepare(hdb, query);
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, graphId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// What a save request asks to store, held apart from the graph's id and owner, which are decided
// later in SaveGraph.
struct Definition
{
   uint32_t flags;
   std::wstring name, config, filters;
   std::vector<GraphAccess> acl;
};

Definition ReadDefinition(const OVCPMessage &request)
{
   Definition d;
   d.flags = request.getFieldAsUInt32(VID_FLAGS);
   // The name is cut before the lookup for namesakes, so the lookup compares the same text that is
   // stored. Two names of 300 characters that agree in the first 255 therefore count as one name.
   d.name = MessageText(request, VID_NAME).substr(0, MAX_NAME_LENGTH);
   d.config = MessageText(request, VID_GRAPH_CONFIG);
   d.filters = MessageText(request, VID_FILTER);
   uint32_t count = ReadListCount(request, VID_ACL_SIZE);
   // Entries arrive as pairs, the user id first and the rights after it: entry 3 is read from
   // offsets 6 and 7.
   for (uint32_t i = 0; i < count; i++)
      d.acl.push_back(
          GraphAccess{0, request.getFieldAsUInt32(ACL_REQUEST_BASE + 2 * i), request.getFieldAsUInt32(ACL_REQUEST_BASE + 2 * i + 1)});
   return d;
}

// Must run inside a transaction opened by the caller. It makes several changes in turn and returns
// false at the first failure, leaving the earlier ones for the caller to roll back.
bool WriteGraph(db_handle_t *hdb, uint32_t graphId, bool isNew, uint32_t ownerId, const Definition &d)
{
   // The access list is replaced as a whole, not merged: entries absent from the request are gone
   // after the save.
   if (!isNew && !ExecuteForGraph(hdb, L"DELETE FROM graph_acl WHERE graph_id=?", graphId))
      return false;
   // Both statements take flags, name, config, filters and graph id as parameters 1 to 5, so the
   // same binds serve either. The owner is the sixth and exists only in the insert; an update
   // keeps the stored owner, whoever saves.
   db_statement_t *stmt = DBPrepare(hdb, isNew ? L"INSERT INTO graphs (flags,name,config,filters,graph_id,owner_id) VALUES (?,?,?,?,?,?)"
                                               : L"UPDATE graphs SET flags=?,name=?,config=?,filters=? WHERE graph_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, d.flags);
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, d.name.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, d.config.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_TEXT, d.filters.c_str(), DB_BIND_STATIC);
   DBBind(stmt, 5, DB_SQLTYPE_INTEGER, graphId);
   if (isNew)
      DBBind(stmt, 6, DB_SQLTYPE_INTEGER, ownerId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   // An empty list ends the work here. Such a graph then passes CheckAccess only for its owner and
   // user 0.
   if (!success || d.acl.empty())
      return success;
   stmt = DBPrepare(hdb, L"INSERT INTO graph_acl (graph_id,user_id,user_rights) VALUES (?,?,?)");
   if (stmt == nullptr)
      return false;
   // Bound once for all rows; the loop changes only the user and the rights, and stops at the
   // first row that fails.
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, graphId);
   for (size_t i = 0; success && (i < d.acl.size()); i++)
   {
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, d.acl[i].userId);
      DBBind(stmt, 3, DB_SQLTYPE_INTEGER, d.acl[i].rights);
      success = DBExecute(stmt);
   }
   DBFreeStatement(stmt);
   return success;
}
} // namespace

uint32_t CheckGraphAccess(uint32_t graphId, uint32_t userId, uint32_t requiredAccess)
{
   ::PooledConnection db;
   return CheckAccess(db.get(), graphId, userId, requiredAccess);
}

// A graphId of 0 asks for all graphs, another value for that one. Graphs the user may not read are
// left out silently, so an unknown or unreadable graph gives success with a count of 0. When a
// select fails, only VID_RCC is set.
void FillGraphListMessage(OVCPMessage *msg, uint32_t userId, bool templates, uint32_t graphId)
{
   ::PooledConnection db;
   std::vector<GraphAccess> acl;
   // The lists of all graphs are loaded in one select and matched in memory, which spares a query
   // for each graph in the loop.
   if (!ReadAccessList(DBSelect(db.get(), L"SELECT graph_id,user_id,user_rights FROM graph_acl"), &acl))
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_DB_FAILURE));
      return;
   }
   db_result_t *graphs = (graphId == 0)
                             ? DBSelect(db.get(), L"SELECT graph_id,owner_id,flags,name,config,filters FROM graphs")
                             : SelectForGraph(db.get(), L"SELECT graph_id,owner_id,flags,name,config,filters FROM graphs WHERE graph_id=?", graphId);
   if (graphs == nullptr)
   {
      msg->setField(VID_RCC, static_cast<uint32_t>(RCC_DB_FAILURE));
      return;
   }
   uint32_t count = 0;
   for (int row = 0; row < DBGetNumRows(graphs); row++)
   {
      uint32_t id = DBGetFieldUInt32(graphs, row, 0);
      bool readable = (userId == 0) || (DBGetFieldUInt32(graphs, row, 1) == userId) || Grants(acl, id, userId, GRAPH_ACCESS_READ);
      // Templates and ordinary graphs are never mixed in one answer: the flag must equal what the
      // caller asked for.
      bool inList = ((DBGetFieldUInt32(graphs, row, 2) & GRAPH_FLAG_TEMPLATE) != 0) == templates;
      if (!readable || !inList)
         continue;
      // The position follows count, not row, so skipped graphs leave no gap. If rows 0 and 2 pass
      // and row 1 does not, they are written at offsets 0 and 10.
      WriteGraphRow(msg, VID_LIST_BASE + GRAPH_STRIDE * count, graphs, row, acl);
      count++;
   }
   DBFreeResult(graphs);
   msg->setField(VID_NUM_GRAPHS, count);
   msg->setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
}

// A save under the name of another graph changes that other graph, when
// the request allows it and the user may change it.
uint32_t SaveGraph(const OVCPMessage &request, uint32_t userId, uint32_t *graphId)
{
   Definition definition = ReadDefinition(request);
   uint32_t requestedId = request.getFieldAsUInt32(VID_GRAPH_ID);
   ::PooledConnection db;
   uint32_t namesake;
   // The lookup includes the flags, so graphs with equal names but different flags do not clash.
   if (!FindGraphByName(db.get(), definition.name, definition.flags, &namesake))
      return RCC_DB_FAILURE;
   // Saving graph 5 under its own name finds namesake 5 and is no conflict. If the name belongs to
   // graph 8, it is one, and so is a new graph (requested id 0) with that name.
   bool conflict = (namesake != 0) && (namesake != requestedId);
   if (requestedId != 0)
   {
      // Comes before the conflict answer, so a user without write access to the requested graph
      // gets that error first. An id that is not stored fails here too; only id 0 can create a
      // graph.
      uint32_t rcc = CheckAccess(db.get(), requestedId, userId, GRAPH_ACCESS_WRITE);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   if (conflict && !request.getFieldAsBoolean(VID_OVERWRITE))
      return RCC_OBJECT_ALREADY_EXISTS;
   // With overwrite allowed, graph 8 receives the definition and the requested graph 5 stays
   // unchanged. Write access to graph 8 is then checked as well.
   uint32_t targetId = conflict ? namesake : requestedId;
   if (conflict)
   {
      uint32_t rcc = CheckAccess(db.get(), targetId, userId, GRAPH_ACCESS_WRITE);
      if (rcc != RCC_SUCCESS)
         return rcc;
   }
   bool isNew = (targetId == 0);
   // An id is drawn only after all checks have passed, so refused requests use none up.
   if (isNew)
      targetId = CreateUniqueId(IDG_GRAPH);
   if (targetId == 0)
      return RCC_DB_FAILURE;
   ovlog_debug_tag(L"graphs", 5, L"SaveGraph: %ls graph %u", isNew ? L"Creating" : L"Updating", targetId);
   if (!DBBegin(db.get()))
      return RCC_DB_FAILURE;
   // The rollback brings back the old access list and definition if a later step of the write
   // failed. The caller's graphId is set only after the commit.
   if (!WriteGraph(db.get(), targetId, isNew, userId, definition))
   {
      DBRollback(db.get());
      return RCC_DB_FAILURE;
   }
   if (!DBCommit(db.get()))
      return RCC_DB_FAILURE;
   *graphId = targetId;
   return RCC_SUCCESS;
}

// Needs the same write access as a save; an unknown graph is reported by CheckAccess before
// anything is deleted.
uint32_t DeleteGraph(uint32_t graphId, uint32_t userId)
{
   ::PooledConnection db;
   uint32_t rcc = CheckAccess(db.get(), graphId, userId, GRAPH_ACCESS_WRITE);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (!ExecuteForGraph(db.get(), L"DELETE FROM graphs WHERE graph_id=?", graphId))
      return RCC_DB_FAILURE;
   ExecuteForGraph(db.get(), L"DELETE FROM graph_acl WHERE graph_id=?", graphId);
   ovlog_debug_tag(L"graphs", 5, L"DeleteGraph: predefined graph %u deleted", graphId);
   return RCC_SUCCESS;
}

// The stored owner goes out, not the user who saved: clients show the
// notice as the graph's current state.
void FillGraphUpdateMessage(OVCPMessage *msg, uint32_t graphId)
{
   ::PooledConnection db;
   std::vector<GraphAccess> acl;
   if (!ReadAccessList(SelectForGraph(db.get(), L"SELECT graph_id,user_id,user_rights FROM graph_acl WHERE graph_id=?", graphId), &acl))
      acl.clear();
   // The message stays untouched when this select fails or the graph no longer exists. Otherwise
   // it holds the graph in the first block, laid out as in the list answer, with a count of 1.
   db_result_t *graph = SelectForGraph(db.get(), L"SELECT graph_id,owner_id,flags,name,config,filters FROM graphs WHERE graph_id=?", graphId);
   if (graph == nullptr)
      return;
   if (DBGetNumRows(graph) > 0)
   {
      WriteGraphRow(msg, VID_LIST_BASE, graph, 0, acl);
      msg->setField(VID_NUM_GRAPHS, 1u);
   }
   DBFreeResult(graph);
}
