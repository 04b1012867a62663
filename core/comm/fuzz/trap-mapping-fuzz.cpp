// Feeds arbitrary packets, as traps and informs from a known node, to the
// trap processor: the mapping by the trap's OID, the variables that become
// event parameters (by name, by position, as plain text), the variable list
// of the trap log and the event that is posted.
#include "../snmp-trap-record.h"
#include "fuzz-server.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm-trap-mappings.h>
#include <ovcore-nodes-node.h>

#include <ovsnmp.h>

namespace
{
// Under .1.3.6.1.4.1.57163.99: one trap by name and position, one as text,
// and one whose script rewrites the event from the variables.
const wchar_t *const MAPPINGS[] = {
    L"INSERT INTO snmp_trap_cfg (trap_id,guid,snmp_oid,event_code,description,user_tag,transformation_script) VALUES "
    L"(1,'2f1c0b7e-4c1a-4b7e-9a51-0d8f6d0c0001','.1.3.6.1.4.1.57163.99.1',500,'by name','tag1',NULL),"
    L"(2,'2f1c0b7e-4c1a-4b7e-9a51-0d8f6d0c0002','.1.3.6.1.4.1.57163.99.2',500,'as text',NULL,NULL),"
    L"(3,'2f1c0b7e-4c1a-4b7e-9a51-0d8f6d0c0003','.1.3.6.1.4.1.57163.99',500,'scripted',NULL,"
    L"'foreach (v : $varbinds) { if (v.name .. v.value == \".1.3drop\") return false; } return true;')",
    L"INSERT INTO snmp_trap_pmap (trap_id,parameter,snmp_oid,description,flags) VALUES "
    L"(1,1,'.1.3.6.1.2.1.1.3','uptime',0),(1,2,'POS:1','first',0),(1,3,'POS:40','far',0),"
    L"(2,1,'.1.3.6.1.4.1.57163.99.2.1','text',1),(2,2,'POS:2','second',1)"};

void Prepare()
{
   std::shared_ptr<Node> node = StartFuzzServer();
   for (const wchar_t *sql : MAPPINGS)
      ExecuteFuzzSQL(sql);
   LoadTrapMappings();
   SetTrapSourceLookup([node](int32_t, const InetAddress &) { return node; });
   StartSnmpTrapWriter();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static bool prepared = (Prepare(), true);
   (void)prepared;
   auto pdu = std::make_unique<SNMP_PDU>();
   if (!pdu->parse(data, size, nullptr))
      return 0;
   if ((pdu->getCommand() != SNMP_TRAP) && (pdu->getCommand() != SNMP_INFORM_REQUEST))
      return 0;
   static int64_t s_lastTrapId = 0;
   auto *trap = new SnmpTrap();
   trap->id = ++s_lastTrapId; // the trap log's key
   trap->isInformRequest = pdu->getCommand() == SNMP_INFORM_REQUEST;
   trap->pdu = std::move(pdu);
   trap->timestamp = 1000;
   trap->sourceAddress = FuzzNodeAddress();
   trap->zoneUIN = 0;
   trap->sourcePort = 162;
   ProcessTrap(trap);
   CollectFuzzOutput();
   return 0;
}
