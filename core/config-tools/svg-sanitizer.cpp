// Rewrites uploaded SVG images so that a browser showing them runs nothing
// and fetches nothing: unknown elements go with their subtrees, event
// handler attributes (in any letter case) and outside links (under any
// prefix) go, and style sheets and style attributes that import, script or
// load a resource from outside the document are dropped.
#include "ovcore-config-tools-svg.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <pugixml.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#define SVG_DEBUG_TAG L"image.library"

namespace
{
const std::set<std::string> s_allowedElements = {
    "svg", "g", "defs", "symbol", "use", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text", "tspan",
    "textPath", "linearGradient", "radialGradient", "stop", "pattern", "clipPath", "mask", "filter", "feBlend", "feColorMatrix",
    "feComponentTransfer", "feComposite", "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap", "feDropShadow", "feFlood",
    "feGaussianBlur", "feImage", "feMerge", "feMergeNode", "feMorphology", "feOffset", "fePointLight", "feSpecularLighting",
    "feSpotLight", "feTile", "feTurbulence", "feFuncR", "feFuncG", "feFuncB", "feFuncA", "marker", "style", "title", "desc",
    "metadata", "image"};

// The name without its namespace prefix, which a document may choose freely.
const char *LocalName(const char *name)
{
   const char *colon = strrchr(name, ':');
   return (colon != nullptr) ? colon + 1 : name;
}

// Browsers match handler names without regard to letter case.
bool IsEventHandler(const char *name)
{
   const char *local = LocalName(name);
   return (strncasecmp(local, "on", 2) == 0) && isalpha(static_cast<unsigned char>(local[2]));
}

bool IsLocalReference(const char *value)
{
   return (value[0] == '#') || (strncmp(value, "data:image/", 11) == 0);
}

bool IsExternalReference(const pugi::xml_attribute &attribute)
{
   return (strcmp(LocalName(attribute.name()), "href") == 0) && !IsLocalReference(attribute.value());
}

bool ContainsCaseless(const std::string &text, const char *part)
{
   return strcasestr(text.c_str(), part) != nullptr;
}

// Style text that imports, scripts or loads anything from outside: CSS
// keywords match in any letter case, and every url() must point into the
// document or be an embedded image.
bool IsDangerousStyleText(const std::string &text)
{
   if (ContainsCaseless(text, "@import") || ContainsCaseless(text, "javascript:") || ContainsCaseless(text, "expression("))
      return true;
   for (const char *p = strcasestr(text.c_str(), "url("); p != nullptr; p = strcasestr(p + 4, "url("))
   {
      const char *target = p + 4;
      while (isspace(static_cast<unsigned char>(*target)) || (*target == '"') || (*target == '\''))
         target++;
      if (!IsLocalReference(target))
         return true;
   }
   return false;
}

void CleanAttributes(pugi::xml_node element)
{
   for (pugi::xml_attribute attribute = element.first_attribute(); attribute;)
   {
      pugi::xml_attribute next = attribute.next_attribute();
      if (IsEventHandler(attribute.name()))
      {
         ovlog_debug_tag(SVG_DEBUG_TAG, 5, L"SVG sanitizer: removing event handler \"%hs\" from <%hs>", attribute.name(), element.name());
         element.remove_attribute(attribute);
      }
      else if (IsExternalReference(attribute))
      {
         ovlog_debug_tag(SVG_DEBUG_TAG, 5, L"SVG sanitizer: removing external reference \"%hs\" from <%hs>", attribute.name(), element.name());
         element.remove_attribute(attribute);
      }
      else if ((strcmp(LocalName(attribute.name()), "style") == 0) && IsDangerousStyleText(attribute.value()))
      {
         ovlog_debug_tag(SVG_DEBUG_TAG, 5, L"SVG sanitizer: removing style \"%hs\" from <%hs>", attribute.value(), element.name());
         element.remove_attribute(attribute);
      }
      attribute = next;
   }
}

// Every text and character-data child counts: a browser reads them all as
// one style sheet.
bool HasDangerousStyle(const pugi::xml_node &style)
{
   std::string text;
   for (pugi::xml_node child = style.first_child(); child; child = child.next_sibling())
   {
      if ((child.type() == pugi::node_pcdata) || (child.type() == pugi::node_cdata))
         text += child.value();
   }
   return IsDangerousStyleText(text);
}

void CleanChildren(pugi::xml_node parent)
{
   for (pugi::xml_node child = parent.first_child(); child;)
   {
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element)
      {
         if (s_allowedElements.count(child.name()) == 0)
         {
            ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: removing element <%hs>", child.name());
            parent.remove_child(child);
         }
         else
         {
            CleanAttributes(child);
            if ((strcmp(child.name(), "style") == 0) && HasDangerousStyle(child))
            {
               ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: removing <style> with dangerous content");
               parent.remove_child(child);
            }
            else
            {
               CleanChildren(child);
            }
         }
      }
      else if (child.type() == pugi::node_pi)
      {
         ovlog_debug_tag(SVG_DEBUG_TAG, 5, L"SVG sanitizer: removing processing instruction");
         parent.remove_child(child);
      }
      child = next;
   }
}
} // namespace

namespace
{
// The sanitized text of the document; false when it is no XML with an <svg>
// root. name labels the debug lines.
bool SanitizeDocument(const std::string &content, const wchar_t *name, pugi::xml_document *document)
{
   pugi::xml_parse_result parsed = document->load_buffer(content.data(), content.size());
   if (!parsed)
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): XML parse error: %hs", name, parsed.description());
      return false;
   }
   pugi::xml_node root = document->first_child();
   if ((root.type() != pugi::node_element) || (strcmp(root.name(), "svg") != 0))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): root element is not <svg>", name);
      return false;
   }
   CleanAttributes(root);
   CleanChildren(root);
   return true;
}

struct StringWriter : pugi::xml_writer
{
   std::string text;
   void write(const void *data, size_t size) override { text.append(static_cast<const char *>(data), size); }
};
} // namespace

bool SanitizeSVGData(const std::string &input, std::string *output)
{
   pugi::xml_document document;
   if (!SanitizeDocument(input, L"<data>", &document))
      return false;
   StringWriter writer;
   document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
   *output = std::move(writer.text);
   return true;
}

bool SanitizeSVGFile(const wchar_t *path)
{
   char *utf8Path = UTF8StringFromWideString(path);
   std::string fileName(utf8Path);
   free(utf8Path);

   std::ifstream input(fileName, std::ios::binary);
   if (!input)
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): cannot read file", path);
      return false;
   }
   std::string content((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
   input.close();

   pugi::xml_document document;
   if (!SanitizeDocument(content, path, &document))
      return false;
   if (!document.save_file(fileName.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): cannot write sanitized file", path);
      return false;
   }
   ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): file sanitized successfully", path);
   return true;
}
