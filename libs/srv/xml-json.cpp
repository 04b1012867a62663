// Stored XML configuration converted to JSON: whole decimal texts as integers, list elements as
// arrays, embedded documents as compact JSON text.
#include "ovsrv-xml-json.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

// A whole, non-empty decimal text that fits 32 bits; hexadecimal and
// trailing characters do not count.
static bool ParseDecimalInt32(const char *text, int32_t *value)
{
   if (*text == 0)
      return false;
   char *end;
   // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
   // number.
   errno = 0;
   long number = strtol(text, &end, 10);
   // "12a" fails at the a and "0x1F" at the x. Where long has 64 bits, 3000000000 passes strtol
   // and is caught by the comparison with INT32_MAX; where it has 32, ERANGE catches it.
   if (end == text || *end != 0 || errno == ERANGE || number < INT32_MIN || number > INT32_MAX)
      return false;
   *value = static_cast<int32_t>(number);
   return true;
}

static json_t *IntegerOrString(const char *text)
{
   int32_t number;
   return ParseDecimalInt32(text, &number) ? json_integer(number) : json_string(text);
}

static json_t *ChildElementsToArray(const pugi::xml_node &element)
{
   json_t *array = json_array();
   for (const pugi::xml_node &child : element.children())
   {
      // Comments and the text between elements are nodes too, and are not list entries.
      if (child.type() != pugi::node_element)
         continue;
      const char *text = child.child_value();
      if (!strcmp(child.name(), "int") || !strcmp(child.name(), "long"))
      {
         int32_t number;
         // An entry that is no 32-bit number is left out, so the array can be shorter than the
         // list and positions can shift.
         if (ParseDecimalInt32(text, &number))
            json_array_append_new(array, json_integer(number));
      }
      else if (!strcmp(child.name(), "string"))
      {
         if (*text != 0)
            json_array_append_new(array, json_string(text));
      }
      else
      {
         json_array_append_new(array, XmlNodeToJson(child));
      }
   }
   return array;
}

static json_t *NumberListToArray(const char *text)
{
   json_t *array = json_array();
   const char *part = text;
   while (true)
   {
      const char *comma = strchr(part, ',');
      // The last piece has no comma and runs to the end of the text. "1,2,,x,4" becomes [1,2,4],
      // as pieces that are not numbers are dropped.
      std::string piece = (comma != nullptr) ? std::string(part, comma) : std::string(part);
      int32_t number;
      if (ParseDecimalInt32(piece.c_str(), &number))
         json_array_append_new(array, json_integer(number));
      if (comma == nullptr)
         break;
      part = comma + 1;
   }
   return array;
}

// The element's text is an XML document of its own; it is kept as the
// compact JSON text of its converted top element.
static json_t *EmbeddedDocumentToJson(const pugi::xml_node &element, bool isDciList)
{
   const char *text = element.child_value();
   pugi::xml_document document;
   // Text that does not parse as XML is kept unchanged as a string.
   if (!document.load_string(text))
      return json_string(text);
   pugi::xml_node top = document.first_child();
   if (isDciList)
   {
      // Both wrappers are optional. The image configuration is looked for inside config if that
      // exists, otherwise directly in the top element.
      if (pugi::xml_node config = top.child("config"))
         top = config;
      if (pugi::xml_node imageConfiguration = top.child("dciImageConfiguration"))
         top = imageConfiguration;
   }
   json_t *converted = XmlNodeToJson(top);
   // json_dumps returns allocated memory that is freed below, once json_string has copied it. The
   // converted tree is no longer needed after this call.
   char *serialized = json_dumps(converted, JSON_COMPACT);
   json_decref(converted);
   json_t *result = json_string((serialized != nullptr) ? serialized : "");
   free(serialized);
   return result;
}

static json_t *ElementToJson(const pugi::xml_node &element)
{
   const char *name = element.name();
   // The name is tested before the attributes, so these two elements are treated as embedded
   // documents even if they carry a length or class.
   if (!strcmp(name, "TextBox") || !strcmp(name, "DCIList"))
      return EmbeddedDocumentToJson(element, !strcmp(name, "DCIList"));
   if (element.attribute("length") || element.attribute("lenght"))
   {
      const char *text = element.child_value();
      // An array comes in two forms: numbers separated by commas in the element's own text, or one
      // child element per entry.
      return (*text != 0) ? NumberListToArray(text) : ChildElementsToArray(element);
   }
   if (element.attribute("class"))
      return ChildElementsToArray(element);
   // An element that holds nothing but the text 161 becomes the integer 161.
   if (element.first_child() == element.last_child())
      return IntegerOrString(element.child_value());
   return XmlNodeToJson(element);
}

json_t *XmlNodeToJson(const pugi::xml_node &node)
{
   json_t *result = json_object();
   for (const pugi::xml_node &child : node.children())
   {
      if (child.type() != pugi::node_element || !child.first_child())
         continue;
      // Setting a key again replaces its value, so of several children with the same name the last
      // one stays.
      json_object_set_new(result, child.name(), ElementToJson(child));
   }
   // Attributes come after the children, so an attribute replaces a child of the same name.
   for (const pugi::xml_attribute &attribute : node.attributes())
      json_object_set_new(result, attribute.name(), IntegerOrString(attribute.value()));
   return result;
}
