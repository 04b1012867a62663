// Field storage of OVCPMessage: setters, readers and conversions.
#include "ovcp.h"
#include "ovcp-fields.h"
#include "ovunicode.h"

#include <arpa/inet.h>
#include <cmath>
#include <algorithm>
#include <limits>
#include <thread>
#include <string>

namespace
{
// Fields live in a vector in the order they were added, and are found by id through a scan or, in
// larger messages, through an index of positions. Setters obtain a cleared field from
// fieldForWrite() and fill it; readers call find() and convert what is stored. For a large decoded
// message the index is put off until a lookup, a count or a write needs it, and m_indexState lets
// concurrent readers agree on who builds it. That coordination covers readers alone: a write needs
// the message to itself.
constexpr size_t INDEX_THRESHOLD = 32;
// The first lookup that the noted fields cannot answer scans the vector; the next one builds the
// index.
constexpr int SCANS_BEFORE_INDEX = 1;
constexpr size_t NOTED_FIELDS = 8;

bool IsStringType(uint8_t type)
{
   return type == OVCP_DT_STRING || type == OVCP_DT_UTF8_STRING;
}

// Saturating conversion: a peer's out-of-range double must not be undefined behaviour.
int64_t DoubleToInt64(double d)
{
   if (std::isnan(d))
      return 0;
   // The literal rounds to 2^63 as a double, the first value that does not fit, so >= is the right
   // test. -2^63 is exact.
   if (d >= 9223372036854775807.0)
      return std::numeric_limits<int64_t>::max();
   if (d <= -9223372036854775808.0)
      return std::numeric_limits<int64_t>::min();
   return static_cast<int64_t>(d);
}

// Integer value of a numeric field; false for non-numeric types.
bool NumericValue(const OVCPField &f, int64_t *out)
{
   if (f.type != OVCP_DT_FLOAT)
      return OVCPIntegerValue(f, out);
   *out = DoubleToInt64(f.value.f);
   return true;
}

// UTF-16 code units of a UCS-2 field, whose wire bytes are big-endian.
std::vector<uint16_t> Utf16FromWire(const OVCPFieldBytes &data)
{
   // An odd trailing byte is dropped: 5 bytes give 2 units. The bytes 04 10 become 0x0410.
   std::vector<uint16_t> units(data.size() / 2);
   for (size_t i = 0; i < units.size(); i++)
      units[i] = static_cast<uint16_t>((data[i * 2] << 8) | data[i * 2 + 1]);
   return units;
}

std::wstring WideFromField(const OVCPField &f)
{
   std::wstring result;
   if (f.type == OVCP_DT_UTF8_STRING)
   {
      const char *s = reinterpret_cast<const char *>(f.data.data());
      size_t len = utf8_wchar_len(s, f.data.size());
      // One extra character leaves room for a terminator during conversion and is cut off again
      // afterwards.
      result.resize(len + 1);
      utf8_to_wchar(s, f.data.size(), result.data(), len + 1);
      result.resize(len);
   }
   else
   {
      std::vector<uint16_t> units = Utf16FromWire(f.data);
      size_t len = utf16_wchar_len(units.data(), units.size());
      result.resize(len + 1);
      utf16_to_wchar(units.data(), units.size(), result.data(), len + 1);
      result.resize(len);
   }
   // Texts stop at an embedded terminator, as C strings do.
   result.resize(wcslen(result.c_str()));
   return result;
}

std::string Utf8FromField(const OVCPField &f)
{
   if (f.type == OVCP_DT_UTF8_STRING)
   {
      std::string s(reinterpret_cast<const char *>(f.data.data()), f.data.size());
      // Cuts at the first embedded terminator, as WideFromField() does for the other string type.
      s.resize(strlen(s.c_str()));
      return s;
   }
   std::wstring w = WideFromField(f);
   size_t len = wchar_utf8_len(w.c_str(), w.size());
   std::string s(len + 1, '\0');
   wchar_to_utf8(w.c_str(), w.size(), s.data(), len + 1);
   s.resize(len);
   return s;
}
}

OVCPMessage::OVCPMessage(int version) : m_code(0), m_flags(0), m_id(0), m_version(version)
{
}

OVCPMessage::OVCPMessage(uint16_t code, uint32_t id, int version) : m_code(code), m_flags(0), m_id(id), m_version(version)
{
}

OVCPMessage::OVCPMessage(const OVCPMessage &other)
{
   copyFrom(other);
}

OVCPMessage::OVCPMessage(OVCPMessage &&other) noexcept
{
   moveFrom(std::move(other));
}

OVCPMessage &OVCPMessage::operator=(const OVCPMessage &other)
{
   if (this != &other)
      copyFrom(other);
   return *this;
}

OVCPMessage &OVCPMessage::operator=(OVCPMessage &&other) noexcept
{
   if (this != &other)
      moveFrom(std::move(other));
   return *this;
}

// Indexes other first, so that the shadows its index passes over are counted.
void OVCPMessage::takeHeaderOf(const OVCPMessage &other)
{
   other.ensureIndexed();
   m_code = other.m_code;
   m_flags = other.m_flags;
   m_id = other.m_id;
   m_version = other.m_version;
   m_controlData = other.m_controlData;
   // Holds only because both callers take over the fields and the index together after this.
   m_indexState = INDEX_READY;
   m_shadows = other.m_shadows;
   m_listsInOrder = false;
}

void OVCPMessage::copyFrom(const OVCPMessage &other)
{
   takeHeaderOf(other);
   m_binaryData = other.m_binaryData;
   m_fields = other.m_fields;
   m_index = other.m_index;
}

// A moved-from message is left empty and valid.
void OVCPMessage::moveFrom(OVCPMessage &&other)
{
   takeHeaderOf(other);
   m_binaryData = std::move(other.m_binaryData);
   m_fields = std::move(other.m_fields);
   m_index = std::move(other.m_index);
   // Resets the source's index and shadow count to match its emptied field vector.
   other.deleteAllFields();
}

OVCPField *OVCPMessage::findField(uint32_t fieldId)
{
   return const_cast<OVCPField *>(find(fieldId));
}

// The result points into m_fields, so it is good only until a field is added or the fields are
// deleted.
const OVCPField *OVCPMessage::find(uint32_t fieldId) const
{
   if (m_indexState.load(std::memory_order_acquire) != INDEX_READY)
   {
      // While the noted list is complete it settles absence too, so a miss here is final and costs
      // neither a scan nor the index.
      if ((fieldId < VID_LIST_BASE) && m_notedComplete)
         return findNoted(fieldId);
      // The atomic decrement hands out each remaining scan once, even when several threads look up
      // at the same moment.
      if (m_scansLeft.fetch_sub(1, std::memory_order_relaxed) > 0)
         return findLast(fieldId);
      ensureIndexed();
   }
   if (m_index.isActive())
   {
      uint32_t position = m_index.find(fieldId);
      return (position != OVCPFieldIndex::NONE) ? &m_fields[position] : nullptr;
   }
   // Reached when there are too few fields for an index. The first match is enough, as
   // fieldForWrite() does not add an id twice.
   for (const OVCPField &f : m_fields)
      if (f.id == fieldId)
         return &f;
   return nullptr;
}

// The last, as a repeated id takes the last value.
const OVCPField *OVCPMessage::findLast(uint32_t fieldId) const
{
   // The decrement inside the condition lets the unsigned counter stop after index 0 and skips an
   // empty vector.
   for (size_t i = m_fields.size(); i-- > 0;)
      if (m_fields[i].id == fieldId)
         return &m_fields[i];
   return nullptr;
}

const OVCPField *OVCPMessage::findNoted(uint32_t fieldId) const
{
   for (const NotedField &n : m_noted)
      if (n.id == fieldId)
         return &m_fields[n.position];
   return nullptr;
}

// A message whose own fields are more than a few is looked up as before.
void OVCPMessage::noteDecodedField(uint32_t fieldId, uint32_t position)
{
   if (!m_notedComplete)
      return;
   // A repeated id moves its note to the newest position, so that findNoted() agrees with
   // findLast() and with the index.
   for (NotedField &n : m_noted)
   {
      if (n.id == fieldId)
      {
         n.position = position;
         return;
      }
   }
   // A ninth distinct id makes the list incomplete. It is then given up altogether, since a miss
   // could no longer prove that a field is absent.
   if (m_noted.size() == NOTED_FIELDS)
      m_notedComplete = false;
   else
      m_noted.push_back({fieldId, position});
}

// Readers on other threads may scan meanwhile, as the fields stay as they
// are; one that needs the index waits for the thread building it.
void OVCPMessage::ensureIndexed() const
{
   uint8_t state = m_indexState.load(std::memory_order_acquire);
   if (state == INDEX_READY)
      return;
   // The exchange succeeds for one thread, which builds the index; others fall through to the wait
   // below.
   if (state == INDEX_PENDING && m_indexState.compare_exchange_strong(state, INDEX_BUILDING, std::memory_order_acquire))
   {
      m_index.reserve(m_fields.size());
      // Later positions replace earlier ones, and each replacement leaves a shadow, a field that
      // lookups no longer reach. Ids 7, 9, 7 index 7 at position 2 and count one shadow, so
      // getFieldCount() gives 2.
      for (size_t i = 0; i < m_fields.size(); i++)
         if (!m_index.place(m_fields[i].id, static_cast<uint32_t>(i)))
            m_shadows++;
      // The release pairs with the acquire loads, so a thread that sees INDEX_READY also sees the
      // finished index and shadow count.
      m_indexState.store(INDEX_READY, std::memory_order_release);
      return;
   }
   while (m_indexState.load(std::memory_order_acquire) != INDEX_READY)
      std::this_thread::yield();
}

// True for a field whose id was set again further on. Meaningful only once the index is built, as
// m_shadows is counted during that build.
bool OVCPMessage::isShadow(size_t position) const
{
   return (m_shadows > 0) && (m_index.find(m_fields[position].id) != position);
}

size_t OVCPMessage::getFieldCount() const
{
   ensureIndexed();
   return m_fields.size() - m_shadows;
}

// A count sent by a peer is kept between 0 and the number of fields present, so it cannot drive a
// huge loop or allocation. In a message of 40 fields a claim of 1000000 gives 40, and -5 gives 0.
// It is read as 64 bits and narrowed after the clamp.
int ReadListCount(const OVCPMessage &msg, uint32_t countFieldId)
{
   int64_t claimed = msg.getFieldAsInt64(countFieldId);
   return static_cast<int>(std::clamp<int64_t>(claimed, 0, static_cast<int64_t>(msg.getFieldCount())));
}

// Returns true when the count is above INDEX_THRESHOLD and indexing has been put off. The relaxed
// stores order nothing for other threads, so the message must not be shared before decoding is
// done.
bool OVCPMessage::reserveDecodedFields(size_t count)
{
   m_fields.reserve(count);
   if (count <= INDEX_THRESHOLD)
      return false;
   m_scansLeft.store(SCANS_BEFORE_INDEX, std::memory_order_relaxed);
   m_noted.clear();
   m_noted.reserve(NOTED_FIELDS);
   m_notedComplete = true;
   m_indexState.store(INDEX_PENDING, std::memory_order_relaxed);
   return true;
}

// A field set twice keeps its place and takes the new type and value.
OVCPField &OVCPMessage::fieldForWrite(uint32_t fieldId, uint8_t type)
{
   // A pending index has to be finished first, or an id already among the decoded fields would be
   // missed and added again.
   ensureIndexed();
   m_listsInOrder = false;
   OVCPField *f;
   if (m_index.isActive())
   {
      auto end = static_cast<uint32_t>(m_fields.size());
      // Existing positions are all below end, so getting end back means the id is new and its
      // field must be appended to match the index.
      uint32_t position = m_index.findOrAdd(fieldId, end);
      if (position == end)
         m_fields.emplace_back().id = fieldId;
      f = &m_fields[position];
   }
   else
   {
      f = findField(fieldId);
      if (f == nullptr)
      {
         f = &m_fields.emplace_back();
         f->id = fieldId;
         // The 33rd field switches the message to the index, which then takes in all fields at
         // once.
         if (m_fields.size() > INDEX_THRESHOLD)
         {
            for (size_t i = 0; i < m_fields.size(); i++)
               m_index.findOrAdd(m_fields[i].id, static_cast<uint32_t>(i));
         }
      }
   }
   f->type = type;
   f->isSigned = false;
   // Clears all eight bytes, so a shorter value written next leaves no remains of a longer one.
   // The returned reference holds until another field is added, as the vector may then reallocate.
   f->value.i64 = 0;
   f->data.clear();
   return *f;
}

// Code, id, flags, control data and binary data are left as they are.
void OVCPMessage::deleteAllFields()
{
   m_fields.clear();
   m_index.clear();
   m_indexState = INDEX_READY;
   m_shadows = 0;
   m_noted.clear();
   m_listsInOrder = false;
}

int OVCPMessage::getFieldType(uint32_t fieldId) const
{
   const OVCPField *f = find(fieldId);
   return (f != nullptr) ? f->type : -1;
}

void OVCPMessage::setControlData(uint32_t data)
{
   // Control and binary are exclusive: setting either flag clears the other.
   m_flags = (m_flags & ~MF_BINARY) | MF_CONTROL;
   m_controlData = data;
}

void OVCPMessage::setBinaryData(const uint8_t *data, size_t size)
{
   m_flags = (m_flags & ~MF_CONTROL) | MF_BINARY;
   m_binaryData.assign(data, data + size);
}

// A null value is stored as an empty string, and a negative length means up to the terminator.
// Versions from 5 on store UTF-8, older ones big-endian UTF-16.
void OVCPMessage::setString(uint32_t fieldId, const wchar_t *value, ssize_t length)
{
   if (value == nullptr)
   {
      value = L"";
      length = 0;
   }
   if (length < 0)
      length = wcslen(value);
   if (m_version >= 5)
   {
      size_t len = wchar_utf8_len(value, length);
      OVCPField &f = fieldForWrite(fieldId, OVCP_DT_UTF8_STRING);
      f.data.resize(len + 1);
      wchar_to_utf8(value, length, reinterpret_cast<char *>(f.data.data()), len + 1);
      f.data.resize(len);
   }
   else
   {
      // Counts UTF-16 units, not characters: one outside the basic plane takes two units and so
      // four bytes.
      size_t len = wchar_utf16_len(value, length);
      std::vector<uint16_t> units(len + 1);
      wchar_to_utf16(value, length, units.data(), len + 1);
      OVCPField &f = fieldForWrite(fieldId, OVCP_DT_STRING);
      f.data.resize(len * 2);
      for (size_t i = 0; i < len; i++)
      {
         // High byte first, the order Utf16FromWire() reads back: 0x0410 is stored as 04 10.
         f.data[i * 2] = static_cast<uint8_t>(units[i] >> 8);
         f.data[i * 2 + 1] = static_cast<uint8_t>(units[i]);
      }
   }
}

void OVCPMessage::setUtf8String(uint32_t fieldId, const char *value, ssize_t length)
{
   if (value == nullptr)
   {
      value = "";
      length = 0;
   }
   if (length < 0)
      length = strlen(value);
   if (m_version >= 5)
   {
      OVCPField &f = fieldForWrite(fieldId, OVCP_DT_UTF8_STRING);
      f.data.assign(value, value + length);
      return;
   }
   // Older versions have no UTF-8 type here, so the text is widened and setString() encodes it.
   size_t len = utf8_wchar_len(value, length);
   std::wstring w(len + 1, L'\0');
   utf8_to_wchar(value, length, w.data(), len + 1);
   setString(fieldId, w.c_str(), len);
}

// The value must point to exactly the C++ type that the field type implies, as it is read through
// a cast. Integer cases break to the line that records signedness, the others return, and an
// unknown type writes nothing.
void OVCPMessage::set(uint32_t fieldId, int type, const void *value, bool isSigned, size_t size, bool isUtf8)
{
   switch (type)
   {
      case OVCP_DT_INT16:
         fieldForWrite(fieldId, OVCP_DT_INT16).value.i16 = *static_cast<const int16_t *>(value);
         break;
      case OVCP_DT_INT32:
         fieldForWrite(fieldId, OVCP_DT_INT32).value.i32 = *static_cast<const int32_t *>(value);
         break;
      case OVCP_DT_INT64:
         fieldForWrite(fieldId, OVCP_DT_INT64).value.i64 = *static_cast<const int64_t *>(value);
         break;
      case OVCP_DT_FLOAT:
         fieldForWrite(fieldId, OVCP_DT_FLOAT).value.f = *static_cast<const double *>(value);
         return;
      case OVCP_DT_INETADDR:
         setField(fieldId, *static_cast<const InetAddress *>(value));
         return;
      case OVCP_DT_BINARY:
      {
         const uint8_t *bytes = static_cast<const uint8_t *>(value);
         OVCPField &f = fieldForWrite(fieldId, OVCP_DT_BINARY);
         // With null data the field still exists, but empty.
         if (bytes != nullptr)
            f.data.assign(bytes, bytes + size);
         return;
      }
      case OVCP_DT_STRING:
      case OVCP_DT_UTF8_STRING:
         // A size of 0 stands for "not given", and the text then runs to its terminator.
         if (isUtf8)
            setUtf8String(fieldId, static_cast<const char *>(value), (size > 0) ? static_cast<ssize_t>(size) : -1);
         else
            setString(fieldId, static_cast<const wchar_t *>(value), (size > 0) ? static_cast<ssize_t>(size) : -1);
         return;
      default:
         return;
   }
   // fieldForWrite() has reset the sign flag, so it is set afterwards. The lookup cannot fail, as
   // the field was just written.
   findField(fieldId)->isSigned = isSigned;
}

void OVCPMessage::setField(uint32_t fieldId, int16_t value)
{
   set(fieldId, OVCP_DT_INT16, &value, true);
}

void OVCPMessage::setField(uint32_t fieldId, uint16_t value)
{
   set(fieldId, OVCP_DT_INT16, &value, false);
}

void OVCPMessage::setField(uint32_t fieldId, int32_t value)
{
   set(fieldId, OVCP_DT_INT32, &value, true);
}

void OVCPMessage::setField(uint32_t fieldId, uint32_t value)
{
   set(fieldId, OVCP_DT_INT32, &value, false);
}

void OVCPMessage::setField(uint32_t fieldId, int64_t value)
{
   set(fieldId, OVCP_DT_INT64, &value, true);
}

void OVCPMessage::setField(uint32_t fieldId, uint64_t value)
{
   set(fieldId, OVCP_DT_INT64, &value, false);
}

void OVCPMessage::setField(uint32_t fieldId, double value)
{
   set(fieldId, OVCP_DT_FLOAT, &value);
}

void OVCPMessage::setField(uint32_t fieldId, bool value)
{
   // Booleans travel as an unsigned 16-bit 0 or 1.
   int16_t v = value ? 1 : 0;
   set(fieldId, OVCP_DT_INT16, &v, false);
}

void OVCPMessage::setField(uint32_t fieldId, const wchar_t *value)
{
   setString(fieldId, value, -1);
}

void OVCPMessage::setField(uint32_t fieldId, const uint8_t *data, size_t size)
{
   set(fieldId, OVCP_DT_BINARY, data, false, size);
}

void OVCPMessage::setFieldFromUtf8String(uint32_t fieldId, const char *value)
{
   setUtf8String(fieldId, value, -1);
}

void OVCPMessage::setFieldFromTime(uint32_t fieldId, time_t value)
{
   setField(fieldId, static_cast<int64_t>(value));
}

void OVCPMessage::setFieldFromInt32Array(uint32_t fieldId, size_t count, const uint32_t *values)
{
   // The array becomes one binary field of big-endian 4-byte values, so 3 values take 12 bytes;
   // getFieldAsInt32Array() reads it back.
   OVCPField &f = fieldForWrite(fieldId, OVCP_DT_BINARY);
   f.data.resize(count * 4);
   for (size_t i = 0; i < count; i++)
   {
      uint32_t v = htonl(values[i]);
      memcpy(&f.data[i * 4], &v, 4);
   }
}

int16_t OVCPMessage::getFieldAsInt16(uint32_t fieldId) const
{
   // Narrowing keeps the low 16 bits: a stored 70000 reads as 4464.
   return static_cast<int16_t>(getFieldAsInt64(fieldId));
}

int32_t OVCPMessage::getFieldAsInt32(uint32_t fieldId) const
{
   return static_cast<int32_t>(getFieldAsInt64(fieldId));
}

int64_t OVCPMessage::getFieldAsInt64(uint32_t fieldId) const
{
   return OVCPFieldAsInt64(find(fieldId));
}

// A missing field and a non-numeric one both give 0, so the result alone cannot tell them from a
// stored zero. Floating-point values are truncated toward zero and saturate: 1e30 gives the
// largest int64_t.
int64_t OVCPNonIntegerFieldAsInt64(const OVCPField *f)
{
   int64_t value = 0;
   if (f != nullptr && !NumericValue(*f, &value))
      return 0;
   return value;
}

double OVCPMessage::getFieldAsDouble(uint32_t fieldId) const
{
   const OVCPField *f = find(fieldId);
   if (f == nullptr)
      return 0;
   if (f->type == OVCP_DT_FLOAT)
      return f->value.f;
   // An unsigned 2^64-1 arrives here as -1, which the cast back to unsigned below turns into about
   // 1.8e19.
   int64_t value = 0;
   if (!NumericValue(*f, &value))
      return 0;
   // An unsigned 64-bit value above the signed range must stay positive.
   if (f->type == OVCP_DT_INT64 && !f->isSigned)
      return static_cast<double>(static_cast<uint64_t>(value));
   return static_cast<double>(value);
}

wchar_t *OVCPMessage::getFieldAsString(uint32_t fieldId, wchar_t *buffer, size_t bufferSize) const
{
   return OVCPFieldAsString(find(fieldId), buffer, bufferSize);
}

// With a null buffer the text comes back as a newly allocated copy that the caller must free, or
// as null if the field is missing or not a string. With a buffer it is cut to fit and terminated,
// and a missing field gives an empty string.
wchar_t *OVCPFieldAsString(const OVCPField *f, wchar_t *buffer, size_t bufferSize)
{
   if (f == nullptr || !IsStringType(f->type))
   {
      if (buffer != nullptr && bufferSize > 0)
         buffer[0] = 0;
      return buffer;
   }
   if (buffer != nullptr && f->type == OVCP_DT_UTF8_STRING)
   {
      // Straight into the buffer: the common case needs no copy on the heap.
      if (bufferSize > 0)
         utf8_to_wchar(reinterpret_cast<const char *>(f->data.data()), static_cast<ssize_t>(f->data.size()), buffer, bufferSize);
      return buffer;
   }
   std::wstring text = WideFromField(*f);
   if (buffer == nullptr)
      return MemCopyStringW(text.c_str());
   if (bufferSize > 0)
   {
      // One place is held back for the terminator.
      size_t len = std::min(text.size(), bufferSize - 1);
      wmemcpy(buffer, text.c_str(), len);
      buffer[len] = 0;
   }
   return buffer;
}

char *OVCPMessage::getFieldAsUtf8String(uint32_t fieldId, char *buffer, size_t bufferSize) const
{
   const OVCPField *f = find(fieldId);
   if (f == nullptr || !IsStringType(f->type))
   {
      if (buffer != nullptr && bufferSize > 0)
         buffer[0] = 0;
      return buffer;
   }
   std::string text = Utf8FromField(*f);
   if (buffer == nullptr)
      return MemCopyStringA(text.c_str());
   if (bufferSize > 0)
   {
      // When the text is cut, the first byte left out decides: a continuation byte means that a
      // character would be split. For "aé", 3 bytes, and a buffer of 3, len goes from 2 back to 1
      // and the result is "a".
      size_t len = std::min(text.size(), bufferSize - 1);
      // Never cut a multi-byte sequence in half.
      while (len > 0 && len < text.size() && (static_cast<uint8_t>(text[len]) & 0xC0) == 0x80)
         len--;
      memcpy(buffer, text.c_str(), len);
      buffer[len] = 0;
   }
   return buffer;
}

const uint8_t *OVCPMessage::getBinaryFieldPtr(uint32_t fieldId, size_t *size) const
{
   return OVCPBinaryFieldPtr(find(fieldId), size);
}

// The pointer leads into the field's own storage, so it must not be freed and stops being valid
// when the field is rewritten or the message goes away. Null means missing or not binary, and size
// is set in either case.
const uint8_t *OVCPBinaryFieldPtr(const OVCPField *f, size_t *size)
{
   if (f == nullptr || f->type != OVCP_DT_BINARY)
   {
      *size = 0;
      return nullptr;
   }
   *size = f->data.size();
   // An empty field is present: give a valid pointer rather than null.
   static const uint8_t empty = 0;
   return f->data.empty() ? &empty : f->data.data();
}

// Returns the number of bytes copied, not the field's size, so a result equal to bufferSize may be
// a cut value. An empty field gives 0, just as a missing one does.
size_t OVCPMessage::getFieldAsBinary(uint32_t fieldId, uint8_t *buffer, size_t bufferSize) const
{
   size_t size;
   const uint8_t *data = getBinaryFieldPtr(fieldId, &size);
   if (data == nullptr)
      return 0;
   size_t n = std::min(size, bufferSize);
   memcpy(buffer, data, n);
   return n;
}

size_t OVCPMessage::getFieldAsInt32Array(uint32_t fieldId, size_t maxCount, uint32_t *values) const
{
   size_t size;
   const uint8_t *data = getBinaryFieldPtr(fieldId, &size);
   if (data == nullptr)
      return 0;
   // Bytes short of a whole value are ignored: 10 bytes give 2 values.
   size_t count = std::min(size / 4, maxCount);
   for (size_t i = 0; i < count; i++)
   {
      uint32_t v;
      // Copied bytewise, as the field data need not be aligned for a 32-bit read.
      memcpy(&v, data + i * 4, 4);
      values[i] = ntohl(v);
   }
   return count;
}
