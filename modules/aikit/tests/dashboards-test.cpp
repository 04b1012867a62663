// The dashboard building functions called directly: the element-type
// table as the model reads it, dashboards made and changed with their audit
// records, elements added, changed, moved and removed, and the checks that
// keep objects and items the builder may not read off a dashboard, an
// identifier written as text included. One chat builds a dashboard through
// the skill.
#include "aikit-fixture.h"
#include "audit-rows.h"
#include "dashboards.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-roots.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-objects-memory.h>
#include <ovunicode-string.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Granted once, on the dashboard root. The tests then create and change dashboards below it
// without granting anything on the new objects.
constexpr uint64_t BUILDER_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY | OBJECT_ACCESS_CREATE;

// The tests call the functions as one user, the builder, and check an outcome twice where they
// can: in the JSON answer and on the dashboard object itself, so that an answer that merely claims
// a change is noticed.
class DashboardTest : public AIKitTest
{
 protected:
   // The order is fixed: the base class prepares the environment, the built-in roots are created,
   // and only then does g_dashboardRoot exist to receive the rights of the new user.
   void SetUp() override
   {
      AIKitTest::SetUp();
      CreateBuiltInRoots();
      builder = NewUser();
      g_dashboardRoot->setUserAccess(builder, BUILDER_RIGHTS);
   }

   // A dashboard of the builder's, made by the function.
   std::shared_ptr<Dashboard> Create(const std::string &arguments)
   {
      // Goes through create-dashboard and then looks up the object by the returned identifier. If
      // the call is refused, the identifier reads as 0 and the result is expected to be null,
      // which is why the tests assert on it before use.
      JsonDocument made = CallJson(F_CreateDashboard, arguments.c_str(), builder);
      EXPECT_TRUE(json_is_object(made.get())) << arguments;
      return std::dynamic_pointer_cast<Dashboard>(FindObjectById(json_integer_value(json_object_get(made.get(), "id")), OBJECT_DASHBOARD));
   }
   // Returns one member without braces, such as "dashboard": 57, for the tests to splice into a
   // larger argument object.
   static std::string Board(const Dashboard &dashboard) { return R"("dashboard": )" + std::to_string(dashboard.getId()); }

   // A node with one item, readable by the builder or not.
   std::shared_ptr<Node> NodeWithItem(const wchar_t *name, bool readable, uint32_t *itemId)
   {
      std::shared_ptr<Node> node = AddNode(name);
      // Access is set in both cases, explicitly to 0 for an unreadable node, so the outcome does
      // not depend on what a new user would otherwise hold.
      node->setUserAccess(builder, readable ? OBJECT_ACCESS_READ : 0);
      auto item = new DCItem(CreateUniqueId(IDG_ITEM), L"CPU.Usage", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, node, L"cpu");
      EXPECT_TRUE(node->addDCObject(item, false, false));
      *itemId = item->getId();
      return node;
   }

   // The returned document is a snapshot that the wrapper releases. It does not follow later
   // changes, so the tests take a new one after each step they want to inspect.
   static JsonDocument Elements(const Dashboard &dashboard) { return JsonDocument(dashboard.getElementsAsJson()); }

   uint32_t builder = 0;
};

// The text as a JSON string, for a configuration the model sends as text.
std::string JsonQuoted(const std::string &text)
{
   json_t *value = json_string(text.c_str());
   // JSON_ENCODE_ANY is required because the value at the top is a string, and json_dumps
   // otherwise accepts arrays and objects alone. The text {"a":1} comes back as "{\"a\":1}",
   // quotes included. The buffer is the caller's to free.
   char *quoted = json_dumps(value, JSON_ENCODE_ANY);
   json_decref(value);
   std::string result = quoted;
   free(quoted);
   return result;
}

// Keeps the order of the fields, as the tests compare it. A description without "fields" gives an
// empty vector.
std::vector<std::string> FieldKeys(json_t *description)
{
   std::vector<std::string> keys;
   size_t i;
   json_t *field;
   json_array_foreach(json_object_get(description, "fields"), i, field) keys.push_back(json_string_value(json_object_get(field, "key")));
   return keys;
}
} // namespace

TEST_F(DashboardTest, TheModelReadsTheTypeTableAndDescribesTypesInAnyCase)
{
   JsonDocument types = CallJson(F_ListDashboardElementTypes, "{}", builder);
   ASSERT_EQ(json_array_size(types.get()), 17u);
   // The entries sit on the borders between categories: references fill 0 to 7, charts 8 to 14 and
   // static elements 15 and 16. A type inserted or moved across a border shifts one of them.
   const struct
   {
      size_t index;
      const char *type;
      const char *category;
   } listed[] = {{0, "network-map", "reference"}, {7, "embedded-dashboard", "reference"},
                 {8, "line-chart", "chart"},      {14, "dci-summary-table", "chart"},
                 {15, "label", "static"},         {16, "separator", "static"}};
   for (const auto &entry : listed)
   {
      json_t *type = json_array_get(types.get(), entry.index);
      EXPECT_EQ(Text(type, "type"), entry.type);
      EXPECT_EQ(Text(type, "category"), entry.category);
   }
   EXPECT_EQ(Text(json_array_get(types.get(), 16), "description"), "Horizontal separator line");

   const std::vector<std::string> style = {"titleForeground", "titleBackground", "titleFontSize", "titleFontName"};
   // Takes the list by value and appends the four common title styles, so a row names just the
   // keys particular to its type.
   auto with = [&style](std::vector<std::string> keys)
   {
      keys.insert(keys.end(), style.begin(), style.end());
      return keys;
   };
   // A type without a title of its own gets the common "title" after its own fields, as
   // network-map does. The line chart brings its own, which comes first and is not repeated. The
   // separator has no fields at all, not even the styles.
   const struct
   {
      const char *type;
      std::vector<std::string> keys;
   } described[] = {
       // Its own "title" takes the place of the common one.
       {"LINE-CHART", with({"title", "dciList", "timeRange", "timeUnits", "showLegend", "stacked", "autoScale", "area"})},
       {"network-map", with({"objectId", "zoomLevel", "title"})},
       {"label", with({"title"})},
       {"separator", {}},
   };
   for (const auto &c : described)
   {
      std::string arguments = std::string(R"({"type": ")") + c.type + "\"}";
      JsonDocument description = CallJson(F_DescribeDashboardElementType, arguments.c_str(), builder);
      EXPECT_EQ(FieldKeys(description.get()), c.keys) << c.type;
   }
   JsonDocument label = CallJson(F_DescribeDashboardElementType, R"({"type": "label"})", builder);
   // The title is the first field of a label and is marked as required, which is what makes adding
   // a label without one fail.
   EXPECT_TRUE(json_is_true(json_object_get(json_array_get(json_object_get(label.get(), "fields"), 0), "required")));
   JsonDocument chart = CallJson(F_DescribeDashboardElementType, R"({"type": "line-chart"})", builder);
   // The description answers with the name from the table; the upper-case spelling is accepted in
   // the request above.
   EXPECT_EQ(Text(chart.get(), "type"), "line-chart");
   json_t *example = json_object_get(chart.get(), "configExample");
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(json_object_get(example, "dciList"), 1), "dciId")), 1002);

   // An unknown name, a type that is no string and a missing type get the same answer, which
   // points the model to the function that lists the types.
   for (const char *arguments : {R"({"type": "gauge"})", R"({"type": 1})", "{}"})
      EXPECT_EQ(Call(F_DescribeDashboardElementType, arguments, builder),
                "Error: Unknown element type. Use list-dashboard-element-types to enumerate supported types.")
          << arguments;
}

TEST_F(DashboardTest, CreateClampsTheColumnsLinksBelowTheParentAndAudits)
{
   // The column count is held between 1 and 12, with 2 when none is given: 0 and -7 become 1, and
   // 40 becomes 12. The values are raw JSON text, so that the number 3 can also be sent as a
   // quoted string.
   const struct
   {
      const char *columns;
      int expected;
   } cases[] = {{nullptr, 2}, {"0", 1}, {"40", 12}, {R"("3")", 3}, {"-7", 1}};
   for (const auto &c : cases)
   {
      std::string arguments = R"({"name": "Columns")";
      if (c.columns != nullptr)
         arguments += std::string(R"(, "columns": )") + c.columns;
      arguments += "}";
      JsonDocument made = CallJson(F_CreateDashboard, arguments.c_str(), builder);
      EXPECT_EQ(json_integer_value(json_object_get(made.get(), "numColumns")), c.expected) << arguments;
      uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(made.get(), "id")));
      auto dashboard = std::dynamic_pointer_cast<Dashboard>(FindObjectById(id, OBJECT_DASHBOARD));
      ASSERT_NE(dashboard, nullptr) << arguments;
      // The answer and the object are compared separately, since the answer could report the
      // clamped number while the object kept the one requested.
      EXPECT_EQ(dashboard->getColumnCount(), c.expected);
   }

   auto group = Insert(MakeObject<DashboardGroup>(L"Operations"));
   // The group is linked below the root, where the builder's rights are. They have to reach it,
   // because creating needs the right on the parent that is actually used.
   NetObj::linkObjects(g_dashboardRoot, group);
   std::shared_ptr<Node> node = AddNode(L"db-1");
   // Associating a dashboard changes the node's own list, so reading it is not enough; the refusal
   // test shows the same call failing with the read right alone.
   node->setUserAccess(builder, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   // Remembers the last audit record, so that the dashboards created in the loop above are not
   // counted below.
   int32_t mark = GetLastAuditRecordId();
   JsonDocument made = CallJson(F_CreateDashboard, R"({"name": "Databases", "scrollable": "TRUE", "group": "Operations",
                                                       "associateWith": "db-1"})",
                                builder);
   ASSERT_TRUE(json_is_object(made.get()));
   uint32_t id = static_cast<uint32_t>(json_integer_value(json_object_get(made.get(), "id")));
   auto dashboard = std::dynamic_pointer_cast<Dashboard>(FindObjectById(id, OBJECT_DASHBOARD));
   ASSERT_NE(dashboard, nullptr);
   EXPECT_EQ(Text(made.get(), "guid"), WideToUTF8(dashboard->getGuid().toString().cstr()));
   EXPECT_EQ(Text(made.get(), "name"), "Databases");
   EXPECT_TRUE(json_is_true(json_object_get(made.get(), "scrollable")));
   EXPECT_NE(dashboard->getFlags() & DF_SCROLLABLE, 0u);
   // The new dashboard hangs below the named group instead of the root, not below both.
   EXPECT_TRUE(group->isDirectChild(id));
   EXPECT_FALSE(g_dashboardRoot->isDirectChild(id));
   // Removing doubles as the query: it succeeds only if the node listed the dashboard. It also
   // takes the entry away, so it cannot be repeated.
   EXPECT_TRUE(node->removeDashboard(id)) << "the object lists the dashboard";

   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   // One record covers the whole call, although it creates the object, links it and associates it
   // with a node.
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_EQ(audit[0].subsystem, L"OBJECTS");
   EXPECT_TRUE(audit[0].success);
   EXPECT_EQ(audit[0].userId, builder);
   EXPECT_EQ(audit[0].objectId, id);
   EXPECT_EQ(audit[0].message, L"AI assistant created dashboard \"Databases\" [" + std::to_wstring(id) + L"]");
}

TEST_F(DashboardTest, CreateRefusalsMakeNothing)
{
   // The node serves two refusals: named as group it is found but has the wrong class, and named
   // in "associateWith" it can be read but not modified.
   std::shared_ptr<Node> node = AddNode(L"web-1");
   node->setUserAccess(builder, OBJECT_ACCESS_READ);
   uint32_t stranger = NewUser();
   // A missing name, a name that is no string and a name with a leading space are refused alike.
   // The stranger sends a valid request, so that refusal comes from the missing right on the
   // parent and nothing else.
   const struct
   {
      uint32_t user;
      const char *arguments;
      const char *answer;
   } cases[] = {
       {builder, "{}", "Error: A valid dashboard name must be provided"},
       {builder, R"({"name": 7})", "Error: A valid dashboard name must be provided"},
       {builder, R"({"name": " padded"})", "Error: A valid dashboard name must be provided"},
       {builder, R"({"name": "X", "group": "Nowhere at all"})", "Error: Dashboard group not found"},
       {builder, R"({"name": "X", "group": "web-1"})", "Error: Specified group is not a dashboard group"},
       {stranger, R"({"name": "X"})", "Error: Access denied: no create permission on parent"},
       {builder, R"({"name": "X", "associateWith": "Nowhere at all"})", "Error: Object specified in associateWith not found"},
       {builder, R"({"name": "X", "associateWith": "web-1"})", "Error: Access denied to object specified in associateWith"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Call(F_CreateDashboard, c.arguments, c.user), c.answer) << c.arguments;
   // A near name is only offered back, never taken.
   const std::string candidate = "; candidates: \"web-1\" (Node [" + std::to_string(node->getId()) + "])";
   // "web-1x" is close enough to "web-1" to be suggested, while "Nowhere at all" above gets no
   // candidates. The answer names the class and identifier so that the model can repeat the call
   // with an exact reference.
   EXPECT_EQ(Call(F_CreateDashboard, R"({"name": "X", "group": "web-1x"})", builder),
             "Error: Dashboard group not found: no object is named exactly \"web-1x\"" + candidate +
                 "; repeat the call with the exact name or the object ID");
   EXPECT_EQ(Call(F_CreateDashboard, R"({"name": "X", "associateWith": "web-1x"})", builder),
             "Error: Object specified in associateWith not found: no object is named exactly \"web-1x\"" + candidate +
                 "; repeat the call with the exact name or the object ID");
   // Covers the associateWith refusals in particular: their name and parent are valid, so a
   // dashboard made before the association was checked would be left behind here.
   EXPECT_EQ(g_dashboardRoot->getChildrenCount(OBJECT_DASHBOARD), 0);

   // A name beyond 63 characters is cut, not refused.
   std::shared_ptr<Dashboard> cut = Create(R"({"name": ")" + std::string(80, 'n') + "\"}");
   // Eighty letters go in and 63 are kept.
   ASSERT_NE(cut, nullptr);
   EXPECT_EQ(std::wstring(cut->getName()), std::wstring(63, L'n'));
}

TEST_F(DashboardTest, UpdateChangesWhatIsGivenAndAFaultyNameChangesNothing)
{
   std::shared_ptr<Dashboard> dashboard = Create(R"({"name": "Before", "columns": 4})");
   ASSERT_NE(dashboard, nullptr);
   std::string board = Board(*dashboard);

   // The columns and the flag in this request are valid. Both must stay as they were, so the name
   // has to be checked before anything is applied.
   EXPECT_EQ(Call(F_UpdateDashboard, ("{" + board + R"(, "name": "", "columns": 6, "scrollable": true})").c_str(), builder),
             "Error: A valid dashboard name must be provided");
   EXPECT_EQ(dashboard->getColumnCount(), 4);
   EXPECT_EQ(dashboard->getFlags() & DF_SCROLLABLE, 0u);

   // Taken after the refused update; the two records counted below therefore belong to the two
   // updates that succeed.
   int32_t mark = GetLastAuditRecordId();
   JsonDocument updated =
       CallJson(F_UpdateDashboard, ("{" + board + R"(, "name": "After", "columns": 40, "scrollable": "true"})").c_str(), builder);
   EXPECT_EQ(Text(updated.get(), "name"), "After");
   // The same limit as on creation applies: 40 becomes 12.
   EXPECT_EQ(json_integer_value(json_object_get(updated.get(), "numColumns")), 12);
   EXPECT_TRUE(json_is_true(json_object_get(updated.get(), "scrollable")));
   EXPECT_EQ(json_object_get(updated.get(), "guid"), nullptr);
   // Just the flag is given, so name and columns must keep the values of the previous update. An
   // explicit false clears the flag, which is different from leaving the argument out.
   JsonDocument unchanged = CallJson(F_UpdateDashboard, ("{" + board + R"(, "scrollable": false})").c_str(), builder);
   EXPECT_EQ(Text(unchanged.get(), "name"), "After");
   EXPECT_EQ(dashboard->getColumnCount(), 12);
   EXPECT_EQ(dashboard->getFlags() & DF_SCROLLABLE, 0u);
   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   ASSERT_EQ(audit.size(), 2u);
   EXPECT_EQ(audit[1].message, L"AI assistant updated dashboard \"After\" [" + std::to_wstring(dashboard->getId()) + L"]");

   // With the read right the dashboard can be fetched but not renamed. The fetch that follows also
   // proves that the refused name was not stored.
   uint32_t reader = NewUser();
   dashboard->setUserAccess(reader, OBJECT_ACCESS_READ);
   EXPECT_EQ(Call(F_UpdateDashboard, ("{" + board + R"(, "name": "Mine"})").c_str(), reader), "Error: Access denied");
   EXPECT_EQ(Text(CallJson(F_GetDashboard, ("{" + board + "}").c_str(), reader).get(), "name"), "After");
   EXPECT_EQ(Call(F_GetDashboard, ("{" + board + "}").c_str(), NewUser()), "Error: Access denied");
   EXPECT_EQ(Call(F_GetDashboard, R"({"dashboard": "No such board anywhere"})", reader), "Error: Dashboard not found");
   // The identifier of a readable node is answered as if nothing was found: the lookup accepts
   // dashboards alone, and the class of the other object is not reported.
   std::shared_ptr<Node> node = AddNode(L"not-a-board");
   node->setUserAccess(reader, OBJECT_ACCESS_READ);
   EXPECT_EQ(Call(F_GetDashboard, (R"({"dashboard": )" + std::to_string(node->getId()) + "}").c_str(), reader),
             "Error: Dashboard not found");
}

TEST_F(DashboardTest, ElementsAreAddedChangedMovedAndRemovedByGuid)
{
   // Three columns make the spans telling: half of 3 rounds down to 1, while the full width is 3.
   std::shared_ptr<Dashboard> dashboard = Create(R"({"name": "Servers", "columns": 3})");
   ASSERT_NE(dashboard, nullptr);
   std::string board = Board(*dashboard);
   uint32_t itemId;
   std::shared_ptr<Node> node = NodeWithItem(L"app-1", true, &itemId);

   // The type is matched in any letter case, and the boolean is accepted as text. There are no
   // notes, as the layout needed no correction.
   JsonDocument label = CallJson(
       F_AddDashboardElement,
       ("{" + board + R"(, "type": "Label", "config": {"title": "Production"}, "width": "half", "grabVerticalSpace": "false"})").c_str(),
       builder);
   EXPECT_EQ(Text(label.get(), "result"), "element added");
   EXPECT_EQ(json_object_get(label.get(), "notes"), nullptr);
   // The item identifier is written as text, and the whole configuration is then sent as a JSON
   // string instead of an object, so both lenient forms are tried in one call.
   std::string chartConfig =
       R"({"dciList": [{"nodeId": )" + std::to_string(node->getId()) + R"(, "dciId": ")" + std::to_string(itemId) + R"("}]})";
   JsonDocument chart = CallJson(F_AddDashboardElement,
                                 ("{" + board + R"(, "type": "line-chart", "config": )" + JsonQuoted(chartConfig) + "}").c_str(), builder);
   EXPECT_EQ(Text(chart.get(), "result"), "element added") << Text(chart.get(), "result");
   // A separator needs no configuration. Without a width it spans all three columns, as the check
   // on its layout shows.
   JsonDocument separator = CallJson(F_AddDashboardElement, ("{" + board + R"(, "type": "separator", "height": 12})").c_str(), builder);
   std::string labelGuid = Text(label.get(), "guid"), chartGuid = Text(chart.get(), "guid"), separatorGuid = Text(separator.get(), "guid");

   JsonDocument read = CallJson(F_GetDashboard, ("{" + board + "}").c_str(), builder);
   json_t *elements = json_object_get(read.get(), "elements");
   ASSERT_EQ(json_array_size(elements), 3u);
   json_t *first = json_array_get(elements, 0);
   EXPECT_EQ(Text(first, "guid"), labelGuid);
   EXPECT_EQ(Text(first, "typeName"), "label");
   // The element carries the numeric type as well as its name; a label is 0.
   EXPECT_EQ(json_integer_value(json_object_get(first, "type")), 0);
   EXPECT_EQ(Text(json_object_get(first, "config"), "title"), "Production");
   json_t *layout = json_object_get(first, "layout");
   EXPECT_EQ(json_integer_value(json_object_get(layout, "horizontalSpan")), 1);
   EXPECT_EQ(json_integer_value(json_object_get(layout, "verticalSpan")), 1);
   EXPECT_TRUE(json_is_false(json_object_get(layout, "grabVerticalSpace")));
   // The value -1 stands in the layout when no height was given.
   EXPECT_EQ(json_integer_value(json_object_get(layout, "heightHint")), -1);
   EXPECT_EQ(Text(json_array_get(elements, 1), "typeName"), "line-chart");
   json_t *separatorLayout = json_object_get(json_array_get(elements, 2), "layout");
   EXPECT_EQ(json_integer_value(json_object_get(separatorLayout, "horizontalSpan")), 3);
   EXPECT_EQ(json_integer_value(json_object_get(separatorLayout, "heightHint")), 12);

   // A new configuration without layout arguments keeps the layout.
   std::string onLabel = "{" + board + R"(, "guid": ")" + labelGuid + "\"";
   // The prefix onLabel has no closing brace, so each call below adds its own members and closes
   // the object.
   JsonDocument updated = CallJson(F_UpdateDashboardElement, (onLabel + R"(, "config": {"title": "Staging"}})").c_str(), builder);
   EXPECT_EQ(Text(updated.get(), "result"), "element updated");
   JsonDocument afterUpdate = Elements(*dashboard);
   json_t *kept = json_array_get(afterUpdate.get(), 0);
   EXPECT_EQ(Text(json_object_get(kept, "config"), "title"), "Staging");
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(kept, "layout"), "horizontalSpan")), 1);
   CallJson(F_UpdateDashboardElement, (onLabel + R"(, "config": {"title": "Staging"}, "width": "full"})").c_str(), builder);
   JsonDocument relaid = Elements(*dashboard);
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(json_array_get(relaid.get(), 0), "layout"), "horizontalSpan")), 3);
   // Giving one layout argument builds the layout anew and does not merge it with the old one: the
   // false set when the label was added is gone, and the default true is back, although the call
   // names only the width.
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(json_array_get(relaid.get(), 0), "layout"), "grabVerticalSpace")));
   // An empty required field counts as missing, on an update just as when an element is added.
   EXPECT_EQ(Call(F_UpdateDashboardElement, (onLabel + R"(, "config": {"title": ""}})").c_str(), builder),
             "Error: Missing required configuration field \"title\" for element type \"label\"");
   // "[1]" parses as JSON, but a configuration has to be an object.
   EXPECT_EQ(Call(F_UpdateDashboardElement, (onLabel + R"(, "config": "[1]"})").c_str(), builder),
             "Error: A valid configuration object must be provided");

   // Starting from label, chart, separator, position 99 is cut to the end, which gives chart,
   // separator, label. Moving the separator to "0", given as text, then gives separator, chart,
   // label.
   EXPECT_EQ(Call(F_MoveDashboardElement, (onLabel + R"(, "position": 99})").c_str(), builder), "Element moved");
   EXPECT_EQ(Call(F_MoveDashboardElement, ("{" + board + R"(, "guid": ")" + separatorGuid + R"(", "position": "0"})").c_str(), builder),
             "Element moved");
   JsonDocument moved = Elements(*dashboard);
   EXPECT_EQ(Text(json_array_get(moved.get(), 0), "guid"), separatorGuid);
   EXPECT_EQ(Text(json_array_get(moved.get(), 1), "guid"), chartGuid);
   EXPECT_EQ(Text(json_array_get(moved.get(), 2), "guid"), labelGuid);
   EXPECT_EQ(Call(F_MoveDashboardElement, (onLabel + "}").c_str(), builder), "Error: Target position must be provided");

   EXPECT_EQ(Call(F_RemoveDashboardElement, (onLabel + "}").c_str(), builder), "Element removed");
   EXPECT_EQ(dashboard->getElementCount(), 2);
   // All three functions that take a GUID answer alike for an element no longer there. The update
   // sends a valid configuration, so the missing element is the one reason left for refusing it.
   const char *gone = "Error: Element with specified GUID not found on dashboard";
   EXPECT_EQ(Call(F_RemoveDashboardElement, (onLabel + "}").c_str(), builder), gone);
   EXPECT_EQ(Call(F_MoveDashboardElement, (onLabel + R"(, "position": 0})").c_str(), builder), gone);
   EXPECT_EQ(Call(F_UpdateDashboardElement, (onLabel + R"(, "config": {"title": "x"}})").c_str(), builder), gone);
   // Text that does not parse, a GUID of zeros and a number are refused as input, with a different
   // answer from a well-formed GUID that matches no element.
   for (const char *guid : {R"("not-a-guid")", R"("00000000-0000-0000-0000-000000000000")", "7"})
      EXPECT_EQ(Call(F_RemoveDashboardElement, ("{" + board + R"(, "guid": )" + guid + "}").c_str(), builder),
                "Error: A valid element GUID must be provided");
}

TEST_F(DashboardTest, TheLayoutFollowsTheWidthOnTheDashboardsColumns)
{
   // The span is the fraction of the columns rounded down but at least 1: half of 3 is 1, a
   // quarter of 2 would be 0 and becomes 1, a third of 6 is 2. An unknown width such as "wide"
   // takes the full row, a negative height becomes -1, and "no" is not read as false, so the
   // default true stays.
   const struct
   {
      int columns;
      const char *layoutArguments;
      int span;
      bool grab;
      int height;
      const char *notes;
   } cases[] = {
       {3, R"("width": "half")", 1, true, -1, nullptr},
       {2, R"("width": "quarter")", 1, true, -1, nullptr},
       {4, R"("width": "HALF", "height": 240)", 2, true, 240, nullptr},
       {6, R"("width": "third", "height": -5, "grabVerticalSpace": 0)", 2, false, -1, nullptr},
       {3, R"("width": "wide", "grabVerticalSpace": "no")", 3, true, -1, nullptr},
       // Only a dashboard without columns is narrower than one column.
       {0, R"("width": "full")", 0, true, -1, "width reduced to dashboard column count; "},
   };
   for (const auto &c : cases)
   {
      // A new dashboard per case keeps the element under test at index 0.
      std::shared_ptr<Dashboard> dashboard = Create(R"({"name": "Layout"})");
      ASSERT_NE(dashboard, nullptr);
      // Set on the object directly, because create-dashboard raises the count to at least 1 and
      // the case with 0 columns could not be reached through it.
      dashboard->setColumnCount(c.columns);
      std::string arguments = "{" + Board(*dashboard) + R"(, "type": "label", "config": {"title": "T"}, )" + c.layoutArguments + "}";
      JsonDocument added = CallJson(F_AddDashboardElement, arguments.c_str(), builder);
      json_t *notes = json_object_get(added.get(), "notes");
      // The placeholder keeps an absent "notes" apart from an empty one, and it avoids comparing
      // with a null pointer.
      EXPECT_EQ((notes != nullptr) ? Text(added.get(), "notes") : "<none>", (c.notes != nullptr) ? c.notes : "<none>") << arguments;
      JsonDocument elements = Elements(*dashboard);
      json_t *layout = json_object_get(json_array_get(elements.get(), 0), "layout");
      EXPECT_EQ(json_integer_value(json_object_get(layout, "horizontalSpan")), c.span) << arguments;
      EXPECT_EQ(json_is_true(json_object_get(layout, "grabVerticalSpace")), c.grab) << arguments;
      EXPECT_EQ(json_integer_value(json_object_get(layout, "heightHint")), c.height) << arguments;
   }
}

TEST_F(DashboardTest, EveryReferenceTheBuilderCannotFollowIsRefused)
{
   std::shared_ptr<Dashboard> dashboard = Create(R"({"name": "Checked"})");
   ASSERT_NE(dashboard, nullptr);
   uint32_t visibleItem, hiddenItem;
   // One node can be read by the builder and the other cannot, each with an item of its own, so a
   // refusal can be traced to the owner of the item or to the item itself.
   std::shared_ptr<Node> visible = NodeWithItem(L"visible", true, &visibleItem);
   std::shared_ptr<Node> hidden = NodeWithItem(L"hidden", false, &hiddenItem);
   // Not linked below the dashboard root and given no rights for the builder, which makes it a
   // dashboard that exists but may not be embedded.
   auto secretBoard = Insert(MakeObject<Dashboard>(L"Secret board"));
   std::string v = std::to_string(visible->getId()), h = std::to_string(hidden->getId()), hi = std::to_string(hiddenItem);
   // The hexadecimal form of the identifier, to show that another spelling of the same number does
   // not get past the access check. Prefix, eight digits and terminator take 11 of the 16 bytes.
   char hexHidden[16];
   snprintf(hexHidden, sizeof(hexHidden), "0x%x", hidden->getId());
   std::string secret = std::to_string(secretBoard->getId());
   // Cut down to 32 bits these would name the hidden node and the secret board.
   std::string hWide = std::to_string(hidden->getId() + 0x100000000LL), secretWide = std::to_string(secretBoard->getId() + 0x100000000LL);
   const std::string deniedHidden = "Error: Access denied to referenced object \"hidden\" (objectId)";

   // Required fields come first, where an empty list or an identifier of 0 counts as missing.
   // Items are then checked for an owner, for access to it and for existence on it. Object
   // references are followed into nested objects and arrays, as with drillDownObjectId.
   // Identifiers beyond 32 bits are refused, not shortened: 50 + 0x100000000 is 4294967346, whose
   // low 32 bits are 50 again.
   const struct
   {
      const char *type;
      std::string config;
      std::string answer; // empty: added
   } cases[] = {
       {"line-chart", R"({"dciList": []})", "Error: Missing required configuration field \"dciList\" for element type \"line-chart\""},
       {"table-value", R"({"objectId": 0, "dciId": 5})",
        "Error: Missing required configuration field \"objectId\" for element type \"table-value\""},
       {"line-chart", R"({"dciList": [{"nodeId": )" + h + R"(, "dciId": )" + hi + "}]}",
        "Error: Access denied to object \"hidden\" owning DCI [" + hi + "]"},
       {"line-chart", R"({"dciList": [{"dciId": "5"}]})", "Error: DCI [5] reference has no owning object (nodeId/objectId)"},
       {"line-chart", R"({"dciList": [{"objectId": )" + v + R"(, "dciId": 987654}]})",
        "Error: DCI [987654] does not exist on object \"visible\""},
       {"line-chart", R"({"dciList": [{"nodeId": 4000000000, "dciId": 1}]})", "Error: Object [4000000000] owning DCI [1] does not exist"},
       {"line-chart", R"({"dciList": [{"nodeId": )" + v + R"(, "dciId": )" + std::to_string(visibleItem) + "}]}", ""},
       {"network-map", R"({"objectId": )" + h + "}", deniedHidden},
       // Written as text the identifier names the same object.
       {"network-map", R"({"objectId": ")" + h + "\"}", deniedHidden},
       {"network-map", R"({"objectId": ")" + std::string(hexHidden) + "\"}", deniedHidden},
       {"network-map", R"({"objectId": "hidden"})", ""},
       {"network-map", R"({"objectId": 4000000000})", "Error: Referenced object [4000000000] (objectId) does not exist"},
       {"network-map", R"({"objectId": )" + hWide + "}", "Error: Referenced object (objectId) does not exist"},
       {"network-map", R"({"objectId": ")" + hWide + "\"}", "Error: Referenced object (objectId) does not exist"},
       {"line-chart", R"({"dciList": [{"nodeId": )" + hWide + R"(, "dciId": )" + hi + "}]}",
        "Error: DCI [" + hi + "] reference has no owning object (nodeId/objectId)"},
       {"status-map", R"({"objectId": )" + v + R"(, "extra": {"deeper": [{"drillDownObjectId": ")" + h + "\"}]}}",
        "Error: Access denied to referenced object \"hidden\" (drillDownObjectId)"},
       {"embedded-dashboard", R"({"dashboardObjects": [)" + secret + "]}", "Error: Access denied to embedded dashboard \"Secret board\""},
       {"embedded-dashboard", R"({"dashboardObjects": [")" + secret + "\"]}",
        "Error: Access denied to embedded dashboard \"Secret board\""},
       {"embedded-dashboard", R"({"dashboardObjects": [)" + v + "]}", "Error: Embedded dashboard [" + v + "] does not exist"},
       {"embedded-dashboard", R"({"dashboardObjects": [)" + secretWide + "]}", "Error: Embedded dashboard does not exist"},
       {"embedded-dashboard", R"({"dashboardObjects": ["Secret board"]})", ""},
   };
   // Counts the elements that should be on the dashboard so far. It is compared after each case,
   // so a request that is refused and still leaves an element behind fails at once.
   int expected = 0;
   for (const auto &c : cases)
   {
      std::string arguments = "{" + Board(*dashboard) + R"(, "type": ")" + c.type + R"(", "config": )" + c.config + "}";
      std::string answer = Call(F_AddDashboardElement, arguments.c_str(), builder);
      if (c.answer.empty())
      {
         expected++;
         EXPECT_EQ(Text(Parse(answer).get(), "result"), "element added") << arguments << ": " << answer;
      }
      else
      {
         EXPECT_EQ(answer, c.answer) << arguments;
      }
      EXPECT_EQ(dashboard->getElementCount(), expected) << arguments;
   }
   // The text that names no identifier stays as it was given.
   JsonDocument elements = Elements(*dashboard);
   // Index 1 is the second case that was accepted, the network map whose objectId is the word
   // "hidden". It is kept as text and not replaced by the identifier of the node with that name.
   EXPECT_EQ(Text(json_object_get(json_array_get(elements.get(), 1), "config"), "objectId"), "hidden");

   // An update is held to the same checks.
   std::string guid = Text(json_array_get(elements.get(), 1), "guid");
   // The element already holds a harmless text, and the update tries to turn it into a reference
   // to the unreadable node.
   EXPECT_EQ(Call(F_UpdateDashboardElement,
                  ("{" + Board(*dashboard) + R"(, "guid": ")" + guid + R"(", "config": {"objectId": ")" + h + "\"}}").c_str(), builder),
             deniedHidden);
   // The elements are read again after the refusal to show that the old configuration is still in
   // place.
   EXPECT_EQ(Text(json_object_get(json_array_get(Elements(*dashboard).get(), 1), "config"), "objectId"), "hidden");
}

TEST_F(DashboardTest, TheModelBuildsADashboardThroughTheSkill)
{
   // The script is fixed before the dashboard exists, so the later calls refer to it by name and
   // not by identifier. Loading the skill has to come first, as the functions are part of it.
   Conversation talk = Converse(builder,
                                {{"load-skill", R"({"name": "dashboard-building"})"},
                                 {"create-dashboard", R"({"name": "Chat board", "columns": 2})"},
                                 {"add-dashboard-element", R"({"dashboard": "Chat board", "type": "label", "config": {"title": "Hello"}})"},
                                 {"get-dashboard", R"({"dashboard": "Chat board"})"}},
                                "Built");
   EXPECT_EQ(talk.answer, "Built");
   // Four calls give four results, with the skill at index 0 and creation at index 1. The size is
   // asserted because the checks below read by index.
   ASSERT_EQ(talk.toolResults.size(), 4u);
   EXPECT_EQ(Text(Parse(talk.toolResults[1]).get(), "name"), "Chat board") << talk.toolResults[1];
   EXPECT_EQ(Text(Parse(talk.toolResults[2]).get(), "result"), "element added") << talk.toolResults[2];
   JsonDocument read = Parse(talk.toolResults[3]);
   EXPECT_EQ(Text(json_array_get(json_object_get(read.get(), "elements"), 0), "typeName"), "label") << talk.toolResults[3];
}
