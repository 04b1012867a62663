// The element types the assistant builds dashboards from: what each draws,
// the configuration fields it reads with an example, and the title fields
// most of them share. The codes are those the dashboards store and the
// clients draw, so they never change.
#include "dashboards.h"

#include <strings.h>

#include <cstring>

namespace
{
// Keeps one constant table of element types, answers look-ups in it by name and by code, and turns
// an entry's fields into JSON for the model. The table is built on the first call of
// GetElementTypeTable, and both finders scan it from the front, so the pointers they return lead
// into that one shared table and stay good while the program runs. The title fields are held apart
// from the entries and joined on only in ElementFieldsToJson, so code that reads an entry's own
// field list does not see them there.
const char CHART_TITLE[] = "chart title";
// Shared by the line, bar and pie charts. The dial chart has its own longer text, because there
// one scale applies to every item in the list.
const char DCI_LIST[] = "array of DCI references, each {nodeId, dciId, name?, color?}";
const char SHOW_LEGEND[] = "show legend (default true)";
// Shared by status-map and alarm-viewer. 0xFF is the 255 that their examples show, with all eight
// low bits set.
const char SEVERITY_FILTER[] = "bitmask of alarm severities to include (default 0xFF = all)";

// Kept apart from the style fields below because a type that lists its own "title" must not be
// given a second one, while it still takes the style fields.
const ElementFieldDescriptor COMMON_TITLE = {"title", "optional title shown as a header above the element", false};
// Goes to every type that has a title, whether that title is its own or the common one. All four
// are optional, so adding them never makes a type harder to configure.
const ElementFieldDescriptor TITLE_STYLE[] = {
    {"titleForeground",
     "title text color as a CSS color string (e.g. \"#ffffff\", \"rgb(255,255,255)\", or a name like \"white\"); optional, defaults to "
     "the theme color",
     false},
    {"titleBackground",
     "title background color as a CSS color string (e.g. \"#336699\", \"rgb(51,102,153)\", or a name like \"navy\"); optional, "
     "defaults to the theme color",
     false},
    {"titleFontSize", "title font size adjustment from the standard size in points (positive = larger, negative = smaller; default 0)",
     false},
    {"titleFontName", "title font family name (e.g. \"Arial\"); optional, defaults to the standard font", false}};

// Entries are filled by position in the member order of DashboardElementType: name, code,
// category, description, fields, example, noTitle. Moving a member of that struct means moving it
// in every entry here. Both finders return the first match, so names must differ by more than case
// and no code may appear twice; a second entry with the same name or code would never be found.
// The texts have static storage, so the entries hold bare pointers and nothing has to be freed.
std::vector<DashboardElementType> BuildElementTypeTable()
{
   // The order of entries is the order in which the model is told of them, not the order of the
   // codes: network-map comes first with code 8 and label, with code 0, is next to last. A code
   // therefore cannot be used as an index into the table. The examples are plain text to the
   // compiler; one that is not valid JSON still builds, and the model is then shown an empty
   // object in its place.
   return {
       {"network-map",
        8,
        "reference",
        "Display an existing network map object",
        {{"objectId", "ID of network map object to display", true}, {"zoomLevel", "initial zoom level in percent (default 100)", false}},
        R"({"objectId": 342, "zoomLevel": 100})",
        false},
       {"rack-diagram",
        26,
        "reference",
        "Display a rack and its installed equipment",
        {{"objectId", "ID of rack object to display", true}},
        R"({"objectId": 118})",
        false},
       {"geo-map",
        10,
        "reference",
        "Geographic map showing objects with location at a given coordinate/zoom",
        {{"rootObjectId", "ID of object whose children are shown on the map (0 for all)", false},
         {"latitude", "map center latitude", false},
         {"longitude", "map center longitude", false},
         {"zoom", "map zoom level (default 14)", false}},
        R"({"rootObjectId": 0, "latitude": 47.3769, "longitude": 8.5417, "zoom": 12})",
        false},
       {"status-map",
        20,
        "reference",
        "Status map showing colored tiles for child objects of a container",
        {{"objectId", "ID of container/parent object", true},
         {"severityFilter", SEVERITY_FILTER, false},
         {"groupObjects", "group objects by parent (default false)", false}},
        R"({"objectId": 15, "severityFilter": 255, "groupObjects": false})",
        false},
       {"alarm-viewer",
        11,
        "reference",
        "List of active alarms for an object subtree",
        {{"objectId", "ID of root object for alarm scope", true},
         {"severityFilter", SEVERITY_FILTER, false},
         {"stateFilter", "bitmask of alarm states to include (default 0xFF = all)", false}},
        R"({"objectId": 15, "severityFilter": 255, "stateFilter": 255})",
        false},
       {"service-components",
        25,
        "reference",
        "Topology view of components of a business service or container",
        {{"objectId", "ID of object whose components are shown", true}},
        R"({"objectId": 215})",
        false},
       {"web-page",
        14,
        "reference",
        "Embed an arbitrary web page",
        {{"url", "URL of the page to embed", true},
         {"expandMacros",
          "expand object macros (e.g. %I object ID, %n object name) in URL using dashboard context object; %~ prefix URL-encodes macro "
          "value (e.g. %~n), %% is literal percent sign (default false)",
          false}},
        R"({"url": "https://status.example.com/overview"})",
        false},
       {"embedded-dashboard",
        7,
        "reference",
        "Embed one or more other dashboards, optionally rotating between them",
        {{"dashboardObjects", "array of dashboard object IDs to embed", true},
         {"displayInterval", "rotation interval in seconds when multiple dashboards are given (default 60)", false}},
        R"({"dashboardObjects": [401, 402], "displayInterval": 30})",
        false},
       {"line-chart",
        1,
        "chart",
        "Time-series line chart of one or more DCIs",
        {{"title", CHART_TITLE, false},
         {"dciList", DCI_LIST, true},
         {"timeRange", "number of time units to display (default 1)", false},
         {"timeUnits", "time unit: 0=minutes, 1=hours, 2=days (default 1)", false},
         {"showLegend", SHOW_LEGEND, false},
         {"stacked", "stack series (default false)", false},
         {"autoScale", "auto-scale Y axis (default true)", false},
         {"area", "render as area chart (default false)", false}},
        R"({"title": "CPU and memory", "dciList": [{"nodeId": 342, "dciId": 1001, "name": "CPU usage"},
            {"nodeId": 342, "dciId": 1002, "name": "Memory usage"}], "timeRange": 6, "timeUnits": 1, "showLegend": true})",
        false},
       {"bar-chart",
        2,
        "chart",
        "Bar chart comparing current values of several DCIs",
        {{"title", CHART_TITLE, false},
         {"dciList", DCI_LIST, true},
         {"showLegend", SHOW_LEGEND, false},
         {"transposed", "draw horizontal bars (default false)", false}},
        R"({"title": "Interface traffic", "dciList": [{"nodeId": 342, "dciId": 2001, "name": "In"},
            {"nodeId": 342, "dciId": 2002, "name": "Out"}]})",
        false},
       {"pie-chart",
        3,
        "chart",
        "Pie chart of current values of several DCIs",
        {{"title", CHART_TITLE, false},
         {"dciList", DCI_LIST, true},
         {"showLegend", SHOW_LEGEND, false},
         {"showTotal", "show total value (default false)", false}},
        R"({"title": "Disk usage", "dciList": [{"nodeId": 342, "dciId": 3001, "name": "Used"},
            {"nodeId": 342, "dciId": 3002, "name": "Free"}]})",
        false},
       {"dial-chart",
        13,
        "chart",
        "Gauge/dial showing the current value of one or more DCIs that share the same scale and zones",
        {{"title", "gauge title", false},
         {"dciList",
          "array of one or more DCI references {nodeId, dciId, name?}; the scale (minValue/maxValue) and zones apply to all of them. "
          "Combine every DCI that shares the same scale into ONE dial-chart element instead of one element each - this is keyed on the "
          "numeric scale, NOT on what the metric measures, so e.g. CPU usage %, memory %, and disk usage % (all 0-100) belong in a single "
          "dial-chart element",
          true},
         {"minValue", "scale minimum, shared by all gauges (default 0)", false},
         {"maxValue", "scale maximum, shared by all gauges (default 100)", false},
         {"gaugeType", "0=dial, 1=bar, 2=text, 3=circular (default 0)", false}},
        R"({"title": "CPU usage", "dciList": [{"nodeId": 342, "dciId": 1001, "name": "node1"},
            {"nodeId": 343, "dciId": 1001, "name": "node2"}], "minValue": 0, "maxValue": 100})",
        false},
       {"availability-chart",
        12,
        "chart",
        "Availability pie chart for a business service",
        {{"objectId", "ID of business service object", true},
         {"period", "period: 0=today, 2=this week, 4=this month, 6=this year, 8=custom (default 0)", false},
         {"numberOfDays", "number of days when using a custom day-based period", false}},
        R"({"objectId": 215, "period": 4})",
        false},
       {"table-value",
        19,
        "chart",
        "Show the last value of a table DCI as a grid",
        {{"objectId", "ID of object owning the table DCI", true}, {"dciId", "ID of the table DCI", true}},
        R"({"objectId": 342, "dciId": 4001})",
        false},
       {"dci-summary-table",
        21,
        "chart",
        "Render a configured DCI summary table for an object subtree",
        {{"baseObjectId", "ID of base object for the summary", true}, {"tableId", "ID of the DCI summary table definition", true}},
        R"({"baseObjectId": 15, "tableId": 3})",
        false},
       {"label",
        0,
        "static",
        "Static text label, useful as a section heading. For a label the common title fields ARE the rendered text and its styling: "
        "\"title\" is the text, and titleForeground/titleBackground/titleFontSize/titleFontName control its appearance",
        {{"title", "label text", true}},
        R"({"title": "Production servers", "titleBackground": "#336699", "titleForeground": "#ffffff"})",
        false},
       {"separator", 18, "static", "Horizontal separator line", {}, "{}", true},
   };
}

// Returns a new reference that the caller must hand on or release. The "_new" setters take over
// the value they are given, so the three values made here need no release of their own.
json_t *FieldToJson(const ElementFieldDescriptor &field)
{
   json_t *entry = json_object();
   json_object_set_new(entry, "key", json_string(field.key));
   json_object_set_new(entry, "description", json_string(field.description));
   json_object_set_new(entry, "required", json_boolean(field.required));
   return entry;
}

// Compares the key exactly, case included. True for label and for the line, bar, pie and dial
// charts, whose own lists hold a "title"; false for rack-diagram or availability-chart, which then
// get the common one.
bool HasOwnTitle(const DashboardElementType &type)
{
   for (const ElementFieldDescriptor &field : type.fields)
   {
      if (strcmp(field.key, "title") == 0)
         return true;
   }
   return false;
}
} // namespace

const std::vector<DashboardElementType> &GetElementTypeTable()
{
   // The language lets one thread initialize a local static while others wait for it, so the first
   // calls may come at the same moment without a lock. The table is const, and callers may keep
   // references and pointers into it.
   static const std::vector<DashboardElementType> table = BuildElementTypeTable();
   return table;
}

// "Line-Chart" finds line-chart. The name must not be null, because strcasecmp reads it at once; a
// caller with an optional argument has to test it first, as F_DescribeDashboardElementType does.
// The result belongs to the table and must not be freed.
const DashboardElementType *FindElementType(const char *name)
{
   for (const DashboardElementType &type : GetElementTypeTable())
   {
      if (strcasecmp(type.name, name) == 0)
         return &type;
   }
   return nullptr;
}

// Code 0 is a real entry, the label, so zero cannot stand for "no type"; only the null result says
// that. A caller must be ready for null, since a dashboard can hold a code that the table does not
// list.
const DashboardElementType *FindElementTypeByCode(int32_t code)
{
   for (const DashboardElementType &type : GetElementTypeTable())
   {
      if (type.code == code)
         return &type;
   }
   return nullptr;
}

// The list grows in three steps: own fields, common title, title style. rack-diagram has one own
// field and comes out with six (1 + 1 + 4), label comes out with five (1 + 0 + 4), and separator
// comes out with none.
json_t *ElementFieldsToJson(const DashboardElementType &type)
{
   json_t *fields = json_array();
   for (const ElementFieldDescriptor &field : type.fields)
      json_array_append_new(fields, FieldToJson(field));
   // Must come before both title steps, because a type without a header has no use for the style
   // fields either. The separator leaves here with an empty array, not with null.
   if (type.noTitle)
      return fields;
   // Without this test a line chart would list "title" twice, once as its chart title and once as
   // the header text.
   if (!HasOwnTitle(type))
      json_array_append_new(fields, FieldToJson(COMMON_TITLE));
   // Not tied to the test above: a type with its own title is styled by the same four fields, so
   // the eight fields of line-chart become twelve.
   for (const ElementFieldDescriptor &field : TITLE_STYLE)
      json_array_append_new(fields, FieldToJson(field));
   return fields;
}
