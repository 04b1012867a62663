// Subtree snapshots: GETBULK where the version has it, so a table costs a
// few round trips instead of one per cell.
#include "ovsnmp-request.h"
#include <ovshutdown.h>
#include <algorithm>

// Rows per GETBULK; keeps a response of ordinary cells well inside one datagram.
static const uint32_t BULK_REPETITIONS = 50;

// Frees the variables, so pointers obtained from get(), getNext() or walk() must not be used after
// this.
SNMP_Snapshot::~SNMP_Snapshot() = default;

// Returns either a complete snapshot, which the caller owns, or null: a failure halfway discards
// what was read so far. The reason goes to result if that is given.
SNMP_Snapshot *SNMP_Snapshot::create(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, size_t limit, bool failOnShutdown,
                                     uint32_t *result)
{
   uint32_t rc = SNMP_ERR_PARAM;
   SNMP_Snapshot *snapshot = nullptr;
   if (transport != nullptr && root != nullptr && rootLength > 0)
   {
      snapshot = new SNMP_Snapshot();
      rc = snapshot->read(transport, SNMP_ObjectId(root, rootLength), limit, failOnShutdown);
      if (rc != SNMP_ERR_SUCCESS)
      {
         delete snapshot;
         snapshot = nullptr;
      }
   }
   if (result != nullptr)
      *result = rc;
   return snapshot;
}

SNMP_Snapshot *SNMP_Snapshot::create(SNMP_Transport *transport, const wchar_t *root, size_t limit, bool failOnShutdown, uint32_t *result)
{
   uint32_t oid[SNMP_MAX_OID_LENGTH];
   size_t length = SnmpParseOIDW((root != nullptr) ? root : L"", oid, SNMP_MAX_OID_LENGTH);
   if (length == 0)
   {
      if (result != nullptr)
         *result = SNMP_ERR_BAD_OID;
      return nullptr;
   }
   return create(transport, oid, length, limit, failOnShutdown, result);
}

uint32_t SNMP_Snapshot::read(SNMP_Transport *transport, const SNMP_ObjectId &root, size_t limit, bool failOnShutdown)
{
   // SNMPv1 has no GETBULK, so there the subtree is walked step by step.
   if (transport->getSnmpVersion() != SNMP_VERSION_1)
      return readBulk(transport, root, limit, failOnShutdown);
   return SnmpWalk(
       transport, root.value(), root.length(),
       [this, limit](SNMP_Variable *v) -> uint32_t
       {
          // The walk is done with the variable once its handler has it.
          m_variables.push_back(std::make_unique<SNMP_Variable>(std::move(*v)));
          // A limit of 0 means no limit.
          return (limit > 0 && m_variables.size() >= limit) ? SNMP_ERR_COMPLETED : SNMP_ERR_SUCCESS;
       },
       false, failOnShutdown);
}

uint32_t SNMP_Snapshot::readBulk(SNMP_Transport *transport, const SNMP_ObjectId &root, size_t limit, bool failOnShutdown)
{
   while (true)
   {
      // Checked before each request, so a shutdown waits for at most the one in progress.
      if (failOnShutdown && IsShutdownInProgress())
         return SNMP_ERR_ABORTED;
      SNMP_PDU request(SNMP_GET_BULK_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
      request.setNonRepeaters(0);
      request.setMaxRepetitions(BULK_REPETITIONS);
      // Each round continues after the last name taken; the first starts at the root.
      request.bindVariable(new SNMP_Variable(m_variables.empty() ? root : m_variables.back()->getName()));
      SNMP_PDU *response = nullptr;
      uint32_t rc = transport->doRequest(&request, &response);
      if (rc != SNMP_ERR_SUCCESS)
         return rc;
      bool finished;
      rc = takeBulkAnswer(response, root, limit, &finished);
      // The variables taken over are no longer linked to the response by now. After an agent error
      // nothing was taken, and this frees them all.
      delete response;
      if (rc != SNMP_ERR_SUCCESS || finished)
         return rc;
   }
}

// Takes the answer's variables over into the snapshot. *finished tells that
// the subtree or the limit has been reached.
uint32_t SNMP_Snapshot::takeBulkAnswer(SNMP_PDU *response, const SNMP_ObjectId &root, size_t limit, bool *finished)
{
   *finished = true;
   if (response->getErrorCode() != SNMP_PDU_ERR_SUCCESS)
      return SNMP_ERR_AGENT;
   // An answer without variables ends the read as well, since asking again from the same name
   // would bring no progress.
   size_t count = response->getNumVariables();
   size_t taken = 0;
   uint32_t rc = SNMP_ERR_SUCCESS;
   bool atEnd = false;
   while (taken < count && !atEnd)
   {
      SNMP_Variable *v = response->getVariable(taken);
      // Past the subtree or at the end of the view.
      if (v->isException() || v->getName().compare(root) != SNMP_OID_LONGER)
         break;
      // Names have to rise strictly. An agent that repeats or goes back would otherwise keep
      // readBulk() circling through the same names, and lowerBound() needs the sorted order.
      const SNMP_ObjectId &previous = m_variables.empty() ? root : m_variables.back()->getName();
      if (!(previous < v->getName()))
      {
         rc = SNMP_ERR_BAD_RESPONSE;
         break;
      }
      m_variables.emplace_back(v);
      taken++;
      // With a limit of 60 and 50 variables in each answer, the second round takes 10 and the
      // other 40 are freed below.
      atEnd = (limit > 0 && m_variables.size() >= limit);
   }
   // The snapshot owns what it took; the rest of the answer goes now.
   for (size_t i = taken; i < count; i++)
      delete response->getVariable(i);
   // Without this, deleting the response in readBulk() would free variables that the snapshot now
   // owns.
   response->unlinkVariables();
   *finished = (taken < count) || atEnd || (count == 0);
   return rc;
}

// Binary search for the first name not less than oid; the result equals the number of variables
// when all names are smaller.
size_t SNMP_Snapshot::lowerBound(const SNMP_ObjectId &oid) const
{
   auto it = std::lower_bound(m_variables.begin(), m_variables.end(), oid,
                              [](const std::unique_ptr<SNMP_Variable> &v, const SNMP_ObjectId &key) { return v->getName() < key; });
   return static_cast<size_t>(it - m_variables.begin());
}

const SNMP_Variable *SNMP_Snapshot::get(const SNMP_ObjectId &oid) const
{
   size_t index = lowerBound(oid);
   return (index < m_variables.size() && m_variables[index]->getName().equals(oid)) ? m_variables[index].get() : nullptr;
}

const SNMP_Variable *SNMP_Snapshot::get(const wchar_t *oid) const
{
   return get(SNMP_ObjectId::parse((oid != nullptr) ? oid : L""));
}

const SNMP_Variable *SNMP_Snapshot::getNext(const SNMP_ObjectId &oid) const
{
   size_t index = lowerBound(oid);
   // The oid itself need not be in the snapshot. With names ending in 1, 2 and 4, asking after 2
   // finds 2 and steps on to 4, while asking after 3 lands on 4 directly and must not step.
   if (index < m_variables.size() && m_variables[index]->getName().equals(oid))
      index++;
   return getVariable(index);
}

const SNMP_Variable *SNMP_Snapshot::getNext(const wchar_t *oid) const
{
   return getNext(SNMP_ObjectId::parse((oid != nullptr) ? oid : L""));
}

// Visits the names below prefix in ascending order, without prefix itself. SNMP_ERR_COMPLETED from
// the handler stops early and counts as success; another error code stops too and is returned as
// it is.
uint32_t SNMP_Snapshot::walk(const SNMP_ObjectId &prefix, const std::function<uint32_t(const SNMP_Variable *)> &handler) const
{
   for (size_t i = lowerBound(prefix); i < m_variables.size(); i++)
   {
      const SNMP_Variable &v = *m_variables[i];
      int relation = v.getName().compare(prefix);
      if (relation == SNMP_OID_EQUAL)
         continue;
      // In sorted order the names below a prefix are contiguous, so the first one outside ends the
      // search.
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
