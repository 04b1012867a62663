// Fixed numbers of the SNMP library: protocol versions, security models,
// USM methods, PDU commands, ASN.1 value types and the library's result codes,
// with the texts and names that callers show or store. The values travel in
// configuration, the database and on the wire, so none of them may change.
// Every function here is pure and thread-safe; returned texts are static.
#pragma once
#include <ovtypes.h>

enum SNMP_Version : int
{
   SNMP_VERSION_1 = 0,
   SNMP_VERSION_2C = 1,
   SNMP_VERSION_3 = 3,
   SNMP_VERSION_DEFAULT = 127
};

enum SNMP_SecurityModel : int
{
   SNMP_SECURITY_MODEL_COMMUNITY = 2,
   SNMP_SECURITY_MODEL_USM = 3
};

enum SNMP_AuthMethod : int
{
   SNMP_AUTH_NONE = 0,
   SNMP_AUTH_MD5 = 1,
   SNMP_AUTH_SHA1 = 2,
   SNMP_AUTH_SHA224 = 3,
   SNMP_AUTH_SHA256 = 4,
   SNMP_AUTH_SHA384 = 5,
   SNMP_AUTH_SHA512 = 6
};

enum SNMP_EncryptionMethod : int
{
   SNMP_ENCRYPT_NONE = 0,
   SNMP_ENCRYPT_DES = 1,
   SNMP_ENCRYPT_AES_128 = 2,
   SNMP_ENCRYPT_AES_192 = 3,
   SNMP_ENCRYPT_AES_256 = 4
};

// PDU commands. A trap is command 4 in every version; the wire tag differs
// (v1 Trap-PDU or SNMPv2-Trap-PDU) and is chosen from the PDU's version.
enum SNMP_Command : int
{
   SNMP_GET_REQUEST = 0,
   SNMP_GET_NEXT_REQUEST = 1,
   SNMP_RESPONSE = 2,
   SNMP_SET_REQUEST = 3,
   SNMP_TRAP = 4,
   SNMP_GET_BULK_REQUEST = 5,
   SNMP_INFORM_REQUEST = 6,
   SNMP_REPORT = 8,
   SNMP_INVALID_PDU = 255
};

// ASN.1 value types, numbered as their BER tags.
#define ASN_INTEGER 0x02
#define ASN_OCTET_STRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECT_ID 0x06
#define ASN_SEQUENCE 0x30
#define ASN_IP_ADDR 0x40
#define ASN_COUNTER32 0x41
#define ASN_GAUGE32 0x42
#define ASN_TIMETICKS 0x43
#define ASN_OPAQUE 0x44
#define ASN_NSAP_ADDR 0x45
#define ASN_COUNTER64 0x46
#define ASN_UINTEGER32 0x47
#define ASN_NO_SUCH_OBJECT 0x80
#define ASN_NO_SUCH_INSTANCE 0x81
#define ASN_END_OF_MIBVIEW 0x82

// Library result codes.
#define SNMP_ERR_SUCCESS 0
#define SNMP_ERR_TIMEOUT 1
#define SNMP_ERR_PARAM 2
#define SNMP_ERR_SOCKET 3
#define SNMP_ERR_COMM 4
#define SNMP_ERR_PARSE 5
#define SNMP_ERR_NO_OBJECT 6
#define SNMP_ERR_HOSTNAME 7
#define SNMP_ERR_BAD_OID 8
#define SNMP_ERR_AGENT 9
#define SNMP_ERR_BAD_TYPE 10
#define SNMP_ERR_FILE_IO 11
#define SNMP_ERR_BAD_FILE 12
#define SNMP_ERR_UNSUPP_SEC_LEVEL 13
#define SNMP_ERR_TIME_WINDOW 14
#define SNMP_ERR_SEC_NAME 15
#define SNMP_ERR_TOO_BIG 16
#define SNMP_ERR_ENGINE_ID 17
#define SNMP_ERR_AUTH_FAILURE 18
#define SNMP_ERR_DECRYPTION 19
#define SNMP_ERR_BAD_RESPONSE 20
#define SNMP_ERR_ABORTED 21
#define SNMP_ERR_COMPLETED 22
#define SNMP_ERR_UNSUPP_SEC_MODEL 23

// Error status values of a RESPONSE PDU.
#define SNMP_PDU_ERR_SUCCESS 0
#define SNMP_PDU_ERR_TOO_BIG 1
#define SNMP_PDU_ERR_NO_SUCH_NAME 2
#define SNMP_PDU_ERR_BAD_VALUE 3
#define SNMP_PDU_ERR_READ_ONLY 4
#define SNMP_PDU_ERR_GENERIC 5
#define SNMP_PDU_ERR_NO_ACCESS 6
#define SNMP_PDU_ERR_WRONG_TYPE 7
#define SNMP_PDU_ERR_WRONG_LENGTH 8
#define SNMP_PDU_ERR_WRONG_ENCODING 9
#define SNMP_PDU_ERR_WRONG_VALUE 10
#define SNMP_PDU_ERR_NO_CREATION 11
#define SNMP_PDU_ERR_INCONSISTENT_VALUE 12
#define SNMP_PDU_ERR_RESOURCE_UNAVAILABLE 13
#define SNMP_PDU_ERR_COMMIT_FAILED 14
#define SNMP_PDU_ERR_UNDO_FAILED 15
#define SNMP_PDU_ERR_AUTHORIZATION_ERROR 16
#define SNMP_PDU_ERR_NOT_WRITABLE 17
#define SNMP_PDU_ERR_INCONSISTENT_NAME 18

// "1", "2c", "3"; "unknown" for other values.
const char *SnmpVersionToName(SNMP_Version version);
// Accepts "1", "2c" and "3" (also "v1", "v2c", "v3", any case). False for an unknown name.
bool SnmpVersionFromName(const char *name, SNMP_Version *version);

// "none", "md5", "sha1", "sha224", "sha256", "sha384", "sha512"; "unknown" otherwise.
const char *SnmpAuthMethodToName(SNMP_AuthMethod method);
// Accepts the names above in any case; false for an unknown or null name.
bool SnmpAuthMethodFromName(const char *name, SNMP_AuthMethod *method);

// "none", "des", "aes-128", "aes-192", "aes-256"; "unknown" otherwise.
const char *SnmpPrivMethodToName(SNMP_EncryptionMethod method);
bool SnmpPrivMethodFromName(const char *name, SNMP_EncryptionMethod *method);

// Text of a library result code ("Unknown error" for an unlisted one).
const wchar_t *SnmpGetErrorText(uint32_t code);
// Text of a RESPONSE error status ("Unknown error" for an unlisted one).
const wchar_t *SnmpGetProtocolErrorText(uint32_t errorStatus);

// ASN.1 type of a type name such as "INTEGER", "STRING", "OID", "IPADDR",
// "COUNTER32", "GAUGE32", "TIMETICKS", "COUNTER64", "UINT32", "NULL",
// "OPAQUE" (any case); ASN_NULL when the name is unknown.
uint32_t SnmpResolveDataTypeW(const wchar_t *name);
uint32_t SnmpResolveDataTypeA(const char *name);
// Name of an ASN.1 type written into the caller's buffer (terminated, cut to
// size); "UNKNOWN" for an unlisted type. Returns the buffer.
wchar_t *SnmpDataTypeNameW(uint32_t type, wchar_t *buffer, size_t bufferSize);
char *SnmpDataTypeNameA(uint32_t type, char *buffer, size_t bufferSize);

// A fresh request id (positive, never 0), unique across threads for the life
// of the process modulo wrap-around.
uint32_t SnmpNewRequestId();
