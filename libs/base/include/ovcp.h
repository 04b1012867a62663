// OVCP messages: the in-memory message object (OVCPMessage) and its wire
// form (OVCP_MESSAGE), spoken between the server, its clients, agents, other
// servers, the administration tool and the cluster peer.
//
// Wire form. Every message starts with a 16-byte header, all words in network
// byte order: code (2), flags (2), total size including padding (4), request
// id (4), and a fourth word whose meaning depends on the kind of message:
//   - field message: the number of fields that follow;
//   - binary message (MF_BINARY): the exact payload length; the payload
//     follows, zero-padded to a multiple of 8;
//   - control message (MF_CONTROL): a data word; nothing follows.
//
// Field encoding. Each field of a field message is laid out as
//   id (4, big-endian), type (1, OVCP_DT_*), flags (1, bit 0: signed integer),
//   reserved (2, zero), value, zero padding to the next multiple of 8,
// where the value is
//   OVCP_DT_INT16        2 bytes
//   OVCP_DT_INT32        4 bytes
//   OVCP_DT_INT64        8 bytes
//   OVCP_DT_FLOAT        8 bytes, IEEE 754 binary64
//   OVCP_DT_BINARY       length in bytes (4), then the bytes
//   OVCP_DT_STRING       length in bytes (4), then UTF-16 code units (big-endian)
//   OVCP_DT_UTF8_STRING  length in bytes (4), then UTF-8 bytes (no terminator)
//   OVCP_DT_INETADDR     family (1: 0 none, 4 IPv4, 6 IPv6), mask bits (1),
//                        reserved (2), 16 address bytes (IPv4 in the first 4)
// all multi-byte numbers big-endian. Times travel as INT64 seconds, GUIDs as
// 16-byte BINARY, MAC addresses as BINARY of their bytes (6 for Ethernet),
// booleans as INT16, arrays of 32-bit integers as BINARY of big-endian
// words, and a string list in one field as BINARY: the number of strings
// (4), then per string its length in bytes (4) and its UTF-8 bytes.
//
// Compression. A compressed field message (MF_COMPRESSED) carries after its
// header the length of the uncompressed field area (4, big-endian) and then a
// zlib stream of that area, zero-padded to a multiple of 8. The serializer
// compresses only when that makes the message smaller.
//
// Thread-safety: an OVCPMessage is not synchronised; one thread builds or
// reads it at a time. Free functions are thread-safe.
#pragma once

#include "ovcp-field-storage.h"
#include "ovstring.h"
#include "ovtypes.h"
#include <atomic>
#include <memory>
#include <vector>

// Only declared: most users of messages never touch these types, so the
// callers that do include ovinetaddr.h, ovmacaddr.h, ovstrlist.h or ovuuid.h.
class AbstractCommChannel;
class InetAddress;
class MacAddress;
class Mutex;
class StringList;
class uuid;

// The version of the protocol this library speaks. Below 5 a peer only
// understands UCS-2 string fields.
#define OVCP_VERSION 5
#define OVCP_HEADER_SIZE 16

// Message flags (bits 0-11 of the flags word; bits 12-15 may carry a
// protocol version).
#define MF_BINARY          0x0001
#define MF_END_OF_FILE     0x0002
#define MF_END_OF_SEQUENCE 0x0008
#define MF_CONTROL         0x0020
#define MF_COMPRESSED      0x0040
#define MF_STREAM          0x0080
#define MF_VERSION_MASK    0xF000
#define MF_VERSION_SHIFT   12

// Field types.
#define OVCP_DT_INT32       0
#define OVCP_DT_STRING      1
#define OVCP_DT_INT64       2
#define OVCP_DT_INT16       3
#define OVCP_DT_BINARY      4
#define OVCP_DT_FLOAT       5
#define OVCP_DT_INETADDR    6
#define OVCP_DT_UTF8_STRING 7

// Header of a message on the wire. Every word is in network byte order; the
// content (fields, payload) follows the header in the same allocation.
struct OVCP_MESSAGE
{
   uint16_t code;
   uint16_t flags;
   uint32_t size;
   uint32_t id;
   uint32_t numFields; // field count, binary payload length or control data word

   uint8_t *payload() { return reinterpret_cast<uint8_t *>(this) + OVCP_HEADER_SIZE; }
   const uint8_t *payload() const { return reinterpret_cast<const uint8_t *>(this) + OVCP_HEADER_SIZE; }
};
static_assert(sizeof(OVCP_MESSAGE) == OVCP_HEADER_SIZE);

// One stored field. Strings are kept in their wire encoding so that a
// received message can be forwarded without conversion.
struct OVCPField
{
   uint32_t id;
   uint8_t type;
   bool isSigned;
   union
   {
      int16_t i16;
      int32_t i32;
      int64_t i64;
      double f;
   } value;
   // BINARY, STRING (UTF-16BE) and UTF8_STRING bytes; for INETADDR the
   // 20-byte value in its wire form.
   OVCPFieldBytes data;
};

class OVCPMessage
{
   friend class OVCPArrivingMessage;

   uint16_t m_code;
   uint16_t m_flags;
   uint32_t m_id;
   int m_version;
   uint32_t m_controlData = 0;
   std::vector<uint8_t> m_binaryData; // payload of a binary message
   std::vector<OVCPField> m_fields;
   // Lists of records make messages of thousands of fields; past a few
   // dozen fields lookups go through this index instead of a scan.
   mutable OVCPFieldIndex m_index;
   // A long received message gets its index at its second lookup of a list
   // field, not while it is parsed: read once in order (fields()) it needs
   // none, and the first such lookup scans. Until then an id the peer
   // repeated is held at each of its places; the index points at the last,
   // and the others are shadows that lookups, the count and serialization
   // pass over.
   enum : uint8_t
   {
      INDEX_READY, // or not needed
      INDEX_PENDING,
      INDEX_BUILDING
   };
   mutable std::atomic<uint8_t> m_indexState{INDEX_READY};
   mutable std::atomic<int> m_scansLeft{0};
   mutable size_t m_shadows = 0;
   // While the index waits: the last places of the message's own fields
   // (ids below the lists'), noted as it is parsed while they are few, so
   // that a lookup of one, present or not, needs no scan.
   struct NotedField
   {
      uint32_t id;
      uint32_t position;
   };
   std::vector<NotedField> m_noted;
   bool m_notedComplete = false;
   // Set by the parse of a long message whose list fields came in rising
   // order; cleared by any change.
   bool m_listsInOrder = false;

   OVCPField *findField(uint32_t fieldId);
   const OVCPField *findLast(uint32_t fieldId) const;
   const OVCPField *findNoted(uint32_t fieldId) const;
   void noteDecodedField(uint32_t fieldId, uint32_t position);
   void ensureIndexed() const;
   bool isShadow(size_t position) const;
   OVCPField &fieldForWrite(uint32_t fieldId, uint8_t type);
   // Room for count fields; true when their index waits for a lookup, and
   // decodedField then only appends.
   bool reserveDecodedFields(size_t count);
   OVCPField &decodedField(uint32_t fieldId, uint8_t type, bool indexDeferred);
   // How far the decoding of a field area has come: all of it at once, or
   // as much as has arrived.
   struct FieldDecodeState
   {
      size_t size; // of the whole area
      uint32_t count;
      uint32_t decoded = 0;
      size_t position = 0;
      bool indexDeferred = false;
      bool listsInOrder = true;
      uint32_t lastListId = 0;
   };
   enum class FieldDecodeStep
   {
      MORE, // the next field has not all arrived
      DONE,
      FAILED
   };
   bool beginFieldDecode(FieldDecodeState *state, size_t size, uint32_t count);
   template <bool PARTIAL> FieldDecodeStep decodeArrivedFields(FieldDecodeState *state, const uint8_t *data, size_t available);
   template <bool PARTIAL, bool DEFERRED>
   FieldDecodeStep decodeArrivedFieldsAs(FieldDecodeState *state, const uint8_t *data, size_t available);
   void endFieldDecode(const FieldDecodeState &state);
   void takeHeaderOf(const OVCPMessage &other);
   void copyFrom(const OVCPMessage &other);
   void moveFrom(OVCPMessage &&other);
   void setString(uint32_t fieldId, const wchar_t *value, ssize_t length);
   void setUtf8String(uint32_t fieldId, const char *value, ssize_t length);
   bool decodeFields(const uint8_t *data, size_t size, uint32_t count);

public:
   explicit OVCPMessage(int version = OVCP_VERSION);
   OVCPMessage(uint16_t code, uint32_t id, int version = OVCP_VERSION);
   OVCPMessage(const OVCPMessage &other);
   OVCPMessage(OVCPMessage &&other) noexcept;
   OVCPMessage &operator=(const OVCPMessage &other);
   OVCPMessage &operator=(OVCPMessage &&other) noexcept;

   // Parses a received message of rawSize bytes (the header's size must not
   // exceed it). Returns null for anything malformed. The caller owns the result.
   // A compressed message is taken only when maxInflatedSize is not 0 and
   // its declared field area is no larger; the stream is inflated as it
   // yields bytes and must yield exactly the declared size.
   static OVCPMessage *deserialize(const OVCP_MESSAGE *raw, size_t rawSize, int version = OVCP_VERSION, size_t maxInflatedSize = 0);

   // Wire form of the message, malloc'ed; its size word holds the number of
   // bytes to send. The caller frees it with MemFree. Null only when the
   // message cannot be encoded (larger than 4 GB).
   OVCP_MESSAGE *serialize(bool allowCompression = false) const;

   uint16_t getCode() const { return m_code; }
   void setCode(uint16_t code) { m_code = code; }
   uint32_t getId() const { return m_id; }
   void setId(uint32_t id) { m_id = id; }
   int getProtocolVersion() const { return m_version; }
   void setProtocolVersion(int version) { m_version = version; }
   uint16_t getFlags() const { return m_flags; }

   bool isEndOfSequence() const { return (m_flags & MF_END_OF_SEQUENCE) != 0; }
   void setEndOfSequence() { m_flags |= MF_END_OF_SEQUENCE; }
   bool isBinary() const { return (m_flags & MF_BINARY) != 0; }
   bool isControl() const { return (m_flags & MF_CONTROL) != 0; }
   bool isEndOfFile() const { return (m_flags & MF_END_OF_FILE) != 0; }
   bool isCompressedStream() const { return (m_flags & (MF_COMPRESSED | MF_STREAM)) == (MF_COMPRESSED | MF_STREAM); }

   // Control message: header only, with a data word.
   void setControlData(uint32_t data);
   uint32_t getControlData() const { return m_controlData; }

   // Binary message: the payload instead of fields.
   void setBinaryData(const uint8_t *data, size_t size);
   const uint8_t *getBinaryData() const { return m_binaryData.data(); }
   size_t getBinaryDataSize() const { return m_binaryData.size(); }

   // Generic setter behind the typed ones. value points to an int16_t,
   // int32_t, int64_t, double or InetAddress by type; for BINARY to size
   // bytes; for the two string types to a wchar_t text, or a UTF-8 text when
   // isUtf8 is set, of size characters (0: up to the terminator). Both string
   // types follow the version rule: UCS-2 below version 5, UTF-8 otherwise.
   void set(uint32_t fieldId, int type, const void *value, bool isSigned = false, size_t size = 0, bool isUtf8 = false);

   void setField(uint32_t fieldId, int16_t value);
   void setField(uint32_t fieldId, uint16_t value);
   void setField(uint32_t fieldId, int32_t value);
   void setField(uint32_t fieldId, uint32_t value);
   void setField(uint32_t fieldId, int64_t value);
   void setField(uint32_t fieldId, uint64_t value);
   void setField(uint32_t fieldId, double value);
   void setField(uint32_t fieldId, bool value);
   void setField(uint32_t fieldId, const wchar_t *value); // null stores an empty string
   void setField(uint32_t fieldId, const String &value) { setField(fieldId, value.cstr()); }
   void setField(uint32_t fieldId, const uint8_t *data, size_t size);
   void setField(uint32_t fieldId, const InetAddress &address);
   void setField(uint32_t fieldId, const MacAddress &address);
   void setField(uint32_t fieldId, const uuid &guid);
   void setFieldFromUtf8String(uint32_t fieldId, const char *value);
   void setFieldFromMBString(uint32_t fieldId, const char *value) { setFieldFromUtf8String(fieldId, value); }
   void setFieldFromTime(uint32_t fieldId, time_t value);
   void setFieldFromInt32Array(uint32_t fieldId, size_t count, const uint32_t *values);
   // The whole list in one field; lists over several fields are written by
   // StringList::fillMessage.
   void setField(uint32_t fieldId, const StringList &values);

   // Readers. An absent field reads as 0, an empty text or null; integer
   // and floating-point fields convert into each other; any other type
   // mismatch reads as absent.
   int16_t getFieldAsInt16(uint32_t fieldId) const;
   uint16_t getFieldAsUInt16(uint32_t fieldId) const { return static_cast<uint16_t>(getFieldAsInt16(fieldId)); }
   int32_t getFieldAsInt32(uint32_t fieldId) const;
   uint32_t getFieldAsUInt32(uint32_t fieldId) const { return static_cast<uint32_t>(getFieldAsInt32(fieldId)); }
   int64_t getFieldAsInt64(uint32_t fieldId) const;
   uint64_t getFieldAsUInt64(uint32_t fieldId) const { return static_cast<uint64_t>(getFieldAsInt64(fieldId)); }
   double getFieldAsDouble(uint32_t fieldId) const;
   bool getFieldAsBoolean(uint32_t fieldId) const { return getFieldAsInt64(fieldId) != 0; }
   time_t getFieldAsTime(uint32_t fieldId) const { return static_cast<time_t>(getFieldAsInt64(fieldId)); }

   // Text of a string field. With a buffer (size in characters) the text is
   // truncated to fit and the buffer returned, empty when the field is
   // absent. Without one the result is a heap copy the caller frees with
   // MemFree, or null when the field is absent.
   wchar_t *getFieldAsString(uint32_t fieldId, wchar_t *buffer = nullptr, size_t bufferSize = 0) const;
   char *getFieldAsUtf8String(uint32_t fieldId, char *buffer = nullptr, size_t bufferSize = 0) const;
   char *getFieldAsMBString(uint32_t fieldId, char *buffer = nullptr, size_t bufferSize = 0) const
   {
      return getFieldAsUtf8String(fieldId, buffer, bufferSize);
   }

   // Copies at most bufferSize bytes of a binary field; returns the number
   // copied (0 when absent).
   size_t getFieldAsBinary(uint32_t fieldId, uint8_t *buffer, size_t bufferSize) const;
   // The bytes of a binary field in place, valid until the message changes;
   // null when absent.
   const uint8_t *getBinaryFieldPtr(uint32_t fieldId, size_t *size) const;
   // Copies at most maxCount elements; returns the number copied.
   size_t getFieldAsInt32Array(uint32_t fieldId, size_t maxCount, uint32_t *values) const;
   // An INT32 field reads as an IPv4 address (its value in host order, mask
   // 32). Absent or of another type: an invalid address.
   InetAddress getFieldAsInetAddress(uint32_t fieldId) const;
   // A binary field that is empty or longer than MAC_ADDR_MAX_LENGTH reads
   // as MacAddress::NONE.
   MacAddress getFieldAsMacAddress(uint32_t fieldId) const;
   // A binary field of another length than 16 reads as the null uuid.
   uuid getFieldAsGUID(uint32_t fieldId) const;
   // The list setField(StringList) wrote; empty when the field is absent or
   // its packing is cut short.
   StringList getFieldAsStringList(uint32_t fieldId) const;

   const OVCPField *find(uint32_t fieldId) const;
   // The fields in the order they came or were first set: a long list is
   // read in one pass instead of a lookup per field. A received id the peer
   // repeated may be there more than once; the last holds what lookups read.
   const std::vector<OVCPField> &fields() const { return m_fields; }
   // A long received message, unchanged since, whose fields from
   // VID_LIST_BASE on came in rising order of their ids, so that none of
   // them is there twice: fields() then reads a list in the order of its
   // elements.
   bool listsInOrder() const { return m_listsInOrder; }
   bool isFieldExist(uint32_t fieldId) const { return find(fieldId) != nullptr; }
   int getFieldType(uint32_t fieldId) const; // -1 when absent
   size_t getFieldCount() const;
   void deleteAllFields();
};

// The count of a list in a message, read as the peer typed its field (a
// negative count as none) and cut to the number of fields the message
// holds, so that a peer's count cannot make the reader loop, allocate or
// reply beyond what it sent.
int ReadListCount(const OVCPMessage &msg, uint32_t countFieldId);

// A field message decoded while its bytes still arrive, so that a long one
// is mostly decoded by the time its last byte comes. The result is what
// deserialize makes of the whole message; only plain field messages are
// decoded so (neither control, binary nor compressed).
class OVCPArrivingMessage
{
   std::unique_ptr<OVCPMessage> m_msg;
   OVCPMessage::FieldDecodeState m_state{};
   bool m_failed = false;

 public:
   bool isActive() const { return m_msg != nullptr; }
   // frame: the message's header (its size word checked by the caller);
   // false, and nothing begun, for a message not decoded so.
   bool begin(const OVCP_MESSAGE *frame, int version = OVCP_VERSION);
   // frame: the message from its header on, of which available bytes
   // have arrived so far (more each call).
   void decodeArrived(const OVCP_MESSAGE *frame, size_t available);
   // Once the whole message has arrived: the message, owned by the
   // caller, or null when it is malformed. Ends the decoding.
   OVCPMessage *finish(const OVCP_MESSAGE *frame);
   void reset();
};

// Integer value of an integer field; false for every other type.
inline bool OVCPIntegerValue(const OVCPField &f, int64_t *out)
{
   switch (f.type)
   {
   case OVCP_DT_INT16:
      *out = f.isSigned ? static_cast<int64_t>(f.value.i16) : static_cast<int64_t>(static_cast<uint16_t>(f.value.i16));
      return true;
   case OVCP_DT_INT32:
      *out = f.isSigned ? static_cast<int64_t>(f.value.i32) : static_cast<int64_t>(static_cast<uint32_t>(f.value.i32));
      return true;
   case OVCP_DT_INT64:
      *out = f.value.i64;
      return true;
   default:
      return false;
   }
}

// OVCPFieldAsInt64 of a field that is absent or not an integer.
int64_t OVCPNonIntegerFieldAsInt64(const OVCPField *f);

// The readers above for a field the caller found itself (null reads as
// absent). Integers, which a message of records reads thousands of, are
// read inline.
inline int64_t OVCPFieldAsInt64(const OVCPField *f)
{
   int64_t value;
   if (f != nullptr && OVCPIntegerValue(*f, &value))
      return value;
   return OVCPNonIntegerFieldAsInt64(f);
}
wchar_t *OVCPFieldAsString(const OVCPField *f, wchar_t *buffer, size_t bufferSize);
const uint8_t *OVCPBinaryFieldPtr(const OVCPField *f, size_t *size);
uuid OVCPFieldAsGUID(const OVCPField *f);

// Builds a binary message by hand: header, payload, zero padding to a
// multiple of 8. flags get MF_BINARY added. The caller frees the result.
OVCP_MESSAGE *CreateRawOVCPMessage(uint16_t code, uint32_t id, uint16_t flags, const void *data, size_t size);

// Capability negotiation. The request is a control message with data word 0;
// announceVersion puts OVCP_VERSION into the version bits of its flags. The
// answer is a control message CMD_OVCP_CAPS with the request's id and the
// data word version << 24 | capability bits. Both results are owned by the
// caller (MemFree for the raw request, delete for the answer).
OVCP_MESSAGE *CreateOVCPCapsRequest(uint32_t requestId, bool announceVersion);
OVCPMessage *CreateOVCPCapsAnswer(const OVCPMessage &request, int version, uint32_t capabilities);
// Peer's protocol version from its answer (null when none came): a missing
// or non-control answer means version 1. capabilities may be null.
int GetPeerOVCPVersion(const OVCPMessage *answer, uint32_t *capabilities);
// Asks the peer at the other end of a fresh channel for its version, before
// any receiver reads the channel: sends the request (id 0, under sendMutex)
// and reads the answer itself, exactly one message, so nothing the peer
// sends afterwards is lost. No answer within timeoutMs, or one that is not a
// control message, gives version 1. False when the request cannot be sent or
// the channel fails while the answer is read.
bool OVCPGetPeerProtocolVersion(AbstractCommChannel *channel, int *version, uint32_t *capabilities, Mutex *sendMutex,
                                uint32_t timeoutMs);
