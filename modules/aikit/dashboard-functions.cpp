// The dashboard-level functions of the assistant: the element types it
// may use, and making, reading and changing a dashboard. A new dashboard
// stays hidden from the clients until it is complete and linked below its
// parent.
#include "dashboards.h"

#include "aikit.h"
#include "exact-object-lookup.h"

#include <ovcore-ai-functions.h>
#include <ovcore-classes-dashboard.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-create-steps.h>
#include <ovcore-objects-memory.h>
#include <ovcore-classes-roots.h>
#include <ovcore-security-audit.h>

#include <ovjson.h>
#include <ovtext.h>

#include <algorithm>

namespace
{
// Names from the model are cut to this before they are checked.
constexpr size_t DASHBOARD_NAME_LENGTH = 63;
// The skill's function table tells the model "1-12" in its own text, so a change here has to be
// made there as well.
constexpr int32_t MAX_COLUMNS = 12;

const char TEXT_INVALID_NAME[] = "A valid dashboard name must be provided";

// "name" as a dashboard's name, or empty when it is none: no text, empty
// once cut, or not fit to name an object.
String DashboardNameArgument(json_t *arguments)
{
   // A missing name reads as empty text, and both ways out of this function then give an empty
   // String. The cut comes before the check, so the text that is checked is exactly the text that
   // will be stored: a name of 80 characters is judged by its first 63.
   String name(GetJsonStringArgument(arguments, "name", ""));
   if (name.length() > DASHBOARD_NAME_LENGTH)
      name = name.substring(0, DASHBOARD_NAME_LENGTH);
   return IsValidObjectName(name.cstr(), true) ? name : String();
}

// The value is limited while it still has 64 bits and narrowed afterwards. 4294967298 therefore
// becomes 12; narrowed first, it would wrap round to 2 and pass as a fair request. Zero and
// negative numbers become 1, and a missing member gives 2.
int32_t ColumnsArgument(json_t *arguments)
{
   return static_cast<int32_t>(std::clamp<int64_t>(GetJsonIntegerArgument(arguments, "columns", 2), 1, MAX_COLUMNS));
}

bool IsScrollable(const Dashboard &dashboard)
{
   return (dashboard.getFlags() & DF_SCROLLABLE) != 0;
}

// "id", "name", "numColumns" and "scrollable", after which a caller adds
// its own members.
json_t *DashboardSummary(Dashboard &dashboard, bool withGuid)
{
   // The caller owns the new object and may add members before passing it to JsonResult. Values
   // are read from the dashboard itself and not from the arguments, so after a change the model
   // sees what was really set, such as 12 columns where it asked for 20.
   json_t *summary = json_object();
   json_object_set_new(summary, "id", json_integer(dashboard.getId()));
   // Only creation asks for the GUID; reading and updating leave it out.
   if (withGuid)
      json_object_set_new(summary, "guid", json_string_w(dashboard.getGuid().toString()));
   json_object_set_new(summary, "name", json_string_w(dashboard.getName()));
   json_object_set_new(summary, "numColumns", json_integer(dashboard.getColumnCount()));
   json_object_set_new(summary, "scrollable", json_boolean(IsScrollable(dashboard)));
   return summary;
}

// The parent "group" names exactly, the dashboard root without it; null
// with the failure text when it names no dashboard folder.
std::shared_ptr<NetObj> DashboardParent(json_t *arguments, uint32_t userId, std::string *failure)
{
   // The root is returned without any check of rights here. F_CreateDashboard tests the create
   // right on whichever parent it gets back, so that test covers both ways.
   if (json_object_get(arguments, "group") == nullptr)
      return g_dashboardRoot;
   std::shared_ptr<NetObj> parent;
   // The class is tested after the look-up and not as part of it, so an object of another kind
   // gets a refusal of its own instead of "not found".
   std::string refusal = FindExactObject(arguments, "group", -1, userId, "Dashboard group not found", &parent);
   if (parent == nullptr)
      *failure = refusal;
   else if ((parent->getObjectClass() != OBJECT_DASHBOARDGROUP) && (parent->getObjectClass() != OBJECT_DASHBOARDROOT))
      *failure = Refusal("Specified group is not a dashboard group");
   else
      return parent;
   return nullptr;
}

// The object "associateWith" names exactly when the user may change it;
// null without the member, and null with the failure text when it cannot
// be used.
std::shared_ptr<NetObj> AssociatedObject(json_t *arguments, uint32_t userId, std::string *failure)
{
   // Null alone does not tell "nothing asked for" from "cannot be used". Only the failure text
   // does, so the caller must test that and not the pointer.
   if (json_object_get(arguments, "associateWith") == nullptr)
      return nullptr;
   std::shared_ptr<NetObj> object;
   std::string refusal = FindExactObject(arguments, "associateWith", -1, userId, "Object specified in associateWith not found", &object);
   if (object == nullptr)
      *failure = refusal;
   else if (!object->checkAccessRights(userId, OBJECT_ACCESS_MODIFY))
      *failure = Refusal("Access denied to object specified in associateWith");
   else
      return object;
   return nullptr;
}

// Call it after the change is made: the name is read from the dashboard at that moment, so a
// rename is logged under the new name. The verb is narrow text and the name is wide, hence %hs
// beside %ls in the format.
void WriteDashboardAudit(const char *verb, const Dashboard &dashboard, uint32_t userId)
{
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, dashboard.getId(), L"AI assistant %hs dashboard \"%ls\" [%u]", verb,
                 dashboard.getName(), dashboard.getId());
}
} // namespace

// The cast at the end is not checked at run time and rests on the class given to the look-up, so
// that class must stay OBJECT_DASHBOARD. Whenever null is returned, *failure has been filled, and
// callers can pass it straight on to the model.
std::shared_ptr<Dashboard> FindDashboardForUser(json_t *arguments, uint32_t userId, uint64_t rights, std::string *failure)
{
   // The look-up takes only dashboards, so an object of another class is
   // not found either.
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "dashboard", OBJECT_DASHBOARD);
   if (object == nullptr)
      *failure = Refusal("Dashboard not found");
   else if (!object->checkAccessRights(userId, rights))
      *failure = Refusal(AI_ACCESS_DENIED);
   else
      return std::static_pointer_cast<Dashboard>(object);
   return nullptr;
}

// Needs neither arguments nor rights, as the table is the same for every user. Fields and examples
// are left to F_DescribeDashboardElementType, which the model calls for one type at a time.
std::string F_ListDashboardElementTypes(json_t *, uint32_t)
{
   json_t *types = json_array();
   for (const DashboardElementType &type : GetElementTypeTable())
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "type", json_string(type.name));
      json_object_set_new(entry, "category", json_string(type.category));
      json_object_set_new(entry, "description", json_string(type.description));
      json_array_append_new(types, entry);
   }
   return JsonResult(types);
}

std::string F_DescribeDashboardElementType(json_t *arguments, uint32_t)
{
   const char *name = GetJsonStringArgument(arguments, "type");
   // A missing "type" ends in the same refusal as an unknown one, and the test keeps null away
   // from the string comparison in FindElementType.
   const DashboardElementType *type = (name != nullptr) ? FindElementType(name) : nullptr;
   if (type == nullptr)
      return Refusal("Unknown element type. Use list-dashboard-element-types to enumerate supported types.");
   // Parsed so that the example nests in the answer as an object instead of appearing as quoted
   // text.
   json_t *example = json_loads(type->configExample, 0, nullptr);
   json_t *description = json_object();
   json_object_set_new(description, "type", json_string(type->name));
   json_object_set_new(description, "category", json_string(type->category));
   json_object_set_new(description, "description", json_string(type->description));
   json_object_set_new(description, "fields", ElementFieldsToJson(*type));
   // Jansson refuses to store a null pointer, so without the empty object the key would be missing
   // from the answer when the example does not parse.
   json_object_set_new(description, "configExample", (example != nullptr) ? example : json_object());
   return JsonResult(description);
}

// Every check of the arguments and rights comes before the insert, so a refused request leaves no
// half-made dashboard behind. A step that can refuse for such a reason belongs above that point.
std::string F_CreateDashboard(json_t *arguments, uint32_t userId)
{
   String name = DashboardNameArgument(arguments);
   if (name.isEmpty())
      return Refusal(TEXT_INVALID_NAME);
   int32_t columns = ColumnsArgument(arguments);
   std::string failure;
   std::shared_ptr<NetObj> parent = DashboardParent(arguments, userId, &failure);
   if (parent == nullptr)
      return failure;
   if (!parent->checkAccessRights(userId, OBJECT_ACCESS_CREATE))
      return Refusal("Access denied: no create permission on parent");
   std::shared_ptr<NetObj> associated = AssociatedObject(arguments, userId, &failure);
   // Tests the text and not the pointer, because a null object is also the normal result when
   // "associateWith" was not given.
   if (!failure.empty())
      return failure;

   // Casting a null pointer gives null again, so the test below still sees a failed insert.
   auto dashboard = std::static_pointer_cast<Dashboard>(InsertNewObject(MakeObject<Dashboard>(name.cstr()), false, nullptr));
   if (dashboard == nullptr)
      return Refusal("Database failure: the dashboard cannot be stored");
   dashboard->setColumnCount(columns);
   if (GetJsonBooleanArgument(arguments, "scrollable", false))
      dashboard->setFlagBits(DF_SCROLLABLE, true);
   NetObj::linkObjects(parent, dashboard);
   parent->calculateCompoundStatus(false);
   dashboard->publish();
   // Comes after publish, so the other object does not name a dashboard that clients cannot see
   // yet.
   if (associated != nullptr)
      associated->addDashboard(dashboard->getId());
   WriteDashboardAudit("created", *dashboard, userId);
   return JsonResult(DashboardSummary(*dashboard, true));
}

std::string F_GetDashboard(json_t *arguments, uint32_t userId)
{
   std::string failure;
   std::shared_ptr<Dashboard> dashboard = FindDashboardForUser(arguments, userId, OBJECT_ACCESS_READ, &failure);
   if (dashboard == nullptr)
      return failure;
   json_t *elements = dashboard->getElementsAsJson();
   size_t i;
   json_t *element;
   json_array_foreach(elements, i, element)
   {
      // A stored code of 11 gives "alarm-viewer", the name the other functions take. An element
      // whose code the table lacks keeps its number and gets no "typeName", so it is still listed.
      const DashboardElementType *type = FindElementTypeByCode(static_cast<int32_t>(json_integer_value(json_object_get(element, "type"))));
      if (type != nullptr)
         json_object_set_new(element, "typeName", json_string(type->name));
   }
   json_t *result = DashboardSummary(*dashboard, false);
   // The result takes over the array here, so "elements" must be neither released nor used again
   // after the result is consumed.
   json_object_set_new(result, "elements", elements);
   return JsonResult(result);
}

// Each property is touched only when its member is present: {"columns": 20} sets 12 columns and
// leaves the name and the scrollable flag alone. The name comes first because it is the only
// property that can be refused, and a refusal then leaves the dashboard as it was.
std::string F_UpdateDashboard(json_t *arguments, uint32_t userId)
{
   std::string failure;
   std::shared_ptr<Dashboard> dashboard = FindDashboardForUser(arguments, userId, OBJECT_ACCESS_MODIFY, &failure);
   if (dashboard == nullptr)
      return failure;
   if (json_object_get(arguments, "name") != nullptr)
   {
      String name = DashboardNameArgument(arguments);
      if (name.isEmpty())
         return Refusal(TEXT_INVALID_NAME);
      dashboard->setName(name.cstr());
   }
   // The presence test matters because ColumnsArgument falls back to 2 and would otherwise reset
   // the layout on every rename.
   if (json_object_get(arguments, "columns") != nullptr)
      dashboard->setColumnCount(ColumnsArgument(arguments));
   // Unlike creation, which only ever sets the bit, an update must also be able to clear it, so
   // the value given is passed on, false included.
   if (json_object_get(arguments, "scrollable") != nullptr)
      dashboard->setFlagBits(DF_SCROLLABLE, GetJsonBooleanArgument(arguments, "scrollable", false));
   WriteDashboardAudit("updated", *dashboard, userId);
   return JsonResult(DashboardSummary(*dashboard, false));
}
