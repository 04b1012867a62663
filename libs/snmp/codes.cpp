// Names and texts of the library's fixed numbers: versions, USM methods, result and protocol
// error codes and data types, both ways, and the process's request ids.
#include "ovsnmp-codes.h"
#include <atomic>
#include <strings.h>
#include <time.h>
#include <wctype.h>

namespace
{

// One row of a table that is searched in both directions, so values and names should each be
// unique within a table: the first match wins.
struct NamedValue
{
   int value;
   const char *name;
};

const NamedValue s_versionNames[] = {{SNMP_VERSION_1, "1"}, {SNMP_VERSION_2C, "2c"}, {SNMP_VERSION_3, "3"}};

const NamedValue s_authMethodNames[] = {{SNMP_AUTH_NONE, "none"},     {SNMP_AUTH_MD5, "md5"},       {SNMP_AUTH_SHA1, "sha1"},
                                        {SNMP_AUTH_SHA224, "sha224"}, {SNMP_AUTH_SHA256, "sha256"}, {SNMP_AUTH_SHA384, "sha384"},
                                        {SNMP_AUTH_SHA512, "sha512"}};

const NamedValue s_privMethodNames[] = {{SNMP_ENCRYPT_NONE, "none"},
                                        {SNMP_ENCRYPT_DES, "des"},
                                        {SNMP_ENCRYPT_AES_128, "aes-128"},
                                        {SNMP_ENCRYPT_AES_192, "aes-192"},
                                        {SNMP_ENCRYPT_AES_256, "aes-256"}};

// Taking the table as an array reference keeps its size N, which the loop needs; a plain pointer
// could not be iterated like this. A value without a row gives "unknown", which is no name in
// these tables and so does not convert back.
template <size_t N> const char *NameOf(const NamedValue (&table)[N], int value)
{
   for (const NamedValue &entry : table)
   {
      if (entry.value == value)
         return entry.name;
   }
   return "unknown";
}

// Matching ignores case but needs the whole name. On false *value is left unwritten, so callers
// must test the result before using it. The null test is needed because strcasecmp does not accept
// null.
template <size_t N> bool ValueOf(const NamedValue (&table)[N], const char *name, int *value)
{
   if (name == nullptr)
      return false;
   for (const NamedValue &entry : table)
   {
      if (strcasecmp(entry.name, name) == 0)
      {
         *value = entry.value;
         return true;
      }
   }
   return false;
}

// Indexed directly by result code, so position is meaning: 1 is the timeout and 23 the unsupported
// security model. A new text belongs at the end with the next code; inserting one earlier would
// shift every later message.
const wchar_t *s_errorTexts[] = {L"Success",
                                 L"Request timed out",
                                 L"Invalid parameters passed to function",
                                 L"Unable to create socket",
                                 L"Communication error",
                                 L"Error parsing PDU",
                                 L"No such object",
                                 L"Invalid hostname or IP address",
                                 L"Invalid object identifier",
                                 L"Agent error",
                                 L"Invalid variable type",
                                 L"File not found or unreadable",
                                 L"Invalid or damaged MIB file",
                                 L"Unsupported security level",
                                 L"Not in time window",
                                 L"Unknown security name",
                                 L"Message too big",
                                 L"Unknown engine ID",
                                 L"Authentication failure (wrong digest)",
                                 L"Decryption error",
                                 L"Malformed or unexpected response from agent",
                                 L"Operation aborted",
                                 L"Operation completed",
                                 L"Unsupported security model"};

// Follows the numbering of the SNMP error-status field, from 0 for no error to 18 for an
// inconsistent name, so the order is set by the protocol.
const wchar_t *s_protocolErrorTexts[] = {L"No error",
                                         L"Response PDU too big",
                                         L"No such name",
                                         L"Bad value",
                                         L"Read only",
                                         L"Generic error",
                                         L"No access",
                                         L"Wrong type",
                                         L"Wrong length",
                                         L"Wrong encoding",
                                         L"Wrong value",
                                         L"No creation",
                                         L"Inconsistent value",
                                         L"Resource unavailable",
                                         L"Commit failed",
                                         L"Undo failed",
                                         L"Authorization error",
                                         L"Not writable",
                                         L"Inconsistent name"};

// The type is kept as uint32_t, matching the tag parameters of the lookups below, where NamedValue
// has an int.
struct DataTypeName
{
   uint32_t type;
   const char *name;
};

// Serves lookups by name and by type alike. Changing a text changes both what is printed and what
// is accepted as input. A name must stay ASCII and within 31 characters to be found through
// SnmpResolveDataTypeW.
const DataTypeName s_dataTypeNames[] = {{ASN_INTEGER, "INTEGER"},     {ASN_OCTET_STRING, "STRING"},   {ASN_NULL, "NULL"},
                                        {ASN_OBJECT_ID, "OID"},       {ASN_IP_ADDR, "IPADDR"},        {ASN_COUNTER32, "COUNTER32"},
                                        {ASN_GAUGE32, "GAUGE32"},     {ASN_TIMETICKS, "TIMETICKS"},   {ASN_OPAQUE, "OPAQUE"},
                                        {ASN_NSAP_ADDR, "NSAPADDR"},  {ASN_COUNTER64, "COUNTER64"},   {ASN_UINTEGER32, "UINT32"},
                                        {ASN_NO_SUCH_OBJECT, "NO SUCH OBJECT"},
                                        {ASN_NO_SUCH_INSTANCE, "NO SUCH INSTANCE"},
                                        {ASN_END_OF_MIBVIEW, "END OF MIB VIEW"}};

} // namespace

const char *SnmpVersionToName(SNMP_Version version)
{
   return NameOf(s_versionNames, version);
}

bool SnmpVersionFromName(const char *name, SNMP_Version *version)
{
   // Skips a single leading letter, so "v2c" and "V2C" both match "2c", while "vv3" does not
   // match. A null name passes through and is refused by ValueOf.
   if (name != nullptr && (name[0] == 'v' || name[0] == 'V'))
      name++;
   // ValueOf writes an int, and the enum may have another underlying type, so the result goes
   // through a local. The caller's version changes only on success.
   int value;
   if (!ValueOf(s_versionNames, name, &value))
      return false;
   *version = static_cast<SNMP_Version>(value);
   return true;
}

const char *SnmpAuthMethodToName(SNMP_AuthMethod method)
{
   return NameOf(s_authMethodNames, method);
}

// Case does not matter but punctuation does: "SHA256" is found, "sha-256" is not. On failure
// *method keeps its earlier value.
bool SnmpAuthMethodFromName(const char *name, SNMP_AuthMethod *method)
{
   int value;
   if (!ValueOf(s_authMethodNames, name, &value))
      return false;
   *method = static_cast<SNMP_AuthMethod>(value);
   return true;
}

const char *SnmpPrivMethodToName(SNMP_EncryptionMethod method)
{
   return NameOf(s_privMethodNames, method);
}

// These names contain a hyphen before the key size, so "AES-128" matches, while "aes128" and plain
// "aes" do not. As above, *method is written only on success.
bool SnmpPrivMethodFromName(const char *name, SNMP_EncryptionMethod *method)
{
   int value;
   if (!ValueOf(s_privMethodNames, name, &value))
      return false;
   *method = static_cast<SNMP_EncryptionMethod>(value);
   return true;
}

const wchar_t *SnmpGetErrorText(uint32_t code)
{
   // The code is unsigned, so one comparison covers the whole range. Codes 0 to 23 have a text
   // here and 24 gives "Unknown error". The result is a string literal that callers must not free.
   return code < countof(s_errorTexts) ? s_errorTexts[code] : L"Unknown error";
}

const wchar_t *SnmpGetProtocolErrorText(uint32_t errorStatus)
{
   // The status may come from a peer and hold any number; statuses above 18 get the fallback
   // instead of indexing past the table.
   return errorStatus < countof(s_protocolErrorTexts) ? s_protocolErrorTexts[errorStatus] : L"Unknown error";
}

// ASN_NULL is the answer for a null or unmatched name as well as for "NULL" itself, so the result
// alone does not tell these cases apart.
uint32_t SnmpResolveDataTypeA(const char *name)
{
   if (name == nullptr)
      return ASN_NULL;
   for (const DataTypeName &entry : s_dataTypeNames)
   {
      if (strcasecmp(entry.name, name) == 0)
         return entry.type;
   }
   return ASN_NULL;
}

// Narrows the name and hands it to the other variant, so both share one table and the same
// case-insensitive matching.
uint32_t SnmpResolveDataTypeW(const wchar_t *name)
{
   if (name == nullptr)
      return ASN_NULL;
   char narrow[32];
   size_t i = 0;
   for (; name[i] != 0; i++)
   {
      // Every type name is ASCII, so anything else cannot match.
      if (i == sizeof(narrow) - 1 || name[i] > 0x7F)
         return ASN_NULL;
      narrow[i] = static_cast<char>(name[i]);
   }
   narrow[i] = 0;
   return SnmpResolveDataTypeA(narrow);
}

// The fallback text is not in the table, so resolving "UNKNOWN" gives ASN_NULL and not the
// original type.
static const char *NameOfDataType(uint32_t type)
{
   for (const DataTypeName &entry : s_dataTypeNames)
   {
      if (entry.type == type)
         return entry.name;
   }
   return "UNKNOWN";
}

char *SnmpDataTypeNameA(uint32_t type, char *buffer, size_t bufferSize)
{
   // With no room even for a terminator the buffer is left untouched. Otherwise snprintf cuts the
   // name to fit and terminates it: "COUNTER32" with a size of 5 gives "COUN".
   if (bufferSize == 0)
      return buffer;
   snprintf(buffer, bufferSize, "%s", NameOfDataType(type));
   return buffer;
}

// bufferSize counts wide characters, not bytes. The table holds narrow names, and %s in a standard
// wide format takes a narrow string and converts it.
wchar_t *SnmpDataTypeNameW(uint32_t type, wchar_t *buffer, size_t bufferSize)
{
   if (bufferSize == 0)
      return buffer;
   swprintf(buffer, bufferSize, L"%s", NameOfDataType(type));
   return buffer;
}

uint32_t SnmpNewRequestId()
{
   // Seeded from the clock once, on the first call, and shared by all threads. Relaxed ordering is
   // enough, since each fetch_add returns a different count and no other data depends on it.
   static std::atomic<uint32_t> s_requestId{static_cast<uint32_t>(time(nullptr)) & 0x7FFFFFFF};
   uint32_t id;
   do
   {
      // Request ids are INTEGER on the wire; staying positive keeps peers
      // that compare them as signed values in step with us.
      id = (s_requestId.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFF;
   } while (id == 0);
   return id;
}
