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

// The text in UTF-8, escaped for element content or (attribute) for an
// attribute value in double quotes; line ends and tabs in attributes are
// character references, as attribute parsing would fold them to blanks.
void AppendEscaped(std::string *out, const wchar_t *text, bool attribute)
{
   if (text == nullptr)
      return;
   size_t wideLength = wcslen(text);
   // Room for the terminator the conversion writes; the buffer is kept
   // for the next cell.
   static thread_local std::string utf8;
   utf8.resize(wchar_utf8_len(text, wideLength) + 1);
   utf8.resize(wchar_to_utf8(text, wideLength, utf8.data(), utf8.size()));
   for (char ch : utf8)
   {
      switch (ch)
      {
         case '&':
            out->append("&amp;");
            break;
         case '<':
            out->append("&lt;");
            break;
         case '>':
            out->append("&gt;");
            break;
         case '"':
            out->append(attribute ? "&quot;" : "\"");
            break;
         case '\r':
            out->append("&#13;");
            break;
         case '\n':
            out->append(attribute ? "&#10;" : "\n");
            break;
         case '\t':
            out->append(attribute ? "&#9;" : "\t");
            break;
         default:
            out->push_back(ch);
            break;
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
// made for every collected table value.
std::string WriteXml(const Table &table)
{
   std::string out;
   out.reserve(64 + static_cast<size_t>(table.getNumRows()) * table.getNumColumns() * 24);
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
   return out;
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
} // namespace

char *Table::toPackedXML() const
{
   std::string xml = WriteXml(*this);
   uLongf compressedSize = compressBound(xml.size());
   std::vector<BYTE> packed(compressedSize + 4, 0);
   if (compress2(packed.data() + 4, &compressedSize, reinterpret_cast<const Bytef *>(xml.data()), xml.size(), Z_BEST_SPEED) != Z_OK)
      return nullptr;
   uint32_t length = static_cast<uint32_t>(xml.size());
   packed[0] = static_cast<BYTE>(length >> 24);
   packed[1] = static_cast<BYTE>(length >> 16);
   packed[2] = static_cast<BYTE>(length >> 8);
   packed[3] = static_cast<BYTE>(length);
   return Base64Encode(packed.data(), compressedSize + 4);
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
