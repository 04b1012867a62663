// The built-in SNMP agent: the server answers GET and GETNEXT for a few
// objects of its own system group over SNMP version 1, 2c and 3 (USM). It
// runs on one thread ("SNMPD"), which handles requests one at a time.
//
// The allowed versions, the community and the USM user change at run time
// on the configuration-change thread; they sit behind the agent lock, and the
// agent thread works on copies. The community and the passwords are never
// written to a log.
#pragma once

#include <ovinetaddr.h>
#include <ovsnmp.h>

#include <functional>

#define SNMP_AGENT_DEBUG_TAG L"snmp.agent"

// One subtree of what the agent serves. The list of subtrees is built once
// and never changes, so request processing reads it without a lock.
class MIBSubTree
{
 public:
   explicit MIBSubTree(const SNMP_ObjectId &root) : m_root(root) {}
   virtual ~MIBSubTree() = default;

   // The variable at the OID, or null; the caller owns what is returned.
   virtual SNMP_Variable *get(const SNMP_ObjectId &oid) = 0;
   // The first variable after the OID in SNMP order, or null.
   virtual SNMP_Variable *getNext(const SNMP_ObjectId &oid) = 0;

 protected:
   SNMP_ObjectId m_root;
};

// A scalar: the root followed by the element 0.
class SingleValueMIBSubTree : public MIBSubTree
{
 public:
   SingleValueMIBSubTree(const SNMP_ObjectId &root, std::function<SNMP_Variable *(const SNMP_ObjectId &)> value);

   SNMP_Variable *get(const SNMP_ObjectId &oid) override;
   SNMP_Variable *getNext(const SNMP_ObjectId &oid) override;

 private:
   SNMP_ObjectId m_valueOid;
   std::function<SNMP_Variable *(const SNMP_ObjectId &)> m_value;
};

// The first subtree's answer for a GET (next false) or GETNEXT, or null.
SNMP_Variable *FindSNMPAgentVariable(const SNMP_ObjectId &oid, bool next);

// Settings, read at start and changed by OnSNMPAgentConfigurationChange.
void InitSNMPAgentEngine();
// The local engine with its time running since InitSNMPAgentEngine.
SNMP_Engine GetSNMPAgentEngine();
void ReadSNMPAgentSettings();
// Builds the USM user from the "SNMP.Agent.V3." settings.
void SetupSNMPAgentUser();
void OnSNMPAgentConfigurationChange(const wchar_t *name, const wchar_t *value);
bool IsSNMPAgentVersionAllowed(SNMP_Version version);
// False also while no community is configured.
bool IsSNMPAgentCommunity(const char *community);
// A copy of the USM user context, its authoritative engine the local one;
// the caller owns it.
SNMP_SecurityContext *CopySNMPAgentUser();

// Validates one request and sends its RESPONSE or REPORT where one is due.
// The transport's context is the user's copy on entry and may be replaced.
void HandleSNMPAgentRequest(const SNMP_PDU &request, SNMP_Transport *transport, const InetAddress &sender);

// The agent thread; StopSNMPAgentThread waits for it.
void StartSNMPAgentThread();
void StopSNMPAgentThread();
bool IsSNMPAgentRunning();
// The port the agent holds ("SNMP.Agent.ListenerPort" 0 binds any); 0 while
// it holds none.
uint16_t SNMPAgentListeningPort();
