// Rewrites uploaded SVG images so that a browser showing them runs nothing
// and fetches nothing: unknown elements go with their subtrees, event
// handler attributes and outside links go, and style sheets that import or
// script are dropped.
#include "ovcore-config-tools-svg.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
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

bool IsEventHandler(const char *name)
{
   return (name[0] == 'o') && (name[1] == 'n') && (name[2] >= 'a') && (name[2] <= 'z');
}

bool IsExternalReference(const pugi::xml_attribute &attribute)
{
   if ((strcmp(attribute.name(), "href") != 0) && (strcmp(attribute.name(), "xlink:href") != 0))
      return false;
   const char *value = attribute.value();
   return (value[0] != '#') && (strncmp(value, "data:image/", 11) != 0);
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
      attribute = next;
   }
}

bool HasDangerousStyle(const pugi::xml_node &style)
{
   std::string text = style.text().get();
   return (text.find("@import") != std::string::npos) || (text.find("javascript:") != std::string::npos) ||
          (text.find("expression(") != std::string::npos);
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
   pugi::xml_parse_result parsed = document.load_buffer(content.data(), content.size());
   if (!parsed)
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): XML parse error: %hs", path, parsed.description());
      return false;
   }
   pugi::xml_node root = document.first_child();
   if ((root.type() != pugi::node_element) || (strcmp(root.name(), "svg") != 0))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): root element is not <svg>", path);
      return false;
   }
   CleanAttributes(root);
   CleanChildren(root);

   if (!document.save_file(fileName.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): cannot write sanitized file", path);
      return false;
   }
   ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SanitizeSVGFile(%ls): file sanitized successfully", path);
   return true;
}
