// What the built-in agent serves: sysDescr, sysObjectID and sysUpTime of
// the server itself.
#include "snmp-agent.h"

#include <ovcore-kernel-snmp-engine.h>
#include <ovcore-kernel-start-time.h>

#include <ovversion.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

SingleValueMIBSubTree::SingleValueMIBSubTree(const SNMP_ObjectId &root, std::function<SNMP_Variable *(const SNMP_ObjectId &)> value)
    : MIBSubTree(root), m_valueOid(root), m_value(std::move(value))
{
   m_valueOid.extend(0);
}

SNMP_Variable *SingleValueMIBSubTree::get(const SNMP_ObjectId &oid)
{
   return oid.equals(m_valueOid) ? m_value(m_valueOid) : nullptr;
}

SNMP_Variable *SingleValueMIBSubTree::getNext(const SNMP_ObjectId &oid)
{
   return (oid < m_valueOid) ? m_value(m_valueOid) : nullptr;
}

static SNMP_Variable *AgentSystemDescription(const SNMP_ObjectId &oid)
{
   auto variable = new SNMP_Variable(oid, ASN_OCTET_STRING);
   variable->setValueFromString(ASN_OCTET_STRING, L"Orvane Server " ORVANE_VERSION_STRING);
   return variable;
}

static SNMP_Variable *AgentSystemObjectId(const SNMP_ObjectId &oid)
{
   auto variable = new SNMP_Variable(oid, ASN_OBJECT_ID);
   variable->setValueFromObjectId(ASN_OBJECT_ID, SNMP_ObjectId({1, 3, 6, 1, 4, 1, SYSTEM_ENTERPRISE_NUMBER, 1, 2}));
   return variable;
}

static SNMP_Variable *AgentSystemUpTime(const SNMP_ObjectId &oid)
{
   auto variable = new SNMP_Variable(oid, ASN_TIMETICKS);
   variable->setValueFromUInt32(ASN_TIMETICKS, static_cast<uint32_t>((time(nullptr) - g_serverStartTime) * 100));
   return variable;
}

static const std::vector<std::unique_ptr<MIBSubTree>> &AgentSubTrees()
{
   static std::vector<std::unique_ptr<MIBSubTree>> subTrees;
   static std::once_flag built;
   std::call_once(
       built,
       []
       {
          subTrees.push_back(std::make_unique<SingleValueMIBSubTree>(SNMP_ObjectId({1, 3, 6, 1, 2, 1, 1, 1}), AgentSystemDescription));
          subTrees.push_back(std::make_unique<SingleValueMIBSubTree>(SNMP_ObjectId({1, 3, 6, 1, 2, 1, 1, 2}), AgentSystemObjectId));
          subTrees.push_back(std::make_unique<SingleValueMIBSubTree>(SNMP_ObjectId({1, 3, 6, 1, 2, 1, 1, 3}), AgentSystemUpTime));
       });
   return subTrees;
}

SNMP_Variable *FindSNMPAgentVariable(const SNMP_ObjectId &oid, bool next)
{
   for (const auto &subTree : AgentSubTrees())
   {
      SNMP_Variable *variable = next ? subTree->getNext(oid) : subTree->get(oid);
      if (variable != nullptr)
         return variable;
   }
   return nullptr;
}
