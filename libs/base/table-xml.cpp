#include "ovtable.h"
#include "ovunicode.h"

#include <limits>
#include <memory>
#include <openssl/evp.h>
#include <pugixml.hpp>
#include <cwchar>
#include <type_traits>
#include <string>
#include <vector>
#include <zlib.h>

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

const char *EscapeOf(wchar_t ch, bool attribute)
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

// The text in UTF-8, escaped for element content or (attribute) for an
// attribute value in double quotes; line ends and tabs in attributes are
// character references, as attribute parsing would fold them to blanks.
// Cell texts are mostly ASCII, which goes over byte by byte.
void AppendEscaped(std::string *out, const wchar_t *text, bool attribute)
{
   if (text == nullptr)
      return;
   for (const wchar_t *p = text; *p != 0; p++)
   {
      const char *escape = EscapeOf(*p, attribute);
      if (escape != nullptr)
      {
         out->append(escape);
      }
      else if (static_cast<uint32_t>(*p) < 0x80)
      {
         out->push_back(static_cast<char>(*p));
      }
      else
      {
         char utf8[8];
         out->append(utf8, wchar_to_utf8(p, 1, utf8, sizeof(utf8)));
      }
   }
}

void AppendAttribute(std::string *out, const char *name, const wchar_t *value)
{
   out->append(" ").append(name).append("=\"");
   AppendEscaped(out, value, true);
   out->push_back('"');
}

template <typename T> void AppendAttribute(std::string *out, const char *name, T value)
{
   out->append(" ").append(name).append("=\"");
   if constexpr (std::is_same<T, bool>::value)
      out->append(value ? "true" : "false");
   else
      out->append(std::to_string(value));
   out->push_back('"');
}

// Written directly rather than through a document tree: the packed form is
// made for every collected table value. out keeps its room from the last
// table.
void WriteXml(const Table &table, std::string *xml)
{
   std::string &out = *xml;
   out.clear();
   out.append("<table");
   AppendAttribute(&out, "source", table.getSource());
   AppendAttribute(&out, "extendedFormat", table.isExtendedFormat());
   AppendAttribute(&out, "title", table.getTitle());
   out.append("><columns>");
   for (int i = 0; i < table.getNumColumns(); i++)
   {
      const TableColumnDefinition *d = table.getColumnDefinition(i);
      out.append("<column");
      AppendAttribute(&out, "name", d->getName());
      AppendAttribute(&out, "displayName", d->getDisplayName());
      AppendAttribute(&out, "dataType", d->getDataType());
      AppendAttribute(&out, "isInstance", d->isInstanceColumn());
      AppendAttribute(&out, "unitName", d->getUnitName());
      AppendAttribute(&out, "multiplier", d->getMultiplier());
      out.append(" />");
   }
   out.append("</columns><data>");
   for (int r = 0; r < table.getNumRows(); r++)
   {
      out.append("<tr");
      if (table.isExtendedFormat())
      {
         AppendAttribute(&out, "objectId", table.getObjectId(r));
         AppendAttribute(&out, "baseRow", table.getBaseRow(r));
      }
      out.push_back('>');
      for (int c = 0; c < table.getNumColumns(); c++)
      {
         out.append("<td");
         if (table.isExtendedFormat())
         {
            AppendAttribute(&out, "status", table.getCellStatus(r, c));
            AppendAttribute(&out, "objectId", table.getCellObjectId(r, c));
         }
         const wchar_t *value = table.getAsString(r, c);
         if (value == nullptr)
         {
            out.append(" missing=\"true\" />");
         }
         else if (*value == 0)
         {
            out.append(" />");
         }
         else
         {
            out.push_back('>');
            AppendEscaped(&out, value, false);
            out.append("</td>");
         }
      }
      out.append("</tr>");
   }
   out.append("</data></table>");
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
   EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), data, static_cast<int>(size));
   return text;
}

// Decoded bytes, or an empty result for text that is not base64.
bool Base64Decode(const char *text, std::vector<BYTE> *out)
{
   size_t length = strlen(text);
   if (length > static_cast<size_t>(std::numeric_limits<int>::max()))
      return false;
   out->resize(length / 4 * 3 + 3);
   EVP_ENCODE_CTX *ctx = EVP_ENCODE_CTX_new();
   EVP_DecodeInit(ctx);
   int written = 0, tail = 0;
   bool ok = EVP_DecodeUpdate(ctx, out->data(), &written, reinterpret_cast<const unsigned char *>(text), static_cast<int>(length)) >= 0 &&
             EVP_DecodeFinal(ctx, out->data() + written, &tail) == 1;
   EVP_ENCODE_CTX_free(ctx);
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
      WriteXml(table, &xml);
      char *text = compress(xml) ? Base64Encode(m_packed.data(), m_packed.size()) : nullptr;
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

   // m_packed becomes the length prefix and the zlib stream of the text.
   bool compress(const std::string &xml)
   {
      if (!m_ready || deflateReset(&m_stream) != Z_OK)
         return false;
      m_packed.resize(deflateBound(&m_stream, xml.size()) + 4);
      uint32_t length = static_cast<uint32_t>(xml.size());
      m_packed[0] = static_cast<BYTE>(length >> 24);
      m_packed[1] = static_cast<BYTE>(length >> 16);
      m_packed[2] = static_cast<BYTE>(length >> 8);
      m_packed[3] = static_cast<BYTE>(length);
      m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(xml.data()));
      m_stream.avail_in = static_cast<uInt>(xml.size());
      m_stream.next_out = m_packed.data() + 4;
      m_stream.avail_out = static_cast<uInt>(m_packed.size() - 4);
      if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
         return false;
      m_packed.resize(m_stream.total_out + 4);
      return true;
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
