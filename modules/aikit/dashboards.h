// The AI assistant's dashboard building functions and what they share: the
// fixed table of element types the model builds from, the checks every
// element's configuration passes before it reaches a dashboard, the layout
// a width intent turns into, and the look-up of the dashboard a function
// works on.
//
// Whatever the model puts into a configuration is a reference the user
// must be allowed to follow: every object, item and embedded dashboard it
// names is checked against the user's rights first, so a dashboard cannot
// show a reader what its builder could not see.
//
// Thread-safety: any thread, several calls at once. The type table is built
// once, on first use, and only read afterwards; dashboards are changed
// through their own locked operations.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Dashboard;

struct ElementFieldDescriptor
{
   const char *key;
   const char *description;
   bool required;
};

struct DashboardElementType
{
   const char *name;
   int32_t code;
   const char *category;
   const char *description;
   std::vector<ElementFieldDescriptor> fields;
   // JSON text, parsed when the type is described.
   const char *configExample;
   // Types drawn without a header get none of the common title fields.
   bool noTitle;
};

// Every type the model may use, in the order it is told about them.
const std::vector<DashboardElementType> &GetElementTypeTable();
// By name without regard to case, or by the code a dashboard stores; null
// when the table has no such type.
const DashboardElementType *FindElementType(const char *name);
const DashboardElementType *FindElementTypeByCode(int32_t code);
// The type's own fields then, unless it has no title, the common title
// fields: [{"key", "description", "required"}], new for the caller.
json_t *ElementFieldsToJson(const DashboardElementType &type);

// The failure text for the model, empty when the configuration passes.
std::string ValidateRequiredFields(const DashboardElementType &type, json_t *config);
// Walks the whole document, nested objects and arrays included, and stops
// at the first reference the user may not follow.
std::string ValidateElementReferences(json_t *value, uint32_t userId);
// The layout "width", "height" and "grabVerticalSpace" ask for on a
// dashboard of the columns given, new for the caller; what had to be
// changed from the request is appended to notes.
json_t *BuildElementLayout(json_t *arguments, int32_t columns, std::string *notes);

// The dashboard "dashboard" names, when the user holds the rights on it;
// otherwise null and the failure text in *failure.
std::shared_ptr<Dashboard> FindDashboardForUser(json_t *arguments, uint32_t userId, uint64_t rights, std::string *failure);

std::string F_ListDashboardElementTypes(json_t *arguments, uint32_t userId);
std::string F_DescribeDashboardElementType(json_t *arguments, uint32_t userId);
std::string F_CreateDashboard(json_t *arguments, uint32_t userId);
std::string F_GetDashboard(json_t *arguments, uint32_t userId);
std::string F_UpdateDashboard(json_t *arguments, uint32_t userId);
std::string F_AddDashboardElement(json_t *arguments, uint32_t userId);
std::string F_UpdateDashboardElement(json_t *arguments, uint32_t userId);
std::string F_RemoveDashboardElement(json_t *arguments, uint32_t userId);
std::string F_MoveDashboardElement(json_t *arguments, uint32_t userId);
