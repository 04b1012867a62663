// SNMP_PDU: one SNMP message (v1, v2c or v3 with USM) with its variable
// bindings, and the encoder and parser that turn it into bytes and back.
// Encoding and parsing need no I/O, so any transport (UDP, relayed, proxy)
// can carry the bytes. The parser reads the packet in place and keeps
// copies only of what the PDU owns afterwards; it refuses truncated,
// oversized or malformed packets.
//
// A v3 packet whose header is sound but whose security checks fail still
// parses: the PDU then carries the header facts (message id, flags, engine,
// user) and a security error mark (18 wrong digest, 19 decryption error, 17
// unknown engine id) so that an agent can answer with the right REPORT; its
// variables are then empty unless they arrived in clear text.
//
// A PDU owns its variables. One instance is not thread-safe for concurrent use.
#pragma once
#include <ovsnmp-variable.h>
#include <ovsnmp-security.h>

// SNMPv3 message flags.
#define SNMP_AUTH_FLAG 0x01
#define SNMP_PRIV_FLAG 0x02
#define SNMP_REPORTABLE_FLAG 0x04

// Largest message the library encodes or accepts (the largest UDP payload).
#define SNMP_MAX_MESSAGE_SIZE 65507

class SNMP_PDU;

// Picks the security context for a packet once its sender is known: called
// by parse with the header facts read so far (version, community or USM
// user, authoritative engine, flags). Returns a context the caller keeps
// alive for the whole parse, or null to parse without one.
typedef SNMP_SecurityContext *(*SNMP_SecurityContextFinder)(const SNMP_PDU &header, void *arg);

class SNMP_PDU
{
public:
   SNMP_PDU();
   SNMP_PDU(SNMP_Command command, uint32_t requestId, SNMP_Version version = SNMP_VERSION_2C);
   // Trap or inform: v2c/v3 bind sysUpTime.0 and snmpTrapOID.0 first; v1
   // derives enterprise, generic and specific trap numbers from the trap OID
   // as RFC 3584 section 3.2 says.
   SNMP_PDU(SNMP_Command command, SNMP_Version version, const SNMP_ObjectId &trapId, uint32_t sysUpTime, uint32_t requestId);
   SNMP_PDU(const SNMP_PDU &src);
   SNMP_PDU &operator=(const SNMP_PDU &) = delete;
   ~SNMP_PDU();

   // Parses a packet. With a context, v3 packets are authenticated and
   // decrypted with it, using keys localised to the authoritative engine the
   // message names (the context itself is left alone when that engine is not
   // its own, so one context serves traps from many engines). v1/v2c
   // communities are not checked: the caller compares them. Without a
   // context a clear-text v3 message is read unchecked. False for a packet
   // that is not a well-formed SNMP message (truncated, oversized, bad
   // lengths or types); the caller reports that as SNMP_ERR_PARSE.
   bool parse(const BYTE *packet, size_t size, SNMP_SecurityContext *context, bool decrypt = true);
   bool parse(const BYTE *packet, size_t size, SNMP_SecurityContextFinder finder, void *finderArg);

   // Encodes the message with the context (community, or USM user, keys and
   // authoritative engine). Returns the size, 0 on failure; the buffer is
   // the caller's (release with MemFree).
   size_t encode(BYTE **buffer, SNMP_SecurityContext *context);
   // Encodes into the writer (cleared first) so that a caller can reuse one buffer.
   bool encode(SNMP_BerWriter &writer, SNMP_SecurityContext *context);

   SNMP_Version getVersion() const { return m_version; }
   void setVersion(SNMP_Version version) { m_version = version; }
   SNMP_Command getCommand() const { return m_command; }
   void setCommand(SNMP_Command command) { m_command = command; }
   uint32_t getRequestId() const { return m_requestId; }
   void setRequestId(uint32_t id) { m_requestId = id; }
   // Error status and index of a response; GETBULK carries non-repeaters and
   // max-repetitions in the same fields.
   uint32_t getErrorCode() const { return m_errorCode; }
   void setErrorCode(uint32_t code) { m_errorCode = code; }
   uint32_t getErrorIndex() const { return m_errorIndex; }
   void setErrorIndex(uint32_t index) { m_errorIndex = index; }
   uint32_t getNonRepeaters() const { return m_errorCode; }
   void setNonRepeaters(uint32_t value) { m_errorCode = value; }
   uint32_t getMaxRepetitions() const { return m_errorIndex; }
   void setMaxRepetitions(uint32_t value) { m_errorIndex = value; }

   // v1/v2c community as received (empty when none).
   const char *getCommunity() const { return m_community; }

   // Variables. bindVariable takes ownership.
   size_t getNumVariables() const { return m_variableCount; }
   SNMP_Variable *getVariable(size_t index) const { return index < m_variableCount ? m_variables[index] : nullptr; }
   void bindVariable(SNMP_Variable *variable);
   // Forgets the variables without deleting them (they now belong to whoever
   // took them from getVariable).
   void unlinkVariables();

   // Trap facts: the trap OID (v1: derived; v2c/v3: snmpTrapOID.0), and for v1
   // the agent address, generic and specific trap numbers and time stamp.
   const SNMP_ObjectId &getTrapId() const { return m_trapId; }
   int32_t getTrapType() const { return m_trapType; }
   int32_t getSpecificTrapType() const { return m_specificTrap; }
   uint32_t getAgentAddress() const { return m_agentAddress; }
   void setAgentAddress(uint32_t address) { m_agentAddress = address; }
   uint32_t getTimeStamp() const { return m_timeStamp; }

   // SNMPv3 header.
   uint32_t getMessageId() const { return m_messageId; }
   void setMessageId(uint32_t id) { m_messageId = id; }
   uint32_t getMaxMessageSize() const { return m_maxMessageSize; }
   BYTE getFlags() const { return m_flags; }
   void setFlags(BYTE flags) { m_flags = flags; }
   bool isReportable() const { return (m_flags & SNMP_REPORTABLE_FLAG) != 0; }
   void setReportable(bool reportable);
   bool isAuthenticated() const { return (m_flags & SNMP_AUTH_FLAG) != 0; }
   bool isEncrypted() const { return (m_flags & SNMP_PRIV_FLAG) != 0; }
   SNMP_SecurityModel getSecurityModel() const { return m_securityModel; }
   const SNMP_Engine &getAuthoritativeEngine() const { return m_authoritativeEngine; }
   const char *getUserName() const { return m_userName; }
   const BYTE *getContextEngineId() const { return m_contextEngineId; }
   size_t getContextEngineIdLength() const { return m_contextEngineIdLength; }
   void setContextEngineId(const BYTE *id, size_t length);
   const char *getContextName() const { return m_contextName; }
   void setContextName(const char *name);
   // 0, or SNMP_ERR_ENGINE_ID, SNMP_ERR_AUTH_FAILURE, SNMP_ERR_DECRYPTION,
   // SNMP_ERR_UNSUPP_SEC_LEVEL for a parsed v3 message that failed security.
   uint32_t getSecurityErrorCode() const { return m_securityError; }

private:
   friend class SNMP_PDUCodec;

   void clearVariables();

   SNMP_Version m_version = SNMP_VERSION_1;
   SNMP_Command m_command = SNMP_INVALID_PDU;
   uint32_t m_requestId = 0;
   uint32_t m_errorCode = 0;
   uint32_t m_errorIndex = 0;
   char m_community[SNMP_MAX_SECRET_LEN] = {};
   SNMP_Variable **m_variables = nullptr;
   size_t m_variableCount = 0;
   size_t m_variableCapacity = 0;

   SNMP_ObjectId m_trapId;
   int32_t m_trapType = 0;
   int32_t m_specificTrap = 0;
   uint32_t m_agentAddress = 0;
   uint32_t m_timeStamp = 0;

   uint32_t m_messageId = 0;
   uint32_t m_maxMessageSize = SNMP_MAX_MESSAGE_SIZE;
   BYTE m_flags = SNMP_REPORTABLE_FLAG;
   SNMP_SecurityModel m_securityModel = SNMP_SECURITY_MODEL_USM;
   SNMP_Engine m_authoritativeEngine;
   char m_userName[SNMP_MAX_SECRET_LEN] = {};
   BYTE m_contextEngineId[SNMP_MAX_ENGINEID_LEN] = {};
   size_t m_contextEngineIdLength = 0;
   char m_contextName[SNMP_MAX_SECRET_LEN] = {};
   uint32_t m_securityError = 0;
};
