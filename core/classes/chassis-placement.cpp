// A chassis's placement as the web API gives it in JSON, checked and converted to and from the
// XML the chassis stores.
#include "ovcore-classes-physical-placement.h"

#include <ovjson.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <jansson.h>
#include <pugixml.hpp>

#include <cstdio>

namespace
{
// Checks a placement given in JSON, turns it into the XML text a chassis stores, and turns that
// text back into JSON. One table pairs JSON members with XML elements; the check and both
// conversions walk it. The writer reports no errors and puts the null GUID in place of an unusable
// image, so bad input has to be caught by the validation beforehand.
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

// Missing members pass, since the writer has a default for them. A null image passes too, but a
// null height is not an integer and gives RCC_INVALID_ARGUMENT.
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

// The image as a GUID, the null GUID for anything that is not one.
static uuid ImageOf(json_t *json)
{
   json_t *image = json_object_get(json, "image");
   uuid_t parsed;
   return (json_is_string(image) && _uuid_parseA(json_string_value(image), parsed)) ? uuid::parseA(json_string_value(image)) : uuid();
}

std::string ChassisPlacementToXml(json_t *json)
{
   char image[64];
   ImageOf(json).toStringA(image);
   int values[9];
   // values[i] belongs to table entry i, and the format below spells out the elements in the same
   // order. A new entry means changing the count, the format and the arguments together.
   for (size_t i = 0; i < 9; i++)
      values[i] = static_cast<int>(json_integer_or(json_object_get(json, NUMERIC_ELEMENTS[i].member), 0));
   char text[1024];
   // A 36-character GUID and nine numbers of at most 11 characters keep the text under 500.
   // Element names must match the table's spelling, or the reader finds nothing and gives 0.
   snprintf(text, sizeof(text),
            "<placement>\n   <image>%s</image>\n   <height>%d</height>\n   <heightUnits>%d</heightUnits>\n   <width>%d</width>\n"
            "   <widthUnits>%d</widthUnits>\n   <positionHeight>%d</positionHeight>\n   <positionHeightUnits>%d</positionHeightUnits>\n"
            "   <positionWidth>%d</positionWidth>\n   <positionWidthUnits>%d</positionWidthUnits>\n   <oritentaiton>%d</oritentaiton>\n"
            "</placement>\n",
            image, values[0], values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8]);
   return std::string(text);
}

// Returns a new object for the caller to release, or nullptr for null, empty or unparsable text
// and for XML without a placement root.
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
