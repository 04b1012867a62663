// One object category in a client message and in JSON.
#include "ovcore-objects-categories.h"

#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>

ObjectCategory::ObjectCategory(uint32_t categoryId, const wchar_t *categoryName, const uuid &iconImage, const uuid &mapImageId)
    : id(categoryId), icon(iconImage), mapImage(mapImageId)
{
   wcslcpy(name, categoryName, MAX_OBJECT_CATEGORY_NAME);
}

void ObjectCategory::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, id);
   msg->setField(baseId + 1, name);
   msg->setField(baseId + 2, icon);
   msg->setField(baseId + 3, mapImage);
}

json_t *ObjectCategory::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "name", json_string_w(name));
   json_object_set_new(json, "icon", json_string_w(icon.toString()));
   json_object_set_new(json, "mapImage", json_string_w(mapImage.toString()));
   return json;
}
