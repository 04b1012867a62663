// Rewrites uploaded SVG images so that a browser showing them runs nothing
// and fetches nothing. Only what the allow-lists name stays (svg-vocabulary):
// other elements go with their subtrees, other attributes go, and style
// sheets and attributes whose text reaches outside the document go whole,
// and so do characters that XML 1.0 forbids.
// A document is one <svg> element: a second top-level element, or nesting
// deeper than a drawing needs, refuses it, so the walk's recursion stays
// bounded whatever the input.
#include "ovcore-config-tools-svg.h"
#include "svg-vocabulary.h"

#include <ovlog.h>

#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <vector>

#define SVG_DEBUG_TAG L"image.library"

namespace
{
void CleanAttributes(pugi::xml_node element)
{
   for (pugi::xml_attribute attribute = element.first_attribute(); attribute;)
   {
      pugi::xml_attribute next = attribute.next_attribute();
      if (!IsAllowedSvgAttribute(element.name(), attribute.name(), attribute.value()))
      {
         ovlog_debug_tag(SVG_DEBUG_TAG, 5, L"SVG sanitizer: removing attribute \"%hs\" from <%hs>", attribute.name(), element.name());
         element.remove_attribute(attribute);
      }
      attribute = next;
   }
}

// Every text and character-data child counts: a browser reads them all as
// one style sheet.
bool HasOutsideReference(const pugi::xml_node &style)
{
   std::string text;
   for (pugi::xml_node child = style.first_child(); child; child = child.next_sibling())
   {
      if ((child.type() == pugi::node_pcdata) || (child.type() == pugi::node_cdata))
         text += child.value();
   }
   return StyleReachesOutside(text);
}

bool IsKept(const pugi::xml_node &element)
{
   if (!IsAllowedSvgElement(element.name()))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: removing element <%hs>", element.name());
      return false;
   }
   if ((strcmp(element.name(), "style") == 0) && HasOutsideReference(element))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: removing <style> that reaches outside");
      return false;
   }
   return true;
}

void RemoveForbiddenCharacters(pugi::xml_attribute attribute)
{
   std::string value = attribute.value();
   if (RemoveForbiddenXmlCharacters(&value))
      attribute.set_value(value.c_str());
}

void RemoveForbiddenCharacters(pugi::xml_node node)
{
   std::string value = node.value();
   if (RemoveForbiddenXmlCharacters(&value))
      node.set_value(value.c_str());
}

// Before the allow-lists judge anything: a value must be read as it will be
// written, or a forbidden character could split a word that they look for.
// Recurses once per level; SanitizeDocument bounds the depth first.
void RemoveForbiddenCharactersBelow(pugi::xml_node element)
{
   for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
      RemoveForbiddenCharacters(attribute);
   for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
   {
      if (child.type() == pugi::node_element)
         RemoveForbiddenCharactersBelow(child);
      else if ((child.type() == pugi::node_pcdata) || (child.type() == pugi::node_cdata))
         RemoveForbiddenCharacters(child);
   }
}

// Recurses once per level; SanitizeDocument bounds the depth first.
void CleanElement(pugi::xml_node element)
{
   CleanAttributes(element);
   for (pugi::xml_node child = element.first_child(); child;)
   {
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element)
      {
         if (IsKept(child))
            CleanElement(child);
         else
            element.remove_child(child);
      }
      else if ((child.type() != pugi::node_pcdata) && (child.type() != pugi::node_cdata))
      {
         element.remove_child(child);
      }
      child = next;
   }
}

// Deeper than any drawing nests, and as deep as XML readers go by default.
const size_t MAX_SVG_DEPTH = 256;

// Walks without recursion: the document may be nested beyond any stack.
bool IsNestedTooDeep(const pugi::xml_node &root)
{
   std::vector<std::pair<pugi::xml_node, size_t>> pending = {{root, 1}};
   while (!pending.empty())
   {
      auto [node, depth] = pending.back();
      pending.pop_back();
      if (depth > MAX_SVG_DEPTH)
         return true;
      for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      {
         if (child.type() == pugi::node_element)
            pending.emplace_back(child, depth + 1);
      }
   }
   return false;
}

// The document's only element; null when there is none or more than one.
pugi::xml_node SoleRoot(const pugi::xml_document &document)
{
   pugi::xml_node root;
   for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
   {
      if (child.type() != pugi::node_element)
         continue;
      if (root)
         return pugi::xml_node();
      root = child;
   }
   return root;
}

// False when the content is no XML document of one <svg> element within
// the depth bound.
bool SanitizeDocument(const std::string &content, pugi::xml_document *document)
{
   pugi::xml_parse_result parsed = document->load_buffer(content.data(), content.size());
   if (!parsed)
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: XML parse error: %hs", parsed.description());
      return false;
   }
   pugi::xml_node root = SoleRoot(*document);
   if (!root || (strcmp(root.name(), "svg") != 0))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: the document is not one <svg> element");
      return false;
   }
   if (IsNestedTooDeep(root))
   {
      ovlog_debug_tag(SVG_DEBUG_TAG, 4, L"SVG sanitizer: elements nest deeper than %u levels", static_cast<unsigned>(MAX_SVG_DEPTH));
      return false;
   }
   for (pugi::xml_node child = document->first_child(); child;)
   {
      pugi::xml_node next = child.next_sibling();
      if (child != root)
         document->remove_child(child);
      child = next;
   }
   RemoveForbiddenCharactersBelow(root);
   CleanElement(root);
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
   if (!SanitizeDocument(input, &document))
      return false;
   StringWriter writer;
   document.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
   *output = std::move(writer.text);
   return true;
}
