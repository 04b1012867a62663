// The assistant's work on the elements of a dashboard: adding one checked
// against the user's rights, replacing its configuration, removing it and
// moving it in the list. An element keeps its GUID through all of them.
#include "dashboards.h"

#include "aikit.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-objects-access-rights.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <algorithm>
#include <climits>

namespace
{
const char TEXT_ELEMENT_NOT_FOUND[] = "Element with specified GUID not found on dashboard";
const char TEXT_UNKNOWN_TYPE[] = "Unknown element type. Use list-dashboard-element-types to enumerate supported types.";

bool HasLayoutArguments(json_t *arguments)
{
   return (json_object_get(arguments, "width") != nullptr) || (json_object_get(arguments, "height") != nullptr) ||
          (json_object_get(arguments, "grabVerticalSpace") != nullptr);
}

// The text of a core operation's refusal of an element.
std::string ElementRefusal(uint32_t rcc)
{
   return Refusal((rcc == RCC_INVALID_ARGUMENT) ? TEXT_ELEMENT_NOT_FOUND : AI_ACCESS_DENIED);
}

// Both checks of a configuration; the failure text, empty when it passes.
std::string ValidateElement(const DashboardElementType &type, json_t *config, uint32_t userId)
{
   std::string failure = ValidateRequiredFields(type, config);
   if (failure.empty())
      failure = ValidateElementReferences(config, userId);
   return failure.empty() ? failure : Refusal(failure);
}

// The type of the element with the GUID on the dashboard; null when it is
// not there or its type is not one of the table's.
const DashboardElementType *ElementTypeOnDashboard(const Dashboard &dashboard, const uuid &guid)
{
   json_t *elements = dashboard.getElementsAsJson();
   const DashboardElementType *type = nullptr;
   size_t i;
   json_t *element;
   json_array_foreach(elements, i, element)
   {
      if (uuid::parseA(json_string_value(json_object_get(element, "guid"))) == guid)
      {
         type = FindElementTypeByCode(static_cast<int32_t>(json_integer_value(json_object_get(element, "type"))));
         break;
      }
   }
   json_decref(elements);
   return type;
}

// guid (may be null) is that of a new element.
json_t *ElementResult(const char *result, const uuid *guid, const std::string &notes)
{
   json_t *answer = json_object();
   json_object_set_new(answer, "result", json_string(result));
   if (guid != nullptr)
      json_object_set_new(answer, "guid", json_string_w(guid->toString()));
   if (!notes.empty())
      json_object_set_new(answer, "notes", json_string(notes.c_str()));
   return answer;
}

// The dashboard a function on one element changes, and the element's GUID.
struct ElementScope
{
   std::shared_ptr<Dashboard> dashboard;
   uuid guid;
};

std::string OpenElement(json_t *arguments, uint32_t userId, ElementScope *scope)
{
   std::string failure;
   scope->dashboard = FindDashboardForUser(arguments, userId, OBJECT_ACCESS_MODIFY, &failure);
   if (scope->dashboard == nullptr)
      return failure;
   const char *text = GetJsonStringArgument(arguments, "guid", "");
   scope->guid = uuid::parseA(text);
   if (scope->guid.isNull())
      return Refusal("A valid element GUID must be provided");
   return std::string();
}
// A configuration given as an object, or as text holding one: a copy for
// the caller; null for anything else.
json_t *ElementConfigArgument(json_t *arguments)
{
   json_t *config = json_object_get(arguments, "config");
   if (json_is_object(config))
      return json_deep_copy(config);
   if (!json_is_string(config))
      return nullptr;
   json_t *parsed = json_loads(json_string_value(config), 0, nullptr);
   if (json_is_object(parsed))
      return parsed;
   json_decref(parsed);
   return nullptr;
}
} // namespace

std::string F_AddDashboardElement(json_t *arguments, uint32_t userId)
{
   std::string failure;
   std::shared_ptr<Dashboard> dashboard = FindDashboardForUser(arguments, userId, OBJECT_ACCESS_MODIFY, &failure);
   if (dashboard == nullptr)
      return failure;
   const char *typeName = GetJsonStringArgument(arguments, "type");
   const DashboardElementType *type = (typeName != nullptr) ? FindElementType(typeName) : nullptr;
   if (type == nullptr)
      return Refusal(TEXT_UNKNOWN_TYPE);
   json_t *config = ElementConfigArgument(arguments);
   if (config == nullptr)
      config = json_object();
   failure = ValidateElement(*type, config, userId);
   if (!failure.empty())
   {
      json_decref(config);
      return failure;
   }
   std::string notes;
   json_t *layout = BuildElementLayout(arguments, dashboard->getColumnCount(), &notes);
   uuid guid;
   uint32_t rcc = dashboard->addElement(type->code, config, layout, userId, &guid);
   if (rcc != RCC_SUCCESS)
      return ElementRefusal(rcc);
   return JsonResult(ElementResult("element added", &guid, notes));
}

std::string F_UpdateDashboardElement(json_t *arguments, uint32_t userId)
{
   ElementScope scope;
   std::string failure = OpenElement(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   json_t *config = ElementConfigArgument(arguments);
   if (config == nullptr)
      return Refusal("A valid configuration object must be provided");
   const DashboardElementType *type = ElementTypeOnDashboard(*scope.dashboard, scope.guid);
   failure = (type != nullptr) ? ValidateElement(*type, config, userId) : Refusal(TEXT_ELEMENT_NOT_FOUND);
   if (!failure.empty())
   {
      json_decref(config);
      return failure;
   }
   std::string notes;
   json_t *layout = HasLayoutArguments(arguments) ? BuildElementLayout(arguments, scope.dashboard->getColumnCount(), &notes) : nullptr;
   uint32_t rcc = scope.dashboard->updateElement(scope.guid, config, layout, userId);
   if (rcc != RCC_SUCCESS)
      return ElementRefusal(rcc);
   return JsonResult(ElementResult("element updated", nullptr, notes));
}

std::string F_RemoveDashboardElement(json_t *arguments, uint32_t userId)
{
   ElementScope scope;
   std::string failure = OpenElement(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   return scope.dashboard->removeElement(scope.guid) ? "Element removed" : Refusal(TEXT_ELEMENT_NOT_FOUND);
}

std::string F_MoveDashboardElement(json_t *arguments, uint32_t userId)
{
   ElementScope scope;
   std::string failure = OpenElement(arguments, userId, &scope);
   if (!failure.empty())
      return failure;
   if (json_object_get(arguments, "position") == nullptr)
      return Refusal("Target position must be provided");
   // The core clamps to the list; a number beyond 32 bits must not wrap
   // round to another place first.
   int64_t position = std::clamp<int64_t>(GetJsonIntegerArgument(arguments, "position", 0), INT32_MIN, INT32_MAX);
   return scope.dashboard->moveElement(scope.guid, static_cast<int32_t>(position)) ? "Element moved" : Refusal(TEXT_ELEMENT_NOT_FOUND);
}
