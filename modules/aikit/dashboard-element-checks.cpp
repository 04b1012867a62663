// The checks an element's configuration passes before it reaches a
// dashboard, and the layout a width intent turns into.
//
// The clients and the web API read identifiers leniently, a numeric text
// as the number it holds, so an identifier the model writes as text is
// checked as the number it names: otherwise "342" would put an object on
// the dashboard that its builder may not read.
#include "dashboards.h"

#include "aikit.h"

#include <ovcore-datacoll-target.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects-netobj.h>

#include <ovjson.h>
#include <ovunicode-string.h>

#include <strings.h>

#include <cstdlib>
#include <string>

namespace
{
// The keys whose values name objects, in the order they are checked.
const char *const OBJECT_KEYS[] = {"objectId", "nodeId", "baseObjectId", "rootObjectId", "contextObjectId", "drillDownObjectId"};

std::string Quoted(const NetObj &object)
{
   return "\"" + WideToUTF8(object.getName()) + "\"";
}

std::string Bracketed(uint32_t id)
{
   return "[" + std::to_string(id) + "]";
}

// Treats an empty array, the integer 0 and an empty string as no value. Other values count as
// given, including false and an object without members.
bool IsEmptyValue(json_t *value)
{
   return (json_is_array(value) && (json_array_size(value) == 0)) || (json_is_integer(value) && (json_integer_value(value) == 0)) ||
          (json_is_string(value) && (*json_string_value(value) == 0));
}

// Looks for the owner under nodeId, then objectId, then baseObjectId, and the first non-zero one
// wins: with nodeId 0 and objectId 342, the item is looked up on object 342. Returns the failure
// text, or an empty string when the item exists and its owner may be read.
std::string ValidateItemReference(json_t *reference, uint32_t dciId, uint32_t userId)
{
   uint32_t ownerId = GetJsonIdArgument(reference, "nodeId");
   if (ownerId == 0)
      ownerId = static_cast<uint32_t>(GetJsonIntegerArgument(reference, "objectId", 0));
   if (ownerId == 0)
      ownerId = static_cast<uint32_t>(GetJsonIntegerArgument(reference, "baseObjectId", 0));
   std::string dci = "DCI " + Bracketed(dciId);
   if (ownerId == 0)
      return dci + " reference has no owning object (nodeId/objectId)";
   std::shared_ptr<NetObj> owner = FindObjectById(ownerId);
   if (owner == nullptr)
      return "Object " + Bracketed(ownerId) + " owning " + dci + " does not exist";
   if (!owner->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return "Access denied to object " + Quoted(*owner) + " owning " + dci;
   if (!owner->isDataCollectionTarget())
      return "Object " + Quoted(*owner) + " is not a data collection target";
   // The cast is valid only because isDataCollectionTarget was tested just above, so that check
   // must stay ahead of it. The lookup also takes the user, not just the item's identifier.
   if (std::static_pointer_cast<DataCollectionTarget>(owner)->getDCObjectById(dciId, userId) == nullptr)
      return dci + " does not exist on object " + Quoted(*owner);
   return std::string();
}

// A value that is not a number, or is 0, names no object and passes. A number out of range is
// reported without its value, because no usable identifier was read.
std::string ValidateReferencedObject(json_t *value, const char *key, uint32_t userId)
{
   uint32_t id = 0;
   JsonIdentifier reading = ReadJsonIdentifier(value, &id);
   if (reading == JsonIdentifier::OutOfRange)
      return std::string("Referenced object (") + key + ") does not exist";
   if ((reading == JsonIdentifier::NotANumber) || (id == 0))
      return std::string();
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if (object == nullptr)
      return "Referenced object " + Bracketed(id) + " (" + key + ") does not exist";
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return "Access denied to referenced object " + Quoted(*object) + " (" + key + ")";
   return std::string();
}

// Entries that are not numbers are skipped, but 0 is looked up like any other identifier, unlike
// in ValidateReferencedObject. The lookup is limited to dashboards, so another object's identifier
// is reported as a dashboard that does not exist.
std::string ValidateEmbeddedDashboards(json_t *dashboards, uint32_t userId)
{
   size_t i;
   json_t *entry;
   json_array_foreach(dashboards, i, entry)
   {
      uint32_t id = 0;
      JsonIdentifier reading = ReadJsonIdentifier(entry, &id);
      if (reading == JsonIdentifier::NotANumber)
         continue;
      if (reading == JsonIdentifier::OutOfRange)
         return "Embedded dashboard does not exist";
      std::shared_ptr<NetObj> dashboard = FindObjectById(id, OBJECT_DASHBOARD);
      if (dashboard == nullptr)
         return "Embedded dashboard " + Bracketed(id) + " does not exist";
      if (!dashboard->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return "Access denied to embedded dashboard " + Quoted(*dashboard);
   }
   return std::string();
}

// Checks the item reference, the known object keys and the embedded dashboards of this object,
// then descends into every member through ValidateElementReferences. The first failure ends the
// walk, so only one problem is reported at a time.
std::string ValidateObjectReferences(json_t *object, uint32_t userId)
{
   uint32_t dciId = GetJsonIdArgument(object, "dciId");
   if (dciId != 0)
   {
      std::string failure = ValidateItemReference(object, dciId, userId);
      if (!failure.empty())
         return failure;
   }
   for (const char *key : OBJECT_KEYS)
   {
      std::string failure = ValidateReferencedObject(json_object_get(object, key), key, userId);
      if (!failure.empty())
         return failure;
   }
   json_t *dashboards = json_object_get(object, "dashboardObjects");
   if (json_is_array(dashboards))
   {
      std::string failure = ValidateEmbeddedDashboards(dashboards, userId);
      if (!failure.empty())
         return failure;
   }
   const char *key;
   json_t *member;
   // The descent finds references nested at any depth, such as a dciId inside an array of objects.
   // Plain values pass here, as their keys were examined above.
   json_object_foreach(object, key, member)
   {
      std::string failure = ValidateElementReferences(member, userId);
      if (!failure.empty())
         return failure;
   }
   return std::string();
}

// "false" in any case, false and 0 keep the element at its natural height;
// anything else lets it grow.
bool GrabsVerticalSpace(json_t *value)
{
   return json_flag_unless_false(value, true);
}

// The division drops the remainder: of 12 columns a half is 6, a third 4 and a quarter 3, while a
// quarter of 3 columns is 0. Any other text takes the full width.
int32_t SpanOfWidth(const char *width, int32_t columns)
{
   if (strcasecmp(width, "half") == 0)
      return columns / 2;
   if (strcasecmp(width, "third") == 0)
      return columns / 3;
   if (strcasecmp(width, "quarter") == 0)
      return columns / 4;
   return columns;
}
} // namespace

// A field must be present and not empty: a required identifier given as 0 is reported as missing.
// Optional fields are not examined.
std::string ValidateRequiredFields(const DashboardElementType &type, json_t *config)
{
   for (const ElementFieldDescriptor &field : type.fields)
   {
      if (!field.required)
         continue;
      json_t *value = json_object_get(config, field.key);
      if ((value == nullptr) || IsEmptyValue(value))
         return std::string("Missing required configuration field \"") + field.key + "\" for element type \"" + type.name + "\"";
   }
   return std::string();
}

// Recurses together with ValidateObjectReferences: objects are checked there, arrays entry by
// entry here, and other values pass because a bare value has no key to say what it refers to.
std::string ValidateElementReferences(json_t *value, uint32_t userId)
{
   if (json_is_object(value))
      return ValidateObjectReferences(value, userId);
   if (!json_is_array(value))
      return std::string();
   size_t i;
   json_t *entry;
   json_array_foreach(value, i, entry)
   {
      std::string failure = ValidateElementReferences(entry, userId);
      if (!failure.empty())
         return failure;
   }
   return std::string();
}

// Returns a new object owned by the caller; any remark is appended to notes, which must not be
// null.
json_t *BuildElementLayout(json_t *arguments, int32_t columns, std::string *notes)
{
   int32_t span = SpanOfWidth(GetJsonStringArgument(arguments, "width", "full"), columns);
   // Lifts a span that was rounded down to 0, such as a quarter of 3 columns, to one column.
   if (span < 1)
      span = 1;
   if (span > columns)
   {
      notes->append("width reduced to dashboard column count; ");
      span = columns;
   }
   int64_t height = GetJsonIntegerArgument(arguments, "height", -1);
   json_t *layout = json_object();
   json_object_set_new(layout, "horizontalSpan", json_integer(span));
   json_object_set_new(layout, "verticalSpan", json_integer(1));
   json_object_set_new(layout, "grabVerticalSpace", json_boolean(GrabsVerticalSpace(json_object_get(arguments, "grabVerticalSpace"))));
   // A missing, zero or negative height is stored as -1, so a positive value is always one that
   // was asked for.
   json_object_set_new(layout, "heightHint", json_integer(height > 0 ? height : -1));
   return layout;
}
