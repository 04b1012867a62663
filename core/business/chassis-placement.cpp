// A chassis's placement as the web API gives it in JSON, checked and converted to and from the
// XML the chassis stores.
#include "ovcore-business-physical-placement.h"

#include <ovrcc.h>
#include <ovuuid.h>

#include <jansson.h>
#include <pugixml.hpp>

#include <sstream>

namespace
{
struct PlacementElement
{
   const char *member;  // in JSON
   const char *element; // in the stored XML
};
} // namespace

// The numbers in the order the XML holds them, after "image".
static const PlacementElement NUMERIC_ELEMENTS[] = {
    {"height", "height"},
    {"heightUnits", "heightUnits"},
    {"width", "width"},
    {"widthUnits", "widthUnits"},
    {"positionHeight", "positionHeight"},
    {"positionHeightUnits", "positionHeightUnits"},
    {"positionWidth", "positionWidth"},
    {"positionWidthUnits", "positionWidthUnits"},
    {"orientation", "oritentaiton"},
};

uint32_t ValidateChassisPlacementJson(json_t *json)
{
   if (!json_is_object(json))
      return RCC_INVALID_ARGUMENT;
   json_t *image = json_object_get(json, "image");
   uuid_t guid;
   if ((image != nullptr) && !json_is_null(image) && !(json_is_string(image) && _uuid_parseA(json_string_value(image), guid)))
      return RCC_INVALID_ARGUMENT;
   for (const PlacementElement &e : NUMERIC_ELEMENTS)
   {
      json_t *value = json_object_get(json, e.member);
      if ((value != nullptr) && !json_is_integer(value))
         return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

std::string ChassisPlacementToXml(json_t *json)
{
   pugi::xml_document document;
   pugi::xml_node root = document.append_child("placement");
   const char *image = json_string_value(json_object_get(json, "image"));
   root.append_child("image").text().set((image != nullptr) ? image : "");
   for (const PlacementElement &e : NUMERIC_ELEMENTS)
      root.append_child(e.element).text().set(static_cast<long long>(json_integer_value(json_object_get(json, e.member))));
   std::ostringstream text;
   document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
   return text.str();
}

json_t *ChassisPlacementFromXml(const char *xml)
{
   pugi::xml_document document;
   if ((xml == nullptr) || (*xml == 0) || !document.load_string(xml))
      return nullptr;
   pugi::xml_node root = document.child("placement");
   if (!root)
      return nullptr;
   json_t *json = json_object();
   json_object_set_new(json, "image", json_string(root.child("image").text().as_string()));
   for (const PlacementElement &e : NUMERIC_ELEMENTS)
      json_object_set_new(json, e.member, json_integer(root.child(e.element).text().as_llong(0)));
   return json;
}
