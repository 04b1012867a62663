// The node's place in a chassis, stored as XML below "placement", as JSON.
// The stored element for the orientation is spelled "oritentaiton".
#include "ovcore-nodes-node.h"

#include <ovjson.h>

#include <pugixml.hpp>

json_t *Node::chassisPlacementToJsonLocked() const
{
   if (m_chassisPlacementConfig.empty())
      return nullptr;
   pugi::xml_document document;
   if (!document.load_buffer(m_chassisPlacementConfig.data(), m_chassisPlacementConfig.size(), pugi::parse_default, pugi::encoding_auto))
      return nullptr;
   pugi::xml_node placement = document.child("placement");
   if (!placement)
      return nullptr;
   json_t *json = json_object();
   json_object_set_new(json, "image", json_string(placement.child("image").text().as_string()));
   static const char *const numbers[] = {"height",         "heightUnits",         "width",         "widthUnits",
                                         "positionHeight", "positionHeightUnits", "positionWidth", "positionWidthUnits"};
   for (const char *name : numbers)
      json_object_set_new(json, name, json_integer(placement.child(name).text().as_int(0)));
   json_object_set_new(json, "orientation", json_integer(placement.child("oritentaiton").text().as_int(0)));
   return json;
}
