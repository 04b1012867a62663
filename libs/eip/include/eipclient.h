// libeipclient: the EtherNet/IP (CIP over TCP) client of the server: the
// List Identity request, sessions (RegisterSession, UnRegisterSession),
// single attribute reads (Get_Attribute_Single carried by SendRRData), the
// decoding of attribute values into text and the texts of every status.
//
// Everything a device sends is checked against the sizes it declares
// before it is read: a reply that is short, longer than its frame or of
// the wrong kind is a malformed response, never read past.
//
// Thread-safety: the free functions keep no state; a session belongs to
// one thread at a time. Numbers on the wire are little-endian, except the
// socket address inside an identity item, which is in network order.
#pragma once

#include <ovinetaddr.h>
#include <ovsocket.h>
#include <ovstring.h>

#include <cstddef>
#include <cstdint>
#include <memory>

// How a call ended before any CIP status could be read.
enum EIP_CallStatus : int32_t
{
   EIP_CALL_SUCCESS = 0,
   EIP_CALL_CONNECT_FAILED = 1,     // no TCP connection to the device
   EIP_CALL_COMM_ERROR = 2,         // send or receive failed, or the device closed the link
   EIP_CALL_TIMEOUT = 3,            // no whole reply within the time-out
   EIP_CALL_BAD_RESPONSE = 4,       // a reply that does not parse or does not fit
   EIP_CALL_ENCAPSULATION_ERROR = 5 // the device refused the request in the encapsulation header
};

// The outcome of a call: a call status and, when the device answered a CIP
// request, its general status (0 success) with the first extended status
// word. The encapsulation status holds the device's code for
// EIP_CALL_ENCAPSULATION_ERROR.
struct EIP_Status
{
   EIP_CallStatus callStatus = EIP_CALL_SUCCESS;
   uint32_t encapsulationStatus = 0;
   uint8_t generalStatus = 0;
   uint16_t extendedStatus = 0;

   static EIP_Status success() { return EIP_Status(); }
   static EIP_Status callFailure(EIP_CallStatus callStatus, uint32_t encapsulationStatus = 0);
   static EIP_Status cipError(uint8_t generalStatus, uint16_t extendedStatus);

   bool isSuccess() const { return (callStatus == EIP_CALL_SUCCESS) && (generalStatus == 0); }
   // What went wrong, for logs and poller messages.
   String failureReason() const;
};

const wchar_t *EIP_CallStatusText(EIP_CallStatus status);
const wchar_t *CIP_GeneralStatusTextFromCode(uint8_t status);

// A device's identity. One heap block released with a single MemFree:
// productName points to the text that follows the fixed part.
struct CIP_Identity
{
   uint16_t vendor;
   uint16_t deviceType;
   uint16_t productCode;
   uint8_t productRevisionMajor;
   uint8_t productRevisionMinor;
   uint32_t serialNumber;
   wchar_t *productName;
   InetAddress ipAddress;
   uint16_t tcpPort;
   uint16_t protocolVersion;
   uint16_t status;
   uint8_t state;
};

// The names of a CIP vendor code and device type (device profile) code;
// null for a code the library does not know.
const wchar_t *CIP_VendorNameFromCode(uint16_t code);
const wchar_t *CIP_DeviceTypeNameFromCode(uint16_t code);

// The identity object's status word as its set flags (empty for none),
// its extended device status (bits 4 to 7) and its state attribute as
// text; null for a code without a text.
String CIP_DecodeDeviceStatus(uint16_t status);
const wchar_t *CIP_DecodeExtendedDeviceStatus(uint16_t status);
const wchar_t *CIP_DeviceStateTextFromCode(uint8_t state);

// A new identity block with every number 0, an invalid address and a copy
// of the first nameLength characters of productName.
CIP_Identity *CIP_CreateIdentity(const wchar_t *productName, size_t nameLength);

// The identity the device at address and port reports (List Identity over
// TCP, no session needed); null with the status set when it cannot be read.
CIP_Identity *EIP_ListIdentity(const InetAddress &address, uint16_t port, uint32_t timeoutMs, EIP_Status *status);

// An attribute path as the request carries it: logical segments of 8, 16
// or 32 bits as each number needs, 16 and 32 bit ones padded to words.
struct CIP_EPATH
{
   uint8_t size; // in bytes, always even
   uint8_t value[18];
};

// "class.instance.attribute", each number decimal or "0x" hexadecimal:
// class and attribute up to 0xFFFF, instance up to 0xFFFFFFFF. False for
// anything else, with nothing set.
bool CIP_ParseSymbolicPathW(const wchar_t *symbolicPath, uint32_t *classId, uint32_t *instance, uint32_t *attribute);
void CIP_EncodeAttributePath(uint32_t classId, uint32_t instance, uint32_t attribute, CIP_EPATH *path);

// An attribute value as text into buffer (size in characters): the
// identity object's revision as "major.minor" and product name as text,
// any other value of 1, 2, 4 or 8 bytes as an unsigned decimal number and
// the rest as hexadecimal bytes. Returns buffer.
wchar_t *CIP_DecodeAttribute(const uint8_t *data, size_t size, uint32_t classId, uint32_t attribute, wchar_t *buffer, size_t bufferSize);

// A registered session on a connected TCP socket, which it owns. Ending
// the session unregisters it and closes the socket.
class EIP_Session
{
   SOCKET m_socket;
   uint32_t m_handle;
   uint32_t m_timeout;

   EIP_Session(SOCKET s, uint32_t handle, uint32_t timeoutMs);

 public:
   // Registers a session on the socket, which it takes over in every case:
   // on failure the socket is closed and the result is null.
   static std::unique_ptr<EIP_Session> connect(SOCKET s, uint32_t timeoutMs, EIP_Status *status);
   ~EIP_Session();
   EIP_Session(const EIP_Session &) = delete;
   EIP_Session &operator=(const EIP_Session &) = delete;

   uint32_t handle() const { return m_handle; }

   // Get_Attribute_Single of the path. On success the value's bytes are in
   // buffer and size, given as the buffer's size, is set to their count; a
   // value larger than the buffer is a malformed response.
   EIP_Status getAttribute(const CIP_EPATH &path, void *buffer, size_t *size);
};
