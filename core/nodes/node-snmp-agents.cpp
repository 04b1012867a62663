// The node's additional SNMP agents: the list it owns under m_mutex, the
// copies its readers get, and its rows in node_snmp_agents.
#include "ovcore-nodes-node.h"

#include <ovdb.h>
#include <ovlog.h>

std::vector<std::unique_ptr<SNMP_SecurityContext>> Node::getAdditionalSnmpSecurityContexts() const
{
   std::vector<std::unique_ptr<SNMP_SecurityContext>> contexts;
   LockGuard guard(m_mutex);
   for (const AdditionalSnmpAgent &agent : m_snmp.additionalAgents)
      contexts.push_back(std::make_unique<SNMP_SecurityContext>(agent.getSecurityContext()));
   return contexts;
}

std::vector<AdditionalSnmpAgent> Node::getAdditionalSnmpAgents() const
{
   LockGuard guard(m_mutex);
   return m_snmp.additionalAgents;
}

// The agents' rows in node_snmp_agents: the load replaces the list with
// the stored one; the save deletes the node's rows and writes one per
// agent, inside the caller's transaction. False when a query fails or a
// secret cannot be encrypted (it is never stored in clear).
bool Node::loadAdditionalSnmpAgents(db_handle_t *hdb)
{
   db_result_t *result = SelectOnObject(hdb, id,
                                        L"SELECT name,ip_addr,port,snmp_version,auth_name,auth_password,priv_password,usm_methods,"
                                        L"context_name FROM node_snmp_agents WHERE node_id=?");
   if (result == nullptr)
   {
      ovlog_debug_tag(L"obj.init", 3, L"Cannot load additional SNMP agent list for node %ls [%u]", getName(), id);
      return false;
   }
   std::vector<AdditionalSnmpAgent> agents;
   int count = DBGetNumRows(result);
   for (int row = 0; row < count; row++)
      agents.emplace_back(result, row, guid);
   DBFreeResult(result);
   LockGuard guard(m_mutex);
   m_snmp.additionalAgents = std::move(agents);
   return true;
}

bool Node::saveAdditionalSnmpAgents(db_handle_t *hdb) const
{
   if (!ExecuteQueryOnObject(hdb, id, L"DELETE FROM node_snmp_agents WHERE node_id=?"))
      return false;
   LockGuard guard(m_mutex);
   if (m_snmp.additionalAgents.empty())
      return true;
   db_statement_t *insert = DBPrepare(hdb,
                                      L"INSERT INTO node_snmp_agents (node_id,name,ip_addr,port,snmp_version,auth_name,auth_password,"
                                      L"priv_password,usm_methods,context_name) VALUES (?,?,?,?,?,?,?,?,?,?)",
                                      m_snmp.additionalAgents.size() > 1);
   if (insert == nullptr)
      return false;
   DBBind(insert, 1, DB_SQLTYPE_INTEGER, id);
   bool saved = true;
   for (size_t i = 0; (i < m_snmp.additionalAgents.size()) && saved; i++)
      saved = m_snmp.additionalAgents[i].saveToDatabase(insert, guid);
   DBFreeStatement(insert);
   return saved;
}
