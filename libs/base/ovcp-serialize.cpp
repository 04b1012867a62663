// Wire form of OVCPMessage: encoding, compression and the validating parser.
// The layout is documented in ovcp.h.
#include "ovcp-address-value.h"
#include "ovcp.h"
#include "ovcp-fields.h"

#include <arpa/inet.h>
#include <endian.h>
#include <zlib.h>

#include <algorithm>

namespace
{
constexpr size_t FIELD_HEADER_SIZE = 8;
constexpr uint8_t FIELD_FLAG_SIGNED = 0x01;
// Small messages rarely shrink; not worth the deflate call.
constexpr size_t COMPRESSION_THRESHOLD = 128;
// Most compressed messages inflate into this much at once.
constexpr size_t INFLATE_FIRST_ROOM = 65536;

size_t Align8(size_t n)
{
   return (n + 7) & ~static_cast<size_t>(7);
}

size_t FixedValueSize(uint8_t type)
{
   switch (type)
   {
      case OVCP_DT_INT16:
         return 2;
      case OVCP_DT_INT32:
         return 4;
      case OVCP_DT_INT64:
      case OVCP_DT_FLOAT:
         return 8;
      case OVCP_DT_INETADDR:
         return OVCP_INETADDR_VALUE_SIZE;
      default:
         return 0;
   }
}

bool HasVariableValue(uint8_t type)
{
   return type == OVCP_DT_BINARY || type == OVCP_DT_STRING || type == OVCP_DT_UTF8_STRING;
}

size_t EncodedFieldSize(const OVCPField &f)
{
   size_t valueSize = HasVariableValue(f.type) ? 4 + f.data.size() : FixedValueSize(f.type);
   return Align8(FIELD_HEADER_SIZE + valueSize);
}

void Put16(uint8_t *p, uint16_t v)
{
   v = htons(v);
   memcpy(p, &v, 2);
}

void Put32(uint8_t *p, uint32_t v)
{
   v = htonl(v);
   memcpy(p, &v, 4);
}

void Put64(uint8_t *p, uint64_t v)
{
   v = htobe64(v);
   memcpy(p, &v, 8);
}

uint16_t Get16(const uint8_t *p)
{
   uint16_t v;
   memcpy(&v, p, 2);
   return ntohs(v);
}

uint32_t Get32(const uint8_t *p)
{
   uint32_t v;
   memcpy(&v, p, 4);
   return ntohl(v);
}

uint64_t Get64(const uint8_t *p)
{
   uint64_t v;
   memcpy(&v, p, 8);
   return be64toh(v);
}

// Writes one field at p; returns its encoded size. p has room for it and
// is zeroed, so padding needs no writes.
size_t EncodeField(uint8_t *p, const OVCPField &f)
{
   Put32(p, f.id);
   p[4] = f.type;
   p[5] = f.isSigned ? FIELD_FLAG_SIGNED : 0;
   uint8_t *v = p + FIELD_HEADER_SIZE;
   switch (f.type)
   {
      case OVCP_DT_INT16:
         Put16(v, static_cast<uint16_t>(f.value.i16));
         break;
      case OVCP_DT_INT32:
         Put32(v, static_cast<uint32_t>(f.value.i32));
         break;
      case OVCP_DT_INT64:
         Put64(v, static_cast<uint64_t>(f.value.i64));
         break;
      case OVCP_DT_FLOAT:
      {
         uint64_t bits;
         memcpy(&bits, &f.value.f, 8);
         Put64(v, bits);
         break;
      }
      case OVCP_DT_INETADDR:
         memcpy(v, f.data.data(), OVCP_INETADDR_VALUE_SIZE);
         break;
      default:
         Put32(v, static_cast<uint32_t>(f.data.size()));
         if (!f.data.empty())
            memcpy(v + 4, f.data.data(), f.data.size());
         break;
   }
   return EncodedFieldSize(f);
}

OVCP_MESSAGE *AllocateMessage(size_t totalSize)
{
   return static_cast<OVCP_MESSAGE *>(MemAllocZeroed(totalSize));
}

void FillHeader(OVCP_MESSAGE *m, uint16_t code, uint16_t flags, size_t size, uint32_t id, uint32_t fourth)
{
   m->code = htons(code);
   m->flags = htons(flags);
   m->size = htonl(static_cast<uint32_t>(size));
   m->id = htonl(id);
   m->numFields = htonl(fourth);
}

// deflate's set-up cost grows with its window; a window no larger than the
// data compresses it just as well and keeps small messages cheap.
int WindowBitsFor(size_t size)
{
   int bits = 9;
   while (bits < 15 && (static_cast<size_t>(1) << bits) < size)
      bits++;
   return bits;
}

// Deflates size bytes into out (room for capacity bytes); returns the
// compressed length, or 0 on failure.
size_t Deflate(const uint8_t *data, size_t size, uint8_t *out, size_t capacity)
{
   z_stream zs = {};
   if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, WindowBitsFor(size), 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return 0;
   zs.next_in = const_cast<uint8_t *>(data);
   zs.avail_in = static_cast<uInt>(size);
   zs.next_out = out;
   zs.avail_out = static_cast<uInt>(capacity);
   int rc = deflate(&zs, Z_FINISH);
   size_t produced = zs.total_out;
   deflateEnd(&zs);
   return (rc == Z_STREAM_END) ? produced : 0;
}

// Compressed copy of a serialized field message, or null when compression
// would not make it smaller.
OVCP_MESSAGE *Compress(const OVCP_MESSAGE *plain, size_t plainSize)
{
   size_t fieldsSize = plainSize - OVCP_HEADER_SIZE;
   size_t bound = compressBound(fieldsSize);
   if (bound > UINT32_MAX)
      return nullptr;
   OVCP_MESSAGE *m = AllocateMessage(Align8(OVCP_HEADER_SIZE + 4 + bound));
   if (m == nullptr)
      return nullptr;
   size_t compressedSize = Deflate(plain->payload(), fieldsSize, m->payload() + 4, bound);
   size_t total = Align8(OVCP_HEADER_SIZE + 4 + compressedSize);
   if (compressedSize == 0 || total >= plainSize)
   {
      MemFree(m);
      return nullptr;
   }
   memcpy(m, plain, OVCP_HEADER_SIZE);
   m->flags = htons(ntohs(plain->flags) | MF_COMPRESSED);
   m->size = htonl(static_cast<uint32_t>(total));
   Put32(m->payload(), static_cast<uint32_t>(fieldsSize));
   return m;
}

// Room for the next inflate step: doubling from a start that fits most
// messages, never beyond limit.
size_t GrownRoom(size_t room, size_t limit)
{
   return std::min(std::max(room * 2, INFLATE_FIRST_ROOM), limit);
}

// Inflates the field area of a compressed message. The buffer grows with
// what the stream really yields, so a size the sender merely declares costs
// nothing; one byte of room beyond the declared size shows a stream that
// would yield more. Returns false when the declared size exceeds the limit,
// when the stream is damaged or cut short, and when it yields more or fewer
// bytes than declared.
bool Inflate(const uint8_t *data, size_t size, size_t maxInflatedSize, std::vector<uint8_t> *out)
{
   if (size < 4)
      return false;
   size_t declared = Get32(data);
   if (declared > maxInflatedSize)
      return false;
   z_stream zs = {};
   if (inflateInit(&zs) != Z_OK)
      return false;
   zs.next_in = const_cast<uint8_t *>(data + 4);
   zs.avail_in = static_cast<uInt>(size - 4);
   size_t produced = 0;
   int rc;
   do
   {
      out->resize(GrownRoom(out->size(), declared + 1));
      zs.next_out = out->data() + produced;
      zs.avail_out = static_cast<uInt>(std::min<size_t>(out->size() - produced, UINT32_MAX));
      rc = inflate(&zs, Z_NO_FLUSH);
      produced = static_cast<size_t>(zs.next_out - out->data());
   } while ((rc == Z_OK) && (zs.avail_out == 0) && (produced <= declared));
   inflateEnd(&zs);
   out->resize(std::min(produced, declared));
   return (rc == Z_STREAM_END) && (produced == declared);
}
}

OVCP_MESSAGE *OVCPMessage::serialize(bool allowCompression) const
{
   if (m_flags & MF_CONTROL)
   {
      OVCP_MESSAGE *m = AllocateMessage(OVCP_HEADER_SIZE);
      FillHeader(m, m_code, m_flags, OVCP_HEADER_SIZE, m_id, m_controlData);
      return m;
   }
   if (m_flags & MF_BINARY)
   {
      OVCP_MESSAGE *m = CreateRawOVCPMessage(m_code, m_id, m_flags, m_binaryData.data(), m_binaryData.size());
      return m;
   }

   ensureIndexed();
   size_t total = OVCP_HEADER_SIZE;
   for (size_t i = 0; i < m_fields.size(); i++)
      if (!isShadow(i))
         total += EncodedFieldSize(m_fields[i]);
   if (total > UINT32_MAX)
      return nullptr;

   OVCP_MESSAGE *m = AllocateMessage(total);
   if (m == nullptr)
      return nullptr;
   FillHeader(m, m_code, m_flags & ~MF_COMPRESSED, total, m_id, static_cast<uint32_t>(m_fields.size() - m_shadows));
   uint8_t *p = m->payload();
   for (size_t i = 0; i < m_fields.size(); i++)
      if (!isShadow(i))
         p += EncodeField(p, m_fields[i]);

   if (allowCompression && total - OVCP_HEADER_SIZE >= COMPRESSION_THRESHOLD)
   {
      OVCP_MESSAGE *compressed = Compress(m, total);
      if (compressed != nullptr)
      {
         MemFree(m);
         return compressed;
      }
   }
   return m;
}

// Only the decoder calls it, and inlined: it runs for every received field.
// A field whose index waits is a new one at the end.
inline OVCPField &OVCPMessage::decodedField(uint32_t fieldId, uint8_t type, bool indexDeferred)
{
   if (!indexDeferred)
      return fieldForWrite(fieldId, type);
   if (fieldId < VID_LIST_BASE)
      noteDecodedField(fieldId, static_cast<uint32_t>(m_fields.size()));
   OVCPField &f = m_fields.emplace_back();
   f.id = fieldId;
   f.type = type;
   f.isSigned = false;
   f.value.i64 = 0;
   return f;
}

bool OVCPMessage::beginFieldDecode(FieldDecodeState *state, size_t size, uint32_t count)
{
   // Every field takes at least a header, which bounds a hostile count.
   if (count > size / FIELD_HEADER_SIZE)
      return false;
   *state = FieldDecodeState{size, count};
   state->indexDeferred = reserveDecodedFields(count);
   return true;
}

// Decodes the fields whose bytes lie within the first available bytes of
// the area. PARTIAL false: all have arrived, and the checks for the next
// field's bytes are left out of the loop every message goes through. A
// field is refused by the whole area's size, as its bytes arrive or not.
template <bool PARTIAL>
OVCPMessage::FieldDecodeStep OVCPMessage::decodeArrivedFields(FieldDecodeState *state, const uint8_t *data, size_t available)
{
   return state->indexDeferred ? decodeArrivedFieldsAs<PARTIAL, true>(state, data, available)
                               : decodeArrivedFieldsAs<PARTIAL, false>(state, data, available);
}

// DEFERRED: the fields of a long message, each new and appended; most
// values are short and copied as a block.
template <bool PARTIAL, bool DEFERRED>
OVCPMessage::FieldDecodeStep OVCPMessage::decodeArrivedFieldsAs(FieldDecodeState *state, const uint8_t *data, size_t available)
{
   const size_t size = state->size;
   // Kept here rather than in the message, which the field writes may alias.
   bool listsInOrder = state->listsInOrder;
   uint32_t lastListId = state->lastListId;
   size_t pos = state->position;
   uint32_t i = state->decoded;
   FieldDecodeStep step = FieldDecodeStep::DONE;
   for (; i < state->count; i++)
   {
      if (size - pos < FIELD_HEADER_SIZE)
         return FieldDecodeStep::FAILED;
      if (PARTIAL && available - pos < FIELD_HEADER_SIZE)
      {
         step = FieldDecodeStep::MORE;
         break;
      }
      const uint8_t *p = data + pos;
      uint8_t type = p[4];
      const uint8_t *v = p + FIELD_HEADER_SIZE;
      size_t room = size - pos - FIELD_HEADER_SIZE;
      size_t valueSize;
      uint32_t length = 0;
      if (HasVariableValue(type))
      {
         if (room < 4)
            return FieldDecodeStep::FAILED;
         if (PARTIAL && available - pos - FIELD_HEADER_SIZE < 4)
         {
            step = FieldDecodeStep::MORE;
            break;
         }
         length = Get32(v);
         if (length > room - 4 || (type == OVCP_DT_STRING && (length & 1) != 0))
            return FieldDecodeStep::FAILED;
         valueSize = 4 + length;
      }
      else
      {
         valueSize = FixedValueSize(type);
         if (valueSize == 0 || room < valueSize)
            return FieldDecodeStep::FAILED;
      }
      // The last field may end without its padding when the sender trimmed it.
      size_t extent = std::min(Align8(FIELD_HEADER_SIZE + valueSize), size - pos);
      if (PARTIAL && available - pos < extent)
      {
         step = FieldDecodeStep::MORE;
         break;
      }
      uint32_t id = Get32(p);
      if (id >= VID_LIST_BASE)
      {
         listsInOrder = listsInOrder && (id > lastListId);
         lastListId = id;
      }
      OVCPField &f = decodedField(id, type, DEFERRED);
      if (HasVariableValue(type))
      {
         if (DEFERRED && (length <= OVCPFieldBytes::SHORT_SIZE) && (available - pos - FIELD_HEADER_SIZE - 4 >= OVCPFieldBytes::SHORT_SIZE))
            f.data.assignShortToFresh(v + 4, length);
         else
            f.data.assign(v + 4, v + 4 + length);
      }
      else
      {
         f.isSigned = (p[5] & FIELD_FLAG_SIGNED) != 0;
         switch (type)
         {
            case OVCP_DT_INT16:
               f.value.i16 = static_cast<int16_t>(Get16(v));
               break;
            case OVCP_DT_INT32:
               f.value.i32 = static_cast<int32_t>(Get32(v));
               break;
            case OVCP_DT_INT64:
               f.value.i64 = static_cast<int64_t>(Get64(v));
               break;
            case OVCP_DT_FLOAT:
            {
               uint64_t bits = Get64(v);
               memcpy(&f.value.f, &bits, 8);
               break;
            }
            case OVCP_DT_INETADDR:
               if (!IsValidInetAddressValue(v))
                  return FieldDecodeStep::FAILED;
               f.data.assign(v, v + OVCP_INETADDR_VALUE_SIZE);
               break;
         }
      }
      pos += extent;
   }
   state->listsInOrder = listsInOrder;
   state->lastListId = lastListId;
   state->position = pos;
   state->decoded = i;
   return step;
}

void OVCPMessage::endFieldDecode(const FieldDecodeState &state)
{
   m_listsInOrder = state.indexDeferred && state.listsInOrder;
}

bool OVCPMessage::decodeFields(const uint8_t *data, size_t size, uint32_t count)
{
   FieldDecodeState state;
   if (!beginFieldDecode(&state, size, count) || decodeArrivedFields<false>(&state, data, size) != FieldDecodeStep::DONE)
      return false;
   endFieldDecode(state);
   return true;
}

bool OVCPArrivingMessage::begin(const OVCP_MESSAGE *frame, int version)
{
   reset();
   uint16_t flags = ntohs(frame->flags);
   if (flags & (MF_CONTROL | MF_BINARY | MF_COMPRESSED))
      return false;
   auto msg = std::make_unique<OVCPMessage>(ntohs(frame->code), ntohl(frame->id), version);
   msg->m_flags = flags;
   // A count the size cannot hold fails the same way once all has arrived.
   if (!msg->beginFieldDecode(&m_state, ntohl(frame->size) - OVCP_HEADER_SIZE, ntohl(frame->numFields)))
      return false;
   m_msg = std::move(msg);
   return true;
}

void OVCPArrivingMessage::decodeArrived(const OVCP_MESSAGE *frame, size_t available)
{
   if (m_msg == nullptr || m_failed || available <= OVCP_HEADER_SIZE)
      return;
   size_t arrived = std::min(available, static_cast<size_t>(ntohl(frame->size))) - OVCP_HEADER_SIZE;
   m_failed = (m_msg->decodeArrivedFields<true>(&m_state, frame->payload(), arrived) == OVCPMessage::FieldDecodeStep::FAILED);
}

OVCPMessage *OVCPArrivingMessage::finish(const OVCP_MESSAGE *frame)
{
   if (m_msg == nullptr)
      return nullptr;
   // The rest, on the critical path, goes through the loop without the checks for bytes yet to come.
   if (!m_failed)
      m_failed = (m_msg->decodeArrivedFields<false>(&m_state, frame->payload(), m_state.size) == OVCPMessage::FieldDecodeStep::FAILED);
   bool complete = !m_failed && (m_state.decoded == m_state.count);
   if (complete)
      m_msg->endFieldDecode(m_state);
   OVCPMessage *msg = complete ? m_msg.release() : nullptr;
   reset();
   return msg;
}

void OVCPArrivingMessage::reset()
{
   m_msg.reset();
   m_failed = false;
}

OVCPMessage *OVCPMessage::deserialize(const OVCP_MESSAGE *raw, size_t rawSize, int version, size_t maxInflatedSize)
{
   if (rawSize < OVCP_HEADER_SIZE)
      return nullptr;
   size_t size = ntohl(raw->size);
   if (size < OVCP_HEADER_SIZE || size > rawSize)
      return nullptr;

   auto msg = new OVCPMessage(ntohs(raw->code), ntohl(raw->id), version);
   msg->m_flags = ntohs(raw->flags);
   uint32_t fourth = ntohl(raw->numFields);
   const uint8_t *payload = raw->payload();
   size_t payloadSize = size - OVCP_HEADER_SIZE;

   bool valid;
   if (msg->m_flags & MF_CONTROL)
   {
      msg->m_controlData = fourth;
      valid = true;
   }
   else if (msg->m_flags & MF_BINARY)
   {
      valid = (fourth <= payloadSize);
      if (valid)
         msg->m_binaryData.assign(payload, payload + fourth);
   }
   else if (msg->m_flags & MF_COMPRESSED)
   {
      std::vector<uint8_t> fields;
      valid = Inflate(payload, payloadSize, maxInflatedSize, &fields) && msg->decodeFields(fields.data(), fields.size(), fourth);
      msg->m_flags &= ~MF_COMPRESSED;
   }
   else
   {
      valid = msg->decodeFields(payload, payloadSize, fourth);
   }
   if (!valid)
   {
      delete msg;
      return nullptr;
   }
   return msg;
}

OVCP_MESSAGE *CreateRawOVCPMessage(uint16_t code, uint32_t id, uint16_t flags, const void *data, size_t size)
{
   size_t total = OVCP_HEADER_SIZE + Align8(size);
   if (total > UINT32_MAX)
      return nullptr;
   OVCP_MESSAGE *m = AllocateMessage(total);
   if (m == nullptr)
      return nullptr;
   FillHeader(m, code, (flags & ~MF_CONTROL) | MF_BINARY, total, id, static_cast<uint32_t>(size));
   if (size > 0)
      memcpy(m->payload(), data, size);
   return m;
}
