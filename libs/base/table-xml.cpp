// The packed XML form of tables that travels in messages: XML written and read without loss of
// any cell text, compressed with zlib behind a length and carried as Base64.
#include "ovlibcrypto.h"
#include "ovtable.h"
#include "ovunicode.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <cwchar>
#include <type_traits>
#include <string>
#include <vector>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Packed form: base64 of a 4-byte big-endian length of the XML text followed
// by the zlib stream of that text. XML layout:
//   <table source= extendedFormat= title=>
//     <columns><column name= displayName= dataType= isInstance= unitName= multiplier=/></columns>
//     <data><tr objectId= baseRow=><td status= objectId=>text</td><td missing="true"/></tr></data>
//   </table>
// Cell texts go in element content, written raw and read back with white
// space and line ends kept, so every text survives the round trip.

namespace
{
String Wide(const char *utf8)
{
   return String(utf8);
}

constexpr const char *EscapeOf(wchar_t ch, bool attribute)
{
   switch (ch)
   {
      case L'&':
         return "&amp;";
      case L'<':
         return "&lt;";
      case L'>':
         return "&gt;";
      case L'"':
         return attribute ? "&quot;" : nullptr;
      case L'\r':
         return "&#13;";
      case L'\n':
         return attribute ? "&#10;" : nullptr;
      case L'\t':
         return attribute ? "&#9;" : nullptr;
      default:
         return nullptr;
   }
}

// The widest form of one character: "&quot;", or four bytes of UTF-8.
constexpr size_t MAX_BYTES_PER_CHAR = 6;

// ASCII characters that go over as they are, for element content and for
// attribute values.
struct PlainAscii
{
   bool content[0x80];
   bool attribute[0x80];

   constexpr PlainAscii() : content(), attribute()
   {
      for (int ch = 0; ch < 0x80; ch++)
      {
         content[ch] = (EscapeOf(static_cast<wchar_t>(ch), false) == nullptr);
         attribute[ch] = (EscapeOf(static_cast<wchar_t>(ch), true) == nullptr);
      }
   }
};

constexpr PlainAscii PLAIN_ASCII;

// Copies the text from p on, four characters at a time, as long as all four
// go into element content as they are, one byte each; returns where it
// stopped. Cell texts are mostly plain ASCII, and this is where packing
// spends most of its time outside the compression.
const wchar_t *CopyPlainContent(const wchar_t *p, const wchar_t *end, char **out)
{
#if defined(__SSE2__)
   static_assert(sizeof(wchar_t) == 4, "four characters fill a vector");
   const __m128i zero = _mm_setzero_si128(), nonAscii = _mm_set1_epi32(0x80);
   for (; end - p >= 4; p += 4, *out += 4)
   {
      __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      __m128i ascii = _mm_and_si128(_mm_cmpgt_epi32(chars, zero), _mm_cmplt_epi32(chars, nonAscii));
      __m128i escaped =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(chars, _mm_set1_epi32(L'&')), _mm_cmpeq_epi32(chars, _mm_set1_epi32(L'<'))),
                       _mm_or_si128(_mm_cmpeq_epi32(chars, _mm_set1_epi32(L'>')), _mm_cmpeq_epi32(chars, _mm_set1_epi32(L'\r'))));
      if (_mm_movemask_epi8(_mm_andnot_si128(escaped, ascii)) != 0xFFFF)
         break;
      __m128i words = _mm_packs_epi32(chars, chars);
      int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      memcpy(*out, &bytes, sizeof(bytes));
   }
#endif
   return p;
}

// Writes through a cursor into room made ahead, so that the loops over a
// text's characters check no capacity. The room is a string kept from the
// last table; only its first length() bytes are the XML.
class XmlWriter
{
 public:
   explicit XmlWriter(std::string *room) : m_room(*room) {}

   size_t length() const { return m_used; }

   template <size_t N> void put(const char (&text)[N])
   {
      memcpy(reserve(N - 1), text, N - 1);
      m_used += N - 1;
   }

   void putName(const char *name)
   {
      size_t length = strlen(name);
      memcpy(reserve(length), name, length);
      m_used += length;
   }

   template <typename T> void putNumber(T value)
   {
      char *p = reserve(24);
      m_used = std::to_chars(p, p + 24, value).ptr - m_room.data();
   }

   // The text in UTF-8, escaped for element content or (attribute) for an
   // attribute value in double quotes; line ends and tabs in attributes are
   // character references, as attribute parsing would fold them to blanks.
   void putEscaped(const wchar_t *text, bool attribute)
   {
      if (text == nullptr)
         return;
      const bool *plain = attribute ? PLAIN_ASCII.attribute : PLAIN_ASCII.content;
      const wchar_t *end = text + wcslen(text);
      char *out = reserve((end - text) * MAX_BYTES_PER_CHAR);
      const wchar_t *p = attribute ? text : CopyPlainContent(text, end, &out);
      for (; p < end; p++)
      {
         uint32_t ch = static_cast<uint32_t>(*p);
         if (ch < 0x80 && plain[ch])
         {
            *out++ = static_cast<char>(ch);
            continue;
         }
         const char *escape = EscapeOf(*p, attribute);
         if (escape != nullptr)
         {
            size_t length = strlen(escape);
            memcpy(out, escape, length);
            out += length;
         }
         else
         {
            out += wchar_to_utf8(p, 1, out, MAX_BYTES_PER_CHAR);
         }
      }
      m_used = out - m_room.data();
   }

 private:
   std::string &m_room;
   size_t m_used = 0;

   // Room for n more bytes; where they go.
   char *reserve(size_t n)
   {
      if (m_used + n > m_room.size())
         m_room.resize(std::max(m_room.size() * 2, m_used + n));
      return m_room.data() + m_used;
   }
};

void PutAttribute(XmlWriter *out, const char *name, const wchar_t *value)
{
   out->put(" ");
   out->putName(name);
   out->put("=\"");
   out->putEscaped(value, true);
   out->put("\"");
}

template <typename T> void PutAttribute(XmlWriter *out, const char *name, T value)
{
   out->put(" ");
   out->putName(name);
   out->put("=\"");
   if constexpr (std::is_same<T, bool>::value)
      value ? out->put("true") : out->put("false");
   else
      out->putNumber(value);
   out->put("\"");
}

// Written directly rather than through a document tree: the packed form is
// made for every collected table value. Returns the length of the XML at
// the start of room, which keeps its size from the last table.
size_t WriteXml(const Table &table, std::string *room)
{
   XmlWriter out(room);
   out.put("<table");
   PutAttribute(&out, "source", table.getSource());
   PutAttribute(&out, "extendedFormat", table.isExtendedFormat());
   PutAttribute(&out, "title", table.getTitle());
   out.put("><columns>");
   for (int i = 0; i < table.getNumColumns(); i++)
   {
      const TableColumnDefinition *d = table.getColumnDefinition(i);
      out.put("<column");
      PutAttribute(&out, "name", d->getName());
      PutAttribute(&out, "displayName", d->getDisplayName());
      PutAttribute(&out, "dataType", d->getDataType());
      PutAttribute(&out, "isInstance", d->isInstanceColumn());
      PutAttribute(&out, "unitName", d->getUnitName());
      PutAttribute(&out, "multiplier", d->getMultiplier());
      out.put(" />");
   }
   out.put("</columns><data>");
   for (int r = 0; r < table.getNumRows(); r++)
   {
      out.put("<tr");
      if (table.isExtendedFormat())
      {
         PutAttribute(&out, "objectId", table.getObjectId(r));
         PutAttribute(&out, "baseRow", table.getBaseRow(r));
      }
      out.put(">");
      for (int c = 0; c < table.getNumColumns(); c++)
      {
         out.put("<td");
         if (table.isExtendedFormat())
         {
            PutAttribute(&out, "status", table.getCellStatus(r, c));
            PutAttribute(&out, "objectId", table.getCellObjectId(r, c));
         }
         const wchar_t *value = table.getAsString(r, c);
         if (value == nullptr)
         {
            out.put(" missing=\"true\" />");
         }
         else if (*value == 0)
         {
            out.put(" />");
         }
         else
         {
            out.put(">");
            out.putEscaped(value, false);
            out.put("</td>");
         }
      }
      out.put("</tr>");
   }
   out.put("</data></table>");
   return out.length();
}

Table *ReadXml(const char *xml, size_t length)
{
   pugi::xml_document doc;
   unsigned int options = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol;
   if (!doc.load_buffer(xml, length, options, pugi::encoding_utf8))
      return nullptr;
   pugi::xml_node root = doc.child("table");
   if (!root)
      return nullptr;

   auto table = std::make_unique<Table>();
   table->setSource(root.attribute("source").as_int());
   table->setExtendedFormat(root.attribute("extendedFormat").as_bool());
   table->setTitle(Wide(root.attribute("title").as_string()));
   for (pugi::xml_node column : root.child("columns").children("column"))
   {
      int index = table->addColumn(Wide(column.attribute("name").as_string()), column.attribute("dataType").as_int(Table::STRING_DATA_TYPE),
                                   Wide(column.attribute("displayName").as_string()), column.attribute("isInstance").as_bool());
      TableColumnDefinition *d = table->getColumnDefinition(index);
      d->setUnitName(Wide(column.attribute("unitName").as_string()));
      d->setMultiplier(column.attribute("multiplier").as_int());
   }
   for (pugi::xml_node tr : root.child("data").children("tr"))
   {
      int row = table->addRow();
      table->setObjectIdAt(row, tr.attribute("objectId").as_uint());
      table->setBaseRowAt(row, tr.attribute("baseRow").as_int(-1));
      int column = 0;
      for (pugi::xml_node td : tr.children("td"))
      {
         if (!td.attribute("missing").as_bool())
            table->setAt(row, column, Wide(td.text().get()));
         table->setCellStatusAt(row, column, td.attribute("status").as_int(-1));
         table->setCellObjectIdAt(row, column, td.attribute("objectId").as_uint());
         column++;
      }
   }
   return table.release();
}

char *Base64Encode(const BYTE *data, size_t size)
{
   char *text = static_cast<char *>(MemAlloc(4 * ((size + 2) / 3) + 1));
   LibCrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), data, static_cast<int>(size));
   return text;
}

// Decoded bytes, or an empty result for text that is not base64.
bool Base64Decode(const char *text, std::vector<BYTE> *out)
{
   size_t length = strlen(text);
   if (length > static_cast<size_t>(std::numeric_limits<int>::max()))
      return false;
   out->resize(length / 4 * 3 + 3);
   EVP_ENCODE_CTX *ctx = LibCrypto().EVP_ENCODE_CTX_new();
   LibCrypto().EVP_DecodeInit(ctx);
   int written = 0, tail = 0;
   bool ok = LibCrypto().EVP_DecodeUpdate(ctx, out->data(), &written, reinterpret_cast<const unsigned char *>(text),
                                          static_cast<int>(length)) >= 0 &&
             LibCrypto().EVP_DecodeFinal(ctx, out->data() + written, &tail) == 1;
   LibCrypto().EVP_ENCODE_CTX_free(ctx);
   out->resize(ok ? static_cast<size_t>(written + tail) : 0);
   return ok;
}

// Beyond this a thread gives its buffers back after a table rather than
// holding the room of one huge table for good.
constexpr size_t KEPT_SCRATCH_BYTES = 1 << 20;

// A deflate stream and buffers for each thread that packs: deflate's state
// is a few hundred kilobytes, which allocated anew for every value cost
// more in page faults than the compression of a large table itself.
class PackingScratch
{
 public:
   PackingScratch() { m_ready = (deflateInit(&m_stream, Z_BEST_SPEED) == Z_OK); }
   ~PackingScratch()
   {
      if (m_ready)
         deflateEnd(&m_stream);
   }
   PackingScratch(const PackingScratch &) = delete;
   PackingScratch &operator=(const PackingScratch &) = delete;

   // The XML is written into a local that borrows the kept room, so that
   // the writer's loops address a plain local, not the thread-local scratch.
   char *pack(const Table &table)
   {
      std::string xml = std::move(m_xml);
      size_t length = WriteXml(table, &xml);
      size_t packedSize = compress(xml.data(), length);
      char *text = (packedSize > 0) ? Base64Encode(m_packed.data(), packedSize) : nullptr;
      m_xml = std::move(xml);
      if (m_xml.capacity() > KEPT_SCRATCH_BYTES)
         std::string().swap(m_xml);
      if (m_packed.capacity() > KEPT_SCRATCH_BYTES)
         std::vector<BYTE>().swap(m_packed);
      return text;
   }

 private:
   z_stream m_stream{};
   bool m_ready;
   std::string m_xml;
   std::vector<BYTE> m_packed;

   // The start of m_packed becomes the length prefix and the zlib stream of
   // the text; returns their size, 0 on failure. m_packed only grows, as
   // growing it clears the new room.
   size_t compress(const char *xml, size_t size)
   {
      if (!m_ready || deflateReset(&m_stream) != Z_OK)
         return 0;
      size_t bound = deflateBound(&m_stream, size) + 4;
      if (m_packed.size() < bound)
         m_packed.resize(bound);
      uint32_t length = static_cast<uint32_t>(size);
      m_packed[0] = static_cast<BYTE>(length >> 24);
      m_packed[1] = static_cast<BYTE>(length >> 16);
      m_packed[2] = static_cast<BYTE>(length >> 8);
      m_packed[3] = static_cast<BYTE>(length);
      m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(xml));
      m_stream.avail_in = static_cast<uInt>(size);
      m_stream.next_out = m_packed.data() + 4;
      m_stream.avail_out = static_cast<uInt>(m_packed.size() - 4);
      if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
         return 0;
      return m_stream.total_out + 4;
   }
};
} // namespace

char *Table::toPackedXML() const
{
   static thread_local PackingScratch scratch;
   return scratch.pack(*this);
}

Table *Table::createFromPackedXML(const char *packedXml)
{
   std::vector<BYTE> packed;
   if (packedXml == nullptr || !Base64Decode(packedXml, &packed) || packed.size() < 5)
      return nullptr;
   uLongf length = (static_cast<uLongf>(packed[0]) << 24) | (static_cast<uLongf>(packed[1]) << 16) |
                   (static_cast<uLongf>(packed[2]) << 8) | packed[3];
   // Deflate cannot expand data more than about 1032 times; a larger claimed
   // length means a damaged text, not a table worth allocating for.
   if (length > (packed.size() - 4) * 1032 + 64)
      return nullptr;
   std::string xml(length, 0);
   uLongf actual = length;
   if (uncompress(reinterpret_cast<Bytef *>(xml.data()), &actual, packed.data() + 4, packed.size() - 4) != Z_OK || actual != length)
      return nullptr;
   return ReadXml(xml.data(), xml.size());
}
