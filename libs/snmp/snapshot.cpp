// Subtree snapshots: GETBULK where the version has it, so a table costs a
// few round trips instead of one per cell.
#include "ovsnmp-request.h"
#include <ovshutdown.h>
#include <algorithm>

// Rows per GETBULK; keeps a response of ordinary cells well inside one datagram.
static const uint32_t BULK_REPETITIONS = 50;

SNMP_Snapshot::~SNMP_Snapshot() = default;

SNMP_Snapshot *SNMP_Snapshot::create(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, size_t limit, bool failOnShutdown)
{
   if (transport == nullptr || root == nullptr || rootLength == 0)
      return nullptr;
   SNMP_Snapshot *snapshot = new SNMP_Snapshot();
   if (snapshot->read(transport, SNMP_ObjectId(root, rootLength), limit, failOnShutdown) != SNMP_ERR_SUCCESS)
   {
      delete snapshot;
      return nullptr;
   }
   return snapshot;
}

SNMP_Snapshot *SNMP_Snapshot::create(SNMP_Transport *transport, const wchar_t *root, size_t limit, bool failOnShutdown)
{
   uint32_t oid[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW((root != nullptr) ? root : L"", oid, SNMP_MAX_OID_LENGTH);
   return (length > 0) ? create(transport, oid, length, limit, failOnShutdown) : nullptr;
}

uint32_t SNMP_Snapshot::read(SNMP_Transport *transport, const SNMP_ObjectId &root, size_t limit, bool failOnShutdown)
{
   if (transport->getSnmpVersion() == SNMP_VERSION_1)
   {
      return SnmpWalk(
          transport, root.value(), root.length(),
          [this, limit](SNMP_Variable *v) -> uint32_t
          {
             m_variables.push_back(*v);
             return (limit > 0 && m_variables.size() >= limit) ? SNMP_ERR_COMPLETED : SNMP_ERR_SUCCESS;
          },
          false, failOnShutdown);
   }

   SNMP_ObjectId current = root;
   while (true)
   {
      if (failOnShutdown && IsShutdownInProgress())
         return SNMP_ERR_ABORTED;
      SNMP_PDU request(SNMP_GET_BULK_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
      request.setNonRepeaters(0);
      request.setMaxRepetitions(BULK_REPETITIONS);
      request.bindVariable(new SNMP_Variable(current));
      SNMP_PDU *response = nullptr;
      uint32_t rc = transport->doRequest(&request, &response);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
      if (response->getErrorCode() != SNMP_PDU_ERR_SUCCESS)
      {
         delete response;
         return SNMP_ERR_AGENT;
      }
      bool finished = (response->getNumVariables() == 0);
      for (size_t i = 0; i < response->getNumVariables() && !finished; i++)
      {
         const SNMP_Variable *v = response->getVariable(i);
         // Past the subtree, at the end of the view, or an agent that does not move forward.
         if (v->isException() || v->getName().compare(root) != SNMP_OID_LONGER || !(current < v->getName()))
         {
            finished = true;
            break;
         }
         m_variables.push_back(*v);
         current = v->getName();
         if (limit > 0 && m_variables.size() >= limit)
            finished = true;
      }
      delete response;
      if (finished)
         return SNMP_ERR_SUCCESS;
   }
}

size_t SNMP_Snapshot::lowerBound(const SNMP_ObjectId &oid) const
{
   auto it = std::lower_bound(m_variables.begin(), m_variables.end(), oid,
                              [](const SNMP_Variable &v, const SNMP_ObjectId &key) { return v.getName() < key; });
   return static_cast<size_t>(it - m_variables.begin());
}

const SNMP_Variable *SNMP_Snapshot::get(const SNMP_ObjectId &oid) const
{
   size_t index = lowerBound(oid);
   return (index < m_variables.size() && m_variables[index].getName().equals(oid)) ? &m_variables[index] : nullptr;
}

const SNMP_Variable *SNMP_Snapshot::get(const wchar_t *oid) const
{
   return get(SNMP_ObjectId::parse((oid != nullptr) ? oid : L""));
}

const SNMP_Variable *SNMP_Snapshot::getNext(const SNMP_ObjectId &oid) const
{
   size_t index = lowerBound(oid);
   if (index < m_variables.size() && m_variables[index].getName().equals(oid))
      index++;
   return (index < m_variables.size()) ? &m_variables[index] : nullptr;
}

const SNMP_Variable *SNMP_Snapshot::getNext(const wchar_t *oid) const
{
   return getNext(SNMP_ObjectId::parse((oid != nullptr) ? oid : L""));
}

uint32_t SNMP_Snapshot::walk(const SNMP_ObjectId &prefix, const std::function<uint32_t(const SNMP_Variable *)> &handler) const
{
   for (size_t i = lowerBound(prefix); i < m_variables.size(); i++)
   {
      const SNMP_Variable &v = m_variables[i];
      int relation = v.getName().compare(prefix);
      if (relation == SNMP_OID_EQUAL)
         continue;
      if (relation != SNMP_OID_LONGER)
         break;
      uint32_t rc = handler(&v);
      if (rc == SNMP_ERR_COMPLETED)
         return SNMP_ERR_SUCCESS;
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
   }
   return SNMP_ERR_SUCCESS;
}
