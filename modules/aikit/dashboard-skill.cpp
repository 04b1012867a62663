// The function table of the "dashboard-building" skill, in the order the model
// sees it. The descriptions are the module's own until the skill gets its
// full table.
#include "dashboards.h"
#include "registration.h"

#include <utility>

namespace
{
std::vector<AssistantFunctionParameter> DashboardParameter(std::vector<AssistantFunctionParameter> more = {})
{
   std::vector<AssistantFunctionParameter> parameters = {{"dashboard", "Name or ID of the dashboard (mandatory)"}};
   parameters.insert(parameters.end(), more.begin(), more.end());
   return parameters;
}

std::vector<AssistantFunctionParameter> LayoutParameters()
{
   return {{"width", "Width: full, half, third or quarter of the dashboard (optional, default full)"},
           {"height", "Fixed height in pixels (optional)", "integer"},
           {"grabVerticalSpace",
            "Take a share of the free vertical space; false for labels that need only their natural height "
            "(optional, default true)",
            "boolean"}};
}

std::vector<AssistantFunctionParameter> ElementParameters(std::vector<AssistantFunctionParameter> head)
{
   std::vector<AssistantFunctionParameter> parameters = DashboardParameter(std::move(head));
   parameters.emplace_back("config", "Configuration matching the element type, see describe-dashboard-element-type (mandatory)", "object");
   std::vector<AssistantFunctionParameter> layout = LayoutParameters();
   parameters.insert(parameters.end(), layout.begin(), layout.end());
   return parameters;
}
} // namespace

std::vector<AssistantFunction> DashboardBuildingFunctions()
{
   return {
       SkillFunction("list-dashboard-element-types", "The element types a dashboard can hold, with their categories", {},
                     F_ListDashboardElementTypes),
       SkillFunction("describe-dashboard-element-type", "The configuration fields and an example configuration of one element type",
                     {{"type", "Element type name as listed by list-dashboard-element-types (mandatory)"}}, F_DescribeDashboardElementType),
       SkillFunction(
           "create-dashboard", "Create an empty dashboard",
           {{"name", "Dashboard name (mandatory)"},
            {"columns", "Number of layout columns, 1 to 12 (optional, default 2)", "integer"},
            {"scrollable", "Scroll vertically instead of squeezing all rows into the visible area (optional, default false)", "boolean"},
            {"group", "Name or ID of the dashboard group to create it in (optional, default the top-level dashboards)"},
            {"associateWith", "Name or ID of an object to associate the dashboard with (optional)"}},
           F_CreateDashboard),
       SkillFunction("get-dashboard", "A dashboard with its elements", DashboardParameter(), F_GetDashboard),
       SkillFunction("update-dashboard", "Change the given properties of a dashboard",
                     DashboardParameter({{"name", "New name (optional)"},
                                         {"columns", "Number of layout columns, 1 to 12 (optional)", "integer"},
                                         {"scrollable", "Scroll vertically (optional)", "boolean"}}),
                     F_UpdateDashboard),
       SkillFunction("add-dashboard-element", "Append an element to a dashboard",
                     ElementParameters({{"type", "Element type name (mandatory)"}}), F_AddDashboardElement),
       SkillFunction("update-dashboard-element", "Replace the configuration of an element and, when given, its layout",
                     ElementParameters({{"guid", "GUID of the element (mandatory)"}}), F_UpdateDashboardElement),
       SkillFunction("remove-dashboard-element", "Remove an element from a dashboard",
                     DashboardParameter({{"guid", "GUID of the element (mandatory)"}}), F_RemoveDashboardElement),
       SkillFunction("move-dashboard-element", "Move an element to another position in the dashboard's element list",
                     DashboardParameter(
                         {{"guid", "GUID of the element (mandatory)"}, {"position", "New zero-based position (mandatory)", "integer"}}),
                     F_MoveDashboardElement)};
}
