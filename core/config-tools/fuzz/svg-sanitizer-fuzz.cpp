// libFuzzer target: images from uploads and imports through the SVG
// sanitizer. Whatever it accepts must come out as XML of one <svg> element
// holding only allowed elements and attributes, no handler, no link out of
// the document and no style text that reaches outside; and sanitizing the
// output again must change nothing.
#include <ovcore-config-tools-svg.h>

#include "svg-vocabulary.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace
{
void Require(bool condition)
{
   if (!condition)
      abort();
}

// Coarser than the allow-list on purpose, so that a fault in it shows.
void CheckAttribute(const pugi::xml_node &element, const pugi::xml_attribute &attribute)
{
   const char *name = attribute.name();
   const char *value = attribute.value();
   Require(IsAllowedSvgAttribute(element.name(), name, value));
   Require(strncasecmp(name, "on", 2) != 0);
   Require(strcmp(name, "xml:base") != 0);
   if ((strcmp(name, "href") == 0) || (strcmp(name, "xlink:href") == 0))
      Require((value[0] == '#') || (strncasecmp(value, "data:image/", 11) == 0));
}

void CheckElement(const pugi::xml_node &element)
{
   Require(IsAllowedSvgElement(element.name()));
   for (pugi::xml_attribute attribute = element.first_attribute(); attribute; attribute = attribute.next_attribute())
      CheckAttribute(element, attribute);
   if (strcmp(element.name(), "style") == 0)
   {
      std::string text;
      for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
         text += child.value();
      Require(!StyleReachesOutside(text));
   }
}

// Walks without recursion, as the input may nest deep.
void CheckDocument(const std::string &output)
{
   pugi::xml_document document;
   Require(document.load_buffer(output.data(), output.size()));
   int roots = 0;
   std::vector<pugi::xml_node> pending;
   for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling())
   {
      if (child.type() == pugi::node_element)
      {
         roots++;
         Require(strcmp(child.name(), "svg") == 0);
         pending.push_back(child);
      }
   }
   Require(roots == 1);
   while (!pending.empty())
   {
      pugi::xml_node element = pending.back();
      pending.pop_back();
      CheckElement(element);
      for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
      {
         Require((child.type() == pugi::node_element) || (child.type() == pugi::node_pcdata) || (child.type() == pugi::node_cdata));
         if (child.type() == pugi::node_element)
            pending.push_back(child);
      }
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string input(reinterpret_cast<const char *>(data), size);
   std::string output;
   if (!SanitizeSVGData(input, &output))
      return 0;
   CheckDocument(output);
   std::string again;
   Require(SanitizeSVGData(output, &again));
   Require(again == output);
   return 0;
}
