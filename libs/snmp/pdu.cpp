// The PDU itself: requests, and traps with their sysUpTime and trap OID bindings (v1 trap fields
// for v1), the variables it owns, the v3 context fields, and its parse and encode entry points.
#include "ovsnmp-pdu.h"
#include "pdu-codec.h"
#include <stdio.h>

namespace
{

const uint32_t s_sysUpTime[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
const uint32_t s_snmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};

// Requests expect an answer, so the agent may report problems with them.
bool IsConfirmedClass(SNMP_Command command)
{
   return command == SNMP_GET_REQUEST || command == SNMP_GET_NEXT_REQUEST || command == SNMP_SET_REQUEST ||
          command == SNMP_GET_BULK_REQUEST || command == SNMP_INFORM_REQUEST;
}

} // namespace

SNMP_PDU::SNMP_PDU() = default;

// The message ID starts out equal to the request ID. The encoder fills it in only when it is zero,
// so a different one set later is kept.
SNMP_PDU::SNMP_PDU(SNMP_Command command, uint32_t requestId, SNMP_Version version)
   : m_version(version), m_command(command), m_requestId(requestId), m_messageId(requestId)
{
   setReportable(IsConfirmedClass(command));
}

SNMP_PDU::SNMP_PDU(SNMP_Command command, SNMP_Version version, const SNMP_ObjectId &trapId, uint32_t sysUpTime, uint32_t requestId)
   : SNMP_PDU(command, requestId, version)
{
   m_trapId = trapId;
   m_timeStamp = sysUpTime;
   if (version == SNMP_VERSION_1)
   {
      // Needs m_trapId to be set already. A v1 trap carries its OID and time in fields of its own,
      // so it gets no bindings for them.
      SNMP_PDUCodec::deriveV1TrapFields(*this);
      return;
   }
   // These two must be the first bindings, in this order, as receivers expect and setV2TrapId
   // relies on. Callers add their own variables after construction.
   SNMP_Variable *upTime = new SNMP_Variable(s_sysUpTime, countof(s_sysUpTime));
   upTime->setValueFromUInt32(ASN_TIMETICKS, sysUpTime);
   bindVariable(upTime);
   SNMP_Variable *trapOid = new SNMP_Variable(s_snmpTrapOid, countof(s_snmpTrapOid));
   trapOid->setValueFromObjectId(ASN_OBJECT_ID, trapId);
   bindVariable(trapOid);
}

// The variable array is deliberately absent from the initialiser list: the copy builds its own
// through bindVariable, with a new object for each variable, so that both destructors can delete
// what they own.
SNMP_PDU::SNMP_PDU(const SNMP_PDU &src)
   : m_version(src.m_version), m_command(src.m_command), m_requestId(src.m_requestId), m_errorCode(src.m_errorCode),
     m_errorIndex(src.m_errorIndex), m_trapId(src.m_trapId), m_trapType(src.m_trapType), m_specificTrap(src.m_specificTrap),
     m_agentAddress(src.m_agentAddress), m_timeStamp(src.m_timeStamp), m_messageId(src.m_messageId),
     m_maxMessageSize(src.m_maxMessageSize), m_flags(src.m_flags), m_securityModel(src.m_securityModel),
     m_authoritativeEngine(src.m_authoritativeEngine), m_contextEngineIdLength(src.m_contextEngineIdLength),
     m_securityError(src.m_securityError)
{
   memcpy(m_community, src.m_community, sizeof(m_community));
   memcpy(m_userName, src.m_userName, sizeof(m_userName));
   memcpy(m_contextEngineId, src.m_contextEngineId, sizeof(m_contextEngineId));
   memcpy(m_contextName, src.m_contextName, sizeof(m_contextName));
   for (size_t i = 0; i < src.m_variableCount; i++)
      bindVariable(new SNMP_Variable(*src.m_variables[i]));
}

SNMP_PDU::~SNMP_PDU()
{
   // The variables are deleted one by one first; the array that held the pointers is a separate
   // allocation.
   clearVariables();
   MemFree(m_variables);
}

void SNMP_PDU::clearVariables()
{
   for (size_t i = 0; i < m_variableCount; i++)
      delete m_variables[i];
   // The array and its capacity are kept, so a PDU that is parsed into again need not allocate
   // them anew.
   m_variableCount = 0;
}

// Takes ownership: the variable must come from new and must not be deleted by the caller or bound
// twice.
void SNMP_PDU::bindVariable(SNMP_Variable *variable)
{
   if (m_variableCount == m_variableCapacity)
   {
      // Capacity goes from 0 to 8 and then doubles, so the ninth variable grows it to 16. Growing
      // may move the array, but the variables themselves stay where they are.
      m_variableCapacity = (m_variableCapacity == 0) ? 8 : m_variableCapacity * 2;
      m_variables = MemReallocArray(m_variables, m_variableCapacity);
   }
   m_variables[m_variableCount++] = variable;
}

void SNMP_PDU::unlinkVariables()
{
   // Forgets the variables without deleting them. Whoever calls this must already hold the
   // pointers and becomes responsible for deleting them.
   m_variableCount = 0;
}

void SNMP_PDU::setReportable(bool reportable)
{
   if (reportable)
      m_flags |= SNMP_REPORTABLE_FLAG;
   else
      m_flags &= ~SNMP_REPORTABLE_FLAG;
}

void SNMP_PDU::setContextEngineId(const BYTE *id, size_t length)
{
   // An ID longer than the field is cut to fit. A length of zero clears the ID without touching
   // the pointer, which may then be null.
   m_contextEngineIdLength = (length < sizeof(m_contextEngineId)) ? length : sizeof(m_contextEngineId);
   if (m_contextEngineIdLength > 0)
      memcpy(m_contextEngineId, id, m_contextEngineIdLength);
}

void SNMP_PDU::setContextName(const char *name)
{
   // Null counts as an empty name, and a name that is too long is cut and terminated. The fixed
   // format keeps percent signs in the name from being interpreted.
   snprintf(m_contextName, sizeof(m_contextName), "%s", (name != nullptr) ? name : "");
}

bool SNMP_PDU::parse(const BYTE *packet, size_t size, SNMP_SecurityContext *context, bool decrypt)
{
   return SNMP_PDUCodec::parse(*this, packet, size, context, nullptr, nullptr, decrypt);
}

bool SNMP_PDU::parse(const BYTE *packet, size_t size, SNMP_SecurityContextFinder finder, void *finderArg)
{
   // The context comes solely from the finder, once the sender is known, and encrypted content is
   // always opened if possible.
   return SNMP_PDUCodec::parse(*this, packet, size, nullptr, finder, finderArg, true);
}

bool SNMP_PDU::encode(SNMP_BerWriter &writer, SNMP_SecurityContext *context)
{
   // Lets one writer be reused for several messages; leftovers would otherwise precede the new
   // message and count towards its size.
   writer.clear();
   return SNMP_PDUCodec::encode(*this, writer, context);
}

size_t SNMP_PDU::encode(BYTE **buffer, SNMP_SecurityContext *context)
{
   SNMP_BerWriter writer;
   if (!encode(writer, context))
   {
      *buffer = nullptr;
      // Zero together with a null buffer signals failure. On success the caller owns the detached
      // buffer and must free it.
      return 0;
   }
   size_t size;
   *buffer = writer.detach(&size);
   return size;
}
