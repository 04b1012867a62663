// Deciding that an image is SVG, so that no spelling of its type and no
// false type lets an SVG document past the sanitizer: the type is read as a
// media type, and the content is looked at whatever the type claims.
#include "ovcore-config-tools-svg.h"

#include <pugixml.hpp>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

namespace
{
bool IsXmlSpace(char c)
{
   return (c == ' ') || (c == '\t') || (c == '\r') || (c == '\n');
}

bool IsSvgName(std::string_view name)
{
   size_t colon = name.rfind(':');
   return ((colon == std::string_view::npos) ? name : name.substr(colon + 1)) == "svg";
}

// Skips what may stand before the first element; false at anything else.
bool SkipProlog(std::string_view *text)
{
   while (!text->empty() && IsXmlSpace(text->front()))
      text->remove_prefix(1);
   const char *end = nullptr;
   if (text->starts_with("<?"))
      end = "?>";
   else if (text->starts_with("<!--"))
      end = "-->";
   else if (text->starts_with("<!"))
      end = text->substr(0, text->find('>')).find('[') != std::string_view::npos ? "]>" : ">";
   if (end == nullptr)
      return false;
   size_t found = text->find(end);
   text->remove_prefix((found == std::string_view::npos) ? text->size() : found + strlen(end));
   return true;
}

bool StartsWithSvgElement(std::string_view text)
{
   if (text.starts_with("\xEF\xBB\xBF"))
      text.remove_prefix(3);
   while (SkipProlog(&text))
      ;
   if (!text.starts_with('<'))
      return false;
   text.remove_prefix(1);
   size_t end = 0;
   while ((end < text.size()) && !IsXmlSpace(text[end]) && (text[end] != '>') && (text[end] != '/'))
      end++;
   return IsSvgName(text.substr(0, end));
}

bool ParsesWithSvgElement(const void *data, size_t size)
{
   pugi::xml_document document;
   if (!document.load_buffer(data, size))
      return false;
   return document.find_node([](const pugi::xml_node &node) { return (node.type() == pugi::node_element) && IsSvgName(node.name()); });
}
} // namespace

bool IsSvgMediaType(const wchar_t *mediaType)
{
   std::wstring_view type(mediaType);
   type = type.substr(0, type.find(L';'));
   while (!type.empty() && iswspace(type.front()))
      type.remove_prefix(1);
   while (!type.empty() && iswspace(type.back()))
      type.remove_suffix(1);
   return (type.size() == 13) && (wcsncasecmp(type.data(), L"image/svg+xml", 13) == 0);
}

bool LooksLikeSvg(const void *data, size_t size)
{
   return StartsWithSvgElement(std::string_view(static_cast<const char *>(data), size)) || ParsesWithSvgElement(data, size);
}
