// XML text into the configuration tree, an element's id attribute in its entry's name and merged
// into entries already there when asked, errors with their line, and the tree written back as XML.
#include "ovconfig.h"
#include "ovunicode.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace
{
// Maps byte offsets of the source text to line numbers for messages.
class LineIndex
{
   std::vector<size_t> m_lineStarts;

public:
   LineIndex(const char *text, size_t length)
   {
      m_lineStarts.push_back(0);
      for (size_t i = 0; i < length; i++)
         if (text[i] == '\n')
            m_lineStarts.push_back(i + 1);
   }
   int lineOf(ptrdiff_t offset) const
   {
      if (offset < 0)
         return 0;
      auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), static_cast<size_t>(offset));
      return static_cast<int>(it - m_lineStarts.begin());
   }
};

struct XmlLoad
{
   const wchar_t *file;
   const LineIndex &lines;
   bool merge;
};

String ElementText(const pugi::xml_node &element)
{
   StringBuffer text;
   for (pugi::xml_node child : element.children())
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
         text.appendUtf8String(child.value());
   return text;
}

bool HasChildElements(const pugi::xml_node &element)
{
   for (pugi::xml_node child : element.children())
      if (child.type() == pugi::node_element)
         return true;
   return false;
}

void LoadElements(const pugi::xml_node &parentElement, ConfigEntry *parent, const XmlLoad &load)
{
   for (pugi::xml_node element : parentElement.children())
   {
      if (element.type() != pugi::node_element)
         continue;

      StringBuffer name;
      name.appendUtf8String(element.name());
      int32_t id = 0;
      pugi::xml_attribute idAttr = element.attribute("id");
      if (idAttr)
      {
         name.append(L'#');
         name.appendUtf8String(idAttr.value());
         id = idAttr.as_int();
      }

      ConfigEntry *entry = load.merge ? parent->findEntry(name) : nullptr;
      if (entry == nullptr)
         entry = new ConfigEntry(name, parent, load.file, load.lines.lineOf(element.offset_debug()), id);

      for (pugi::xml_attribute attr : element.attributes())
         entry->setAttribute(String(attr.name()).cstr(), String(attr.value()).cstr());

      String text = ElementText(element);
      bool hasChildren = HasChildElements(element);
      if (!text.isEmpty() || !hasChildren)
         entry->addValue(text.cstr());
      if (hasChildren)
         LoadElements(element, entry, load);
   }
}

void SaveEntry(pugi::xml_node &parentNode, const ConfigEntry &entry)
{
   char *utf8Name = UTF8StringFromWideString(entry.getName());
   char *hash = strchr(utf8Name, '#');
   if (hash != nullptr)
      *hash = 0;

   int copies = std::max(entry.getValueCount(), 1);
   for (int i = 0; i < copies; i++)
   {
      pugi::xml_node node = parentNode.append_child(utf8Name);
      const StringList &attributes = entry.getAttributes();
      for (int a = 0; a + 1 < attributes.size(); a += 2)
      {
         char *attrName = attributes.getUTF8String(a);
         char *attrValue = attributes.getUTF8String(a + 1);
         node.append_attribute(attrName).set_value(attrValue);
         MemFree(attrName);
         MemFree(attrValue);
      }
      if (i < entry.getValueCount() && *entry.getValue(i) != 0)
      {
         char *value = UTF8StringFromWideString(entry.getValue(i));
         node.append_child(pugi::node_pcdata).set_value(value);
         MemFree(value);
      }
      if (i == 0)
         for (int c = 0; c < entry.getChildCount(); c++)
            SaveEntry(node, *entry.getChild(c));
   }
   MemFree(utf8Name);
}
} // namespace

bool Config::parseXml(const char *text, size_t length, const wchar_t *file, const char *topTag, bool merge)
{
   pugi::xml_document doc;
   LineIndex lines(text, length);
   pugi::xml_parse_result result = doc.load_buffer(text, length, pugi::parse_default, pugi::encoding_utf8);
   if (!result)
   {
      addError(file, lines.lineOf(result.offset), L"XML parse error: %s", result.description());
      return false;
   }

   pugi::xml_node top = doc.document_element();
   if (topTag != nullptr && strcasecmp(top.name(), topTag) != 0)
   {
      addError(file, lines.lineOf(top.offset_debug()), L"top element is <%s>, expected <%s>", top.name(), topTag);
      return false;
   }

   for (pugi::xml_attribute attr : top.attributes())
      m_root->setAttribute(String(attr.name()).cstr(), String(attr.value()).cstr());
   LoadElements(top, m_root, XmlLoad{file, lines, merge});
   return true;
}

String Config::createXml(const char *topTag) const
{
   pugi::xml_document doc;
   pugi::xml_node top = doc.append_child(topTag);
   for (int i = 0; i < m_root->getChildCount(); i++)
      SaveEntry(top, *m_root->getChild(i));
   std::ostringstream out;
   doc.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
   return String(out.str().c_str());
}
