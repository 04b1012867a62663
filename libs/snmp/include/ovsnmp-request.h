// SNMP requests and walks over a transport: single GETs into caller
// buffers, subtree walks with a handler, in-memory snapshots of a subtree,
// the library-wide default time-out and retry count, and a probe of an
// address range for SNMP agents.
//
// Every function works on the transport it is given and is as thread-safe as
// that transport: one request at a time per transport. The defaults are
// process-wide and may be changed from any thread.
#pragma once
#include <functional>
#include <memory>
#include <vector>
#include "ovsnmp-transport.h"
#include "ovsnmp-variable.h"

// SnmpGet/SnmpGetEx flags: how the value is returned.
#define SG_VERBOSE 0x0001
#define SG_STRING_RESULT 0x0002    // text (wchar_t buffer, size in bytes)
#define SG_RAW_RESULT 0x0004       // the value's octets as they are
#define SG_HSTRING_RESULT 0x0008   // octet strings as hexadecimal text
#define SG_PSTRING_RESULT 0x0010   // printable text, or hexadecimal when not printable
#define SG_GET_NEXT_REQUEST 0x0020 // the first object after the OID, within its subtree
#define SG_OBJECT_ID_RESULT 0x0040 // the buffer is an SNMP_ObjectId that receives the value

#define SNMP_DEFAULT_TIMEOUT 1500
#define SNMP_DEFAULT_RETRY_COUNT 3

void SnmpSetDefaultTimeout(uint32_t timeoutMs);
uint32_t SnmpGetDefaultTimeout();
void SnmpSetDefaultRetryCount(int retryCount);
int SnmpGetDefaultRetryCount();

// GET of one object, named by text (oidText) or by sub-identifiers when
// oidText is null. Without a result flag the value lands in binary form:
// 32-bit integer types as uint32_t (Counter64 as uint64_t when the buffer
// holds 8 bytes), IpAddress as uint32_t in host order, an OID as its
// sub-identifiers, octet strings as their octets. *dataLength (optional)
// receives the bytes written. Returns a result code: SNMP_ERR_NO_OBJECT when
// the agent has no such object, SNMP_ERR_AGENT for another error status.
uint32_t SnmpGetEx(SNMP_Transport *transport, const wchar_t *oidText, const uint32_t *oidBinary, size_t oidLength, void *value,
                   size_t bufferSize, uint32_t flags, uint32_t *dataLength = nullptr, const char *codepage = nullptr);
// The older form: the request goes out in the given version (SNMP_VERSION_DEFAULT:
// the transport's), which the transport keeps afterwards as it was.
uint32_t SnmpGet(SNMP_Version version, SNMP_Transport *transport, const wchar_t *oidText, const uint32_t *oidBinary, size_t oidLength,
                 void *value, size_t bufferSize, uint32_t flags);

// GET of one object as a variable (new, owned by the caller) in *variable.
uint32_t SnmpGetVariable(SNMP_Transport *transport, const SNMP_ObjectId &oid, SNMP_Variable **variable, uint32_t flags = 0);
uint32_t SnmpGetVariable(SNMP_Transport *transport, const wchar_t *oid, SNMP_Variable **variable, uint32_t flags = 0);

// True when a GET of the object gives that integer.
bool CheckSNMPIntegerValue(SNMP_Transport *transport, const wchar_t *oid, int32_t value);

// Walk handler: 0 goes on; SNMP_ERR_COMPLETED stops and the walk reports
// success; any other value stops and the walk returns it (SNMP_ERR_ABORTED
// is the usual one). The variable belongs to the walk.
typedef std::function<uint32_t(SNMP_Variable *)> SnmpWalkHandler;
typedef uint32_t (*SnmpWalkCallback)(SNMP_Variable *variable, SNMP_Transport *transport, void *context);

// Reads the subtree under root with GETNEXT and hands each variable to the
// handler in order. The walk ends when the agent leaves the subtree or
// answers endOfMibView or (v1) noSuchName. An agent that returns an OID that
// does not follow the previous one fails the walk with SNMP_ERR_BAD_RESPONSE,
// so that a looping agent never passes for a finished subtree. logErrors
// writes failed requests to the debug log; failOnShutdown ends the walk with
// SNMP_ERR_ABORTED when the process stops.
uint32_t SnmpWalk(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, const SnmpWalkHandler &handler,
                  bool logErrors = false, bool failOnShutdown = false);
uint32_t SnmpWalk(SNMP_Transport *transport, const wchar_t *root, const SnmpWalkHandler &handler, bool logErrors = false,
                  bool failOnShutdown = false);
uint32_t SnmpWalk(SNMP_Transport *transport, const wchar_t *root, SnmpWalkCallback handler, void *context, bool logErrors = false,
                  bool failOnShutdown = false);
// Number of variables under the root; 0 when none or on error.
size_t SnmpWalkCount(SNMP_Transport *transport, const uint32_t *root, size_t rootLength);
size_t SnmpWalkCount(SNMP_Transport *transport, const wchar_t *root);

// A subtree read into memory in one go (GETBULK on v2c and v3, GETNEXT on
// v1), for looking objects up by OID afterwards. Not thread-safe for change;
// lookups on a finished snapshot may run concurrently.
class SNMP_Snapshot
{
 public:
   ~SNMP_Snapshot();
   SNMP_Snapshot(const SNMP_Snapshot &) = delete;
   SNMP_Snapshot &operator=(const SNMP_Snapshot &) = delete;

   // Reads the subtree; null when the read fails. At most limit variables
   // are kept (0 = no limit): a larger subtree is cut there, in OID order.
   // failOnShutdown: a stop of the process fails the read. *result
   // (optional) receives the result code as SnmpWalk gives it: success, or
   // why the read failed (time-out, security, agent error status, an OID
   // that does not increase, SNMP_ERR_ABORTED, a bad root).
   static SNMP_Snapshot *create(SNMP_Transport *transport, const uint32_t *root, size_t rootLength, size_t limit = 0,
                                bool failOnShutdown = false, uint32_t *result = nullptr);
   static SNMP_Snapshot *create(SNMP_Transport *transport, const wchar_t *root, size_t limit = 0, bool failOnShutdown = false,
                                uint32_t *result = nullptr);

   // The variable at exactly that OID, or null. Owned by the snapshot.
   const SNMP_Variable *get(const SNMP_ObjectId &oid) const;
   const SNMP_Variable *get(const wchar_t *oid) const;
   // The first variable after that OID in OID order, or null at the end.
   const SNMP_Variable *getNext(const SNMP_ObjectId &oid) const;
   const SNMP_Variable *getNext(const wchar_t *oid) const;
   // Calls the handler for each variable under the prefix, in order, with
   // the same stop rules as SnmpWalk.
   uint32_t walk(const SNMP_ObjectId &prefix, const std::function<uint32_t(const SNMP_Variable *)> &handler) const;

   size_t size() const { return m_variables.size(); }
   const SNMP_Variable *getVariable(size_t index) const { return index < m_variables.size() ? m_variables[index].get() : nullptr; }

 private:
   SNMP_Snapshot() = default;
   uint32_t read(SNMP_Transport *transport, const SNMP_ObjectId &root, size_t limit, bool failOnShutdown);
   uint32_t readBulk(SNMP_Transport *transport, const SNMP_ObjectId &root, size_t limit, bool failOnShutdown);
   uint32_t takeBulkAnswer(SNMP_PDU *response, const SNMP_ObjectId &root, size_t limit, bool *finished);
   size_t lowerBound(const SNMP_ObjectId &oid) const;

   // The variables the answers brought, each kept where the parser put it:
   // a large subtree is never copied or moved as a whole while it grows.
   std::vector<std::unique_ptr<SNMP_Variable>> m_variables;
};

// Called for every address in a scanned range that answered, with the
// round-trip time in milliseconds.
typedef void (*SnmpScanCallback)(const InetAddress &address, uint16_t port, SNMP_Version version, uint32_t responseTimeMs, void *context);

// Asks every address from..to (one family, at most 65536 addresses) whether
// an SNMP agent answers on the port: v1/v2c with a GET of sysObjectID.0 in
// the community, v3 with an engine discovery probe (community ignored). The
// probes go out from one socket; answers are gathered until the default
// time-out has passed after the last probe. Returns a result code.
uint32_t SnmpScanAddressRange(const InetAddress &from, const InetAddress &to, uint16_t port, SNMP_Version version, const char *community,
                              SnmpScanCallback callback, void *context);
