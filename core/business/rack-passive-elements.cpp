// A rack's passive elements as JSON: their form, their creation, change and
// removal by the web API, and the description physical link routes show.
#include "ovcore-business-physical-links.h"
#include "ovcore-business-rack.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-changes.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <algorithm>

// Gives a rack's passive elements their JSON form and lets them be created, changed and deleted
// one at a time. Create and update check the definition first, then fill the element through the
// same ApplyRackElementDefinition. The list is touched only under m_mutex, and setModified follows
// once the lock is released, so that a later save writes the new list. The names are indexed by
// orientation, 0 to 2.
static const char *const s_orientationNames[] = {"FILL", "FRONT", "REAR"};

const char *RackElementOrientationName(int32_t orientation)
{
   // Values outside the table, such as -1 or 3, read as "FILL".
   return ((orientation >= 0) && (orientation <= 2)) ? s_orientationNames[orientation] : s_orientationNames[0];
}

json_t *RackPassiveElement::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(id));
   // An empty name is written as null, whereas port count and images are left out altogether when
   // they do not apply.
   json_object_set_new(json, "name", name.isEmpty() ? json_null() : json_string_w(name.cstr()));
   json_object_set_new(json, "type", json_integer(type));
   json_object_set_new(json, "position", json_integer(position));
   json_object_set_new(json, "height", json_integer(height));
   json_object_set_new(json, "orientation", json_integer(orientation));
   if (isPatchPanel())
      json_object_set_new(json, "portCount", json_integer(portCount));
   if (!imageFront.isNull())
      json_object_set_new(json, "imageFront", json_string_w(imageFront.toString()));
   if (!imageRear.isNull())
      json_object_set_new(json, "imageRear", json_string_w(imageRear.toString()));
   return json;
}

String RackPassiveElement::describe() const
{
   // A front element named "PP-1" at position 10 with height 2 reads "FRONT 10/2 (PP-1)".
   return String::format(L"%hs %d/%d (%ls)", RackElementOrientationName(orientation), position, height, name.cstr());
}

// A member that must be an integer in [low, high] when present.
static bool IsRackElementIntegerOrAbsent(json_t *definition, const char *member, int64_t low, int64_t high)
{
   // A member given as null is present but not an integer, so it fails.
   json_t *value = json_object_get(definition, member);
   return (value == nullptr) || (json_is_integer(value) && (json_integer_value(value) >= low) && (json_integer_value(value) <= high));
}

static bool IsValidRackElementDefinition(json_t *definition)
{
   return json_is_object(definition) && IsRackElementIntegerOrAbsent(definition, "type", RACK_PATCH_PANEL, RACK_OTHER_ELEMENT) &&
          IsRackElementIntegerOrAbsent(definition, "orientation", 0, 2);
}

// A uuid text; the null uuid for anything else.
static uuid RackElementImageOr(json_t *value, const uuid &current)
{
   // An absent member keeps the current image; a null one is no string and so clears it.
   if (value == nullptr)
      return current;
   return json_is_string(value) ? uuid::parseA(json_string_value(value)) : uuid();
}

// The members a change may give, each kept as it was when absent; numbers
// of another form keep theirs too.
static void ApplyRackElementDefinition(json_t *definition, RackPassiveElement *e)
{
   // Type is not applied here: creation sets it, and an update may name a type but does not change
   // the stored one.
   json_t *name = json_object_get(definition, "name");
   if (name != nullptr)
      e->name = json_text_or_empty(name);
   e->position = static_cast<int16_t>(json_integer_or(json_object_get(definition, "position"), e->position));
   e->height = static_cast<int16_t>(json_integer_or(json_object_get(definition, "height"), e->height));
   e->orientation = static_cast<int32_t>(json_integer_or(json_object_get(definition, "orientation"), e->orientation));
   e->portCount = static_cast<int32_t>(json_integer_or(json_object_get(definition, "portCount"), e->portCount));
   e->imageFront = RackElementImageOr(json_object_get(definition, "imageFront"), e->imageFront);
   e->imageRear = RackElementImageOr(json_object_get(definition, "imageRear"), e->imageRear);
}

uint32_t Rack::createPassiveElementFromJson(json_t *definition, json_t **element)
{
   if (!IsValidRackElementDefinition(definition))
      return RCC_INVALID_ARGUMENT;
   RackPassiveElement e;
   // The identifier is drawn before the lock is taken, and 0 means none was available, in which
   // case the list stays as it was.
   e.id = CreateUniqueId(IDG_RACK_ELEMENT);
   if (e.id == 0)
      return RCC_DB_FAILURE;
   // Set before the shared members are applied; a definition without a type makes a filler panel.
   e.type = static_cast<int32_t>(json_integer_or(json_object_get(definition, "type"), RACK_FILLER_PANEL));
   ApplyRackElementDefinition(definition, &e);
   {
      LockGuard guard(m_mutex);
      m_passiveElements.push_back(e);
   }
   setModified(CHANGE_CLASS_DATA);
   *element = e.toJson();
   return RCC_SUCCESS;
}

uint32_t Rack::updatePassiveElementFromJson(uint32_t elementId, json_t *definition, json_t **element)
{
   if (!IsValidRackElementDefinition(definition))
      return RCC_INVALID_ARGUMENT;
   {
      // The iterator points into the list, so search, change and the JSON copy all happen under
      // one lock; a concurrent insert or erase could invalidate it.
      LockGuard guard(m_mutex);
      auto e = std::find_if(m_passiveElements.begin(), m_passiveElements.end(),
                            [elementId](const RackPassiveElement &e) { return e.id == elementId; });
      // On this and the earlier return, *element is not set.
      if (e == m_passiveElements.end())
         return RCC_INVALID_OBJECT_ID;
      ApplyRackElementDefinition(definition, &*e);
      *element = e->toJson();
   }
   setModified(CHANGE_CLASS_DATA);
   return RCC_SUCCESS;
}

uint32_t Rack::deletePassiveElement(uint32_t elementId)
{
   bool patchPanel;
   {
      LockGuard guard(m_mutex);
      auto e = std::find_if(m_passiveElements.begin(), m_passiveElements.end(),
                            [elementId](const RackPassiveElement &e) { return e.id == elementId; });
      if (e == m_passiveElements.end())
         return RCC_INVALID_OBJECT_ID;
      // Read before the erase, which invalidates the iterator.
      patchPanel = e->isPatchPanel();
      m_passiveElements.erase(e);
   }
   setModified(CHANGE_CLASS_DATA);
   // Only patch panels have links to drop. This runs after the guarded block, so m_mutex is not
   // held during the call.
   if (patchPanel)
      DeletePatchPanelPhysicalLinks(id, elementId);
   return RCC_SUCCESS;
}

String Rack::getRackPasiveElementDescription(uint32_t elementId) const
{
   LockGuard guard(m_mutex);
   for (const RackPassiveElement &e : m_passiveElements)
   {
      if (e.id == elementId)
         return e.describe();
   }
   // An unknown identifier still gives a readable text: 17 becomes "[17]".
   return String::format(L"[%u]", elementId);
}
