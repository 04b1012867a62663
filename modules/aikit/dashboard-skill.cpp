// The function table of the "dashboard-building" skill, as the model sees it.
#include "dashboards.h"
#include "registration.h"

// Binds each tool name to the handler that carries it out, together with the description and the
// arguments the model may pass. The descriptions also lead the model through the order of work:
// list the types, describe one, create a dashboard, add elements, then read the dashboard back for
// the GUIDs that updating, removing and moving an element require. The three entries that only
// return data end in SKILL_READS and the six that alter a dashboard end in SKILL_CHANGES, so a new
// entry has to be marked by what its handler does. Each call builds a new list.
std::vector<AssistantFunction> DashboardBuildingFunctions()
{
   // Argument names are a contract with the handlers, which look them up by the same text. If
   // "columns" were renamed only here, F_CreateDashboard would find no such member and quietly use
   // 2. The third string of an argument, where present, gives its JSON type; names, GUIDs and
   // width words go without it. Limits and defaults in these texts only inform the model: the
   // range 1-12 is enforced by ColumnsArgument, so both places must agree. Tool names are quoted
   // elsewhere too, as in the refusal for an unknown element type, which sends the model to
   // list-dashboard-element-types.
   return {
       SkillFunction("list-dashboard-element-types",
                     "List all supported dashboard element types with a one-line description of each. Call this first to discover what can "
                     "be placed on a dashboard.",
                     {}, F_ListDashboardElementTypes, SKILL_READS),
       SkillFunction("describe-dashboard-element-type",
                     "Get the full configuration schema and a filled example for one dashboard element type.",
                     {{"type", "element type name as returned by list-dashboard-element-types (mandatory)"}},
                     F_DescribeDashboardElementType, SKILL_READS),
       SkillFunction("create-dashboard", "Create a new empty dashboard. Returns the new dashboard ID used by the other dashboard tools.",
                     {{"name", "name of the dashboard (mandatory)"},
                      {"columns", "number of layout columns, 1-12 (default 2)", "integer"},
                      {"scrollable",
                       "make the dashboard scrollable vertically instead of squeezing all rows into the visible area (default false); set "
                       "true when the dashboard has many rows of charts (default false)",
                       "boolean"},
                      {"group", "name or ID of a dashboard group to place the dashboard in (default: top-level Dashboards)"},
                      {"associateWith", "name or ID of an object to associate the dashboard with (optional)"}},
                     F_CreateDashboard, SKILL_CHANGES),
       SkillFunction("get-dashboard",
                     "Read back a dashboard: its column count and ordered list of elements, each with its stable GUID, type, layout, and "
                     "configuration. Use the GUIDs to target update/remove/move operations.",
                     {{"dashboard", "name or ID of the dashboard (mandatory)"}}, F_GetDashboard, SKILL_READS),
       SkillFunction("update-dashboard",
                     "Update dashboard-level properties. Only the properties supplied are changed; omitted ones are left as-is.",
                     {{"dashboard", "name or ID of the dashboard to update (mandatory)"},
                      {"name", "new dashboard name (optional)"},
                      {"columns", "new number of layout columns, 1-12 (optional)", "integer"},
                      {"scrollable",
                       "whether the dashboard is scrollable vertically; set true for dashboards with many rows of charts so they are not "
                       "squeezed into the visible area (optional)",
                       "boolean"}},
                     F_UpdateDashboard, SKILL_CHANGES),
       SkillFunction(
           "add-dashboard-element",
           "Append a configured element to a dashboard. References to non-existent or inaccessible objects/DCIs are rejected and the "
           "element is not added.",
           {{"dashboard", "name or ID of the dashboard (mandatory)"},
            {"type", "element type name as returned by list-dashboard-element-types (mandatory)"},
            {"config", "element configuration as a JSON object matching the type's schema (mandatory)", "object"},
            {"width", "layout width intent: full, half, third, or quarter (default full)"},
            {"height", "optional fixed element height in pixels", "integer"},
            {"grabVerticalSpace",
             "whether the element grabs extra vertical space (default true); set false for labels so they take only their natural height",
             "boolean"}},
           F_AddDashboardElement, SKILL_CHANGES),
       SkillFunction(
           "update-dashboard-element",
           "Replace the configuration (and optionally the layout) of an existing element identified by its GUID.",
           {{"dashboard", "name or ID of the dashboard (mandatory)"},
            {"guid", "GUID of the element to update (mandatory)"},
            {"config", "new element configuration as a JSON object matching the type's schema (mandatory)", "object"},
            {"width", "optional new layout width intent: full, half, third, or quarter"},
            {"height", "optional new fixed element height in pixels", "integer"},
            {"grabVerticalSpace",
             "optional: whether the element grabs extra vertical space; set false for labels so they take only their natural height",
             "boolean"}},
           F_UpdateDashboardElement, SKILL_CHANGES),
       SkillFunction("remove-dashboard-element", "Remove an element from a dashboard by its GUID.",
                     {{"dashboard", "name or ID of the dashboard (mandatory)"}, {"guid", "GUID of the element to remove (mandatory)"}},
                     F_RemoveDashboardElement, SKILL_CHANGES),
       SkillFunction("move-dashboard-element",
                     "Move an element to a new position in the dashboard's element order. The element GUID is preserved.",
                     {{"dashboard", "name or ID of the dashboard (mandatory)"},
                      {"guid", "GUID of the element to move (mandatory)"},
                      {"position", "new zero-based position in the element list (mandatory)", "integer"}},
                     F_MoveDashboardElement, SKILL_CHANGES)};
}
