#include "ovtable.h"
#include "ovunicode.h"

#include <limits>
#include <memory>
#include <openssl/evp.h>
#include <pugixml.hpp>
#include <sstream>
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
std::string Utf8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString((text != nullptr) ? text : L"");
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

String Wide(const char *utf8)
{
   return String(utf8);
}

std::string WriteXml(const Table &table)
{
   pugi::xml_document doc;
   pugi::xml_node root = doc.append_child("table");
   root.append_attribute("source") = table.getSource();
   root.append_attribute("extendedFormat") = table.isExtendedFormat();
   root.append_attribute("title") = Utf8(table.getTitle()).c_str();

   pugi::xml_node columns = root.append_child("columns");
   for (int i = 0; i < table.getNumColumns(); i++)
   {
      const TableColumnDefinition *d = table.getColumnDefinition(i);
      pugi::xml_node column = columns.append_child("column");
      column.append_attribute("name") = Utf8(d->getName()).c_str();
      column.append_attribute("displayName") = Utf8(d->getDisplayName()).c_str();
      column.append_attribute("dataType") = d->getDataType();
      column.append_attribute("isInstance") = d->isInstanceColumn();
      column.append_attribute("unitName") = Utf8(d->getUnitName()).c_str();
      column.append_attribute("multiplier") = d->getMultiplier();
   }

   pugi::xml_node data = root.append_child("data");
   for (int r = 0; r < table.getNumRows(); r++)
   {
      pugi::xml_node tr = data.append_child("tr");
      if (table.isExtendedFormat())
      {
         tr.append_attribute("objectId") = table.getObjectId(r);
         tr.append_attribute("baseRow") = table.getBaseRow(r);
      }
      for (int c = 0; c < table.getNumColumns(); c++)
      {
         pugi::xml_node td = tr.append_child("td");
         if (table.isExtendedFormat())
         {
            td.append_attribute("status") = table.getCellStatus(r, c);
            td.append_attribute("objectId") = table.getCellObjectId(r, c);
         }
         const wchar_t *value = table.getAsString(r, c);
         if (value == nullptr)
            td.append_attribute("missing") = true;
         else if (*value != 0)
            td.append_child(pugi::node_pcdata).set_value(Utf8(value).c_str());
      }
   }

   std::ostringstream out;
   doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
   return out.str();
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
   if (compress2(packed.data() + 4, &compressedSize, reinterpret_cast<const Bytef *>(xml.data()), xml.size(), Z_BEST_COMPRESSION) != Z_OK)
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
