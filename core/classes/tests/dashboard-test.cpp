// Dashboards and their elements without a database: the element operations
// with the delegate lists they keep, the references a user may store (one
// table over the four ways in: the module operations, a client message and
// a JSON request), the client message and JSON forms with the refused JSON
// requests as one table, the script support of elements, and a template's
// name template in both forms.
#include "lookup-tree.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-generic-client-session.h>
#include <ovcore-sessions.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <functional>
#include <string>

namespace
{
// The user whose rights are checked. It has only the rights that node() gives it. Calls made with
// user 0 or without a session are not held to such rights, so other tests can refer to objects
// that do not exist, such as 5.
constexpr uint32_t EDITOR = 17;

// modifyFromMessage and modifyFromJSON take different session types, so there are two classes for
// the one user.
class EditorMessageSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return EDITOR; }
};

class EditorJsonSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return EDITOR; }
};

// Accepts any JSON value at the top level, not only objects and arrays. The caller receives a new
// reference. A text that does not parse fails the test with the parser's message and yields null.
json_t *Json(const std::string &text)
{
   json_error_t error;
   json_t *document = json_loads(text.c_str(), JSON_DECODE_ANY, &error);
   EXPECT_NE(document, nullptr) << text << ": " << error.text;
   return document;
}

// A missing document and a JSON null both come out as "null", so an element without data reads,
// for example, "2:null;" in ElementsText.
std::string Text(json_t *document)
{
   char *text = json_dumps(document, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   return result;
}

// Parsing and writing again removes spaces and sorts the keys, so {"objectId":5,"dciId":7} becomes
// {"dciId":7,"objectId":5}, the form in which ElementsText shows it.
std::string Canonical(const std::string &text)
{
   json_t *document = Json(text);
   std::string result = Text(document);
   json_decref(document);
   return result;
}

// The elements as text, each "type:config" in order.
std::string ElementsText(const DashboardBase &dashboard)
{
   // GUIDs and layouts are left out, so two dashboards can give equal text here and still differ
   // in them. ElementGuid compares the GUIDs.
   json_t *elements = dashboard.getElementsAsJson();
   std::string text;
   size_t index;
   json_t *element;
   json_array_foreach(elements, index, element)
   {
      text += std::to_string(json_integer_value(json_object_get(element, "type"))) + ":" + Text(json_object_get(element, "config")) + ";";
   }
   json_decref(elements);
   return text;
}

// Takes a position, so after a move or a removal the same index may give another element's GUID.
// The GUID is parsed before the array that holds its text is released.
uuid ElementGuid(const DashboardBase &dashboard, int index)
{
   json_t *elements = dashboard.getElementsAsJson();
   uuid guid = uuid::parseA(json_string_value(json_object_get(json_array_get(elements, index), "guid")));
   json_decref(elements);
   return guid;
}

class DashboardTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override { ResetObjectStore(); }

   // The rights are those of the editor on this one node. With 0 the editor has none.
   std::shared_ptr<Node> node(const wchar_t *name, uint64_t editorRights)
   {
      auto n = Insert(std::make_shared<Node>(name, Address(L"10.7.0.1"), 0));
      n->setUserAccess(EDITOR, editorRights);
      return n;
   }

   // The ID is counted up before use, so the first item of a test is 9101 and the second 9102. The
   // item is handed over to the node and is not deleted here.
   uint32_t addItem(const std::shared_ptr<Node> &owner)
   {
      auto item = new DCItem(++m_lastItemId, L"Load", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, owner, L"load");
      EXPECT_TRUE(owner->addDCObject(item, false, false));
      return m_lastItemId;
   }

   uint32_t m_lastItemId = 9100;
};
} // namespace

TEST_F(DashboardTest, ANewDashboardIsEmptyWithOneColumnAndNormal)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   EXPECT_EQ(dashboard->getColumnCount(), 1);
   EXPECT_EQ(dashboard->getElementCount(), 0);
   EXPECT_EQ(dashboard->getStatus(), STATUS_NORMAL);
   EXPECT_EQ(dashboard->getDisplayPriority(), 0);
   EXPECT_EQ(dashboard->getForcedContextObjectId(), 0u);
   // The cast matters for the comparison: the delegate part of a dashboard may lie at another
   // address than the dashboard itself.
   EXPECT_EQ(dashboard->getAsDelegate(), static_cast<DelegateObject *>(dashboard.get()));
   EXPECT_EQ(node(L"plain", 0)->getAsDelegate(), nullptr) << "other objects delegate nothing";
}

TEST_F(DashboardTest, ReferencesAreTheIntegerMembersOfTheirNamesAtAnyDepth)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   uuid guid;
   // The search goes through objects and arrays alike: 5 is at the top, 7 is inside "chart", and 9
   // is inside an entry of the array "lines". The 3 next to it has no member name, and the "11"
   // has the right name but is a string.
   ASSERT_EQ(dashboard->addElement(1, Json(R"({"objectId":5,"chart":{"dciId":7,"lines":[{"nodeId":9},3]},"baseObjectId":"11"})"), nullptr,
                                   0, &guid),
             RCC_SUCCESS);
   for (uint32_t id : {5u, 9u})
      EXPECT_TRUE(dashboard->isObjectShown(id)) << id;
   EXPECT_TRUE(dashboard->isItemShown(7));
   for (uint32_t id : {3u, 7u, 11u})
      EXPECT_FALSE(dashboard->isObjectShown(id)) << id << ": a bare integer, an item or a string is no object reference";
}

TEST_F(DashboardTest, ElementsAreAddedUpdatedMovedAndRemovedOneByOneWithTheirListsRebuilt)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   uuid first, second, third;
   ASSERT_EQ(dashboard->addElement(1, Json(R"({"objectId":5})"), Json(R"({"span":2})"), 0, &first), RCC_SUCCESS);
   ASSERT_EQ(dashboard->addElement(2, Json(R"({"objectId":5,"dciId":7})"), nullptr, 0, &second), RCC_SUCCESS);
   ASSERT_EQ(dashboard->addElement(3, Json(R"({"rootObjectId":6})"), nullptr, 0, &third), RCC_SUCCESS);
   EXPECT_NE(first, second);
   // The keys are sorted, so "dciId" stands before "objectId" although it was given after it.
   EXPECT_EQ(ElementsText(*dashboard), R"(1:{"objectId":5};2:{"dciId":7,"objectId":5};3:{"rootObjectId":6};)");
   EXPECT_NE(dashboard->getModified() & CHANGE_CLASS_DATA, 0u);

   // Object 5 stays while one element still names it.
   ASSERT_TRUE(dashboard->removeElement(first));
   EXPECT_TRUE(dashboard->isObjectShown(5));
   // The new data replaces the old as a whole, so 5 and 7 are gone and 8 takes their place. Object
   // 6 belongs to the other element and must survive the rebuilding of the lists.
   ASSERT_EQ(dashboard->updateElement(second, Json(R"({"contextObjectId":8})"), nullptr, 0), RCC_SUCCESS);
   EXPECT_FALSE(dashboard->isObjectShown(5));
   EXPECT_FALSE(dashboard->isItemShown(7));
   EXPECT_TRUE(dashboard->isObjectShown(8));
   EXPECT_TRUE(dashboard->isObjectShown(6));

   // A null layout keeps the old one; null data clears the data.
   uuid laidOut;
   // One of the three elements was removed above, so this one is added at index 2, which the
   // checks below use.
   ASSERT_EQ(dashboard->addElement(4, Json(R"({"objectId":5})"), Json(R"({"row":1})"), 0, &laidOut), RCC_SUCCESS);
   ASSERT_EQ(dashboard->updateElement(laidOut, nullptr, nullptr, 0), RCC_SUCCESS);
   json_t *elements = dashboard->getElementsAsJson();
   json_t *updated = json_array_get(elements, 2);
   EXPECT_EQ(Text(json_object_get(updated, "layout")), R"({"row":1})");
   // jansson has a single null value, so comparing pointers works. A missing member would give a
   // null pointer instead and fail here.
   EXPECT_EQ(json_object_get(updated, "config"), json_null());
   EXPECT_EQ(json_integer_value(json_object_get(updated, "index")), 2);
   json_decref(elements);
   EXPECT_FALSE(dashboard->isObjectShown(5));

   // Positions are clamped; a move to the same place still counts.
   ASSERT_TRUE(dashboard->moveElement(laidOut, -4));
   // Of three elements the last index is 2, so -4 becomes 0 and 1000 becomes 2.
   EXPECT_EQ(ElementGuid(*dashboard, 0), laidOut);
   ASSERT_TRUE(dashboard->moveElement(laidOut, 1000));
   EXPECT_EQ(ElementGuid(*dashboard, 2), laidOut);
   // Clears the marks of the earlier changes, so the flag checked below can come only from the
   // move that changes nothing.
   dashboard->endSave(dashboard->beginSave());
   ASSERT_TRUE(dashboard->moveElement(laidOut, 2));
   EXPECT_EQ(ElementGuid(*dashboard, 2), laidOut);
   EXPECT_NE(dashboard->getModified() & CHANGE_CLASS_DATA, 0u);

   // No element has this GUID. An update reports an invalid argument, a removal and a move return
   // false, and the count stays at 3.
   uuid absent = uuid::generate();
   EXPECT_EQ(dashboard->updateElement(absent, Json(R"({"objectId":1})"), Json("{}"), 0), RCC_INVALID_ARGUMENT);
   EXPECT_FALSE(dashboard->removeElement(absent));
   EXPECT_FALSE(dashboard->moveElement(absent, 0));
   EXPECT_EQ(dashboard->getElementCount(), 3);
   dashboard->setColumnCount(4);
   EXPECT_EQ(dashboard->getColumnCount(), 4);
}

// What a dashboard lists, its readers may read through it: so whoever
// stores an element must be able to read every object it names and the
// owner of every item.
TEST_F(DashboardTest, AReferenceTheEditorMayNotReadIsRefusedOnEveryWayInAndChangesNothing)
{
   auto readable = node(L"readable", ACCESS_READ);
   // The editor has a right on this node, but not the right to read it, and that must not be
   // enough.
   auto hidden = node(L"hidden", ACCESS_READ_ALARMS);
   uint32_t readableItem = addItem(readable);
   uint32_t hiddenItem = addItem(hidden);
   auto number = [](uint32_t id) { return std::to_string(id); };
   struct Case
   {
      std::string data;
      uint32_t rcc;
   };
   // IDs that exist nowhere, 999999 and 424242, are refused just like hidden ones, so the answer
   // does not tell whether an object exists. An item is judged by its real owner: the hidden item
   // is refused even beside a readable objectId. In the last case 0 names no object and a string
   // is no reference, so it is accepted.
   const Case cases[] = {
       {R"({"objectId":)" + number(readable->getId()) + "}", RCC_SUCCESS},
       {R"({"nodeId":)" + number(hidden->getId()) + "}", RCC_ACCESS_DENIED},
       {R"({"series":[{"rootObjectId":)" + number(hidden->getId()) + "}]}", RCC_ACCESS_DENIED},
       {R"({"contextObjectId":999999})", RCC_ACCESS_DENIED},
       {R"({"objectId":)" + number(readable->getId()) + R"(,"dciId":)" + number(readableItem) + "}", RCC_SUCCESS},
       {R"({"objectId":)" + number(readable->getId()) + R"(,"dciId":)" + number(hiddenItem) + "}", RCC_ACCESS_DENIED},
       {R"({"dciId":424242})", RCC_ACCESS_DENIED},
       {R"({"objectId":0,"baseObjectId":")" + number(hidden->getId()) + R"("})", RCC_SUCCESS},
   };
   EditorMessageSession messageSession;
   EditorJsonSession jsonSession;
   // Gives the four ways in one signature, so that every case runs through each of them with the
   // same checks. Each one acts as the editor, either by the user ID or by its session.
   const std::pair<const char *, std::function<uint32_t(Dashboard &, const std::string &)>> ways[] = {
       {"addElement",
        [](Dashboard &d, const std::string &data)
        {
           uuid guid;
           return d.addElement(1, Json(data), nullptr, EDITOR, &guid);
        }},
       {"updateElement",
        [](Dashboard &d, const std::string &data) { return d.updateElement(ElementGuid(d, 0), Json(data), nullptr, EDITOR); }},
       {"message",
        [&](Dashboard &d, const std::string &data)
        {
           OVCPMessage msg;
           // The fields of the first element start at VID_LIST_BASE with the type, and the next
           // one holds the data. The column count of 3 travels along to show that a refused
           // message leaves that unapplied too.
           msg.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(1));
           msg.setField(VID_LIST_BASE, static_cast<int16_t>(1));
           msg.setFieldFromUtf8String(VID_LIST_BASE + 1, data.c_str());
           msg.setField(VID_NUM_COLUMNS, static_cast<int16_t>(3));
           return d.modifyFromMessage(msg, &messageSession);
        }},
       {"JSON",
        [&](Dashboard &d, const std::string &data)
        {
           // The data is set into the request as text, so it arrives nested in the list of
           // elements as a client would send it.
           json_t *request = Json(R"({"numColumns":3,"elements":[{"type":1,"data":)" + data + "}]}");
           uint32_t rcc = d.modifyFromJSON(request, &jsonSession);
           json_decref(request);
           return rcc;
        }},
   };
   for (const auto &[way, store] : ways)
   {
      for (const Case &c : cases)
      {
         SCOPED_TRACE(std::string(way) + " " + c.data);
         // A fresh dashboard for every pair of way and case, with one harmless element stored by
         // user 0. A refused change must leave exactly this element.
         auto dashboard = Insert(std::make_shared<Dashboard>(L"shared"));
         uuid original;
         ASSERT_EQ(dashboard->addElement(9, Json(R"({"label":"before"})"), nullptr, 0, &original), RCC_SUCCESS);
         EXPECT_EQ(store(*dashboard, c.data), c.rcc);
         if (c.rcc != RCC_SUCCESS)
         {
            EXPECT_EQ(ElementsText(*dashboard), R"(9:{"label":"before"};)");
            // The message and the JSON request both asked for 3 columns, so 1 shows that the
            // references are checked before anything is applied.
            EXPECT_EQ(dashboard->getColumnCount(), 1);
            EXPECT_FALSE(dashboard->isObjectShown(hidden->getId()));
            EXPECT_FALSE(dashboard->isItemShown(hiddenItem));
         }
         else
         {
            // Searches rather than compares, because addElement leaves the first element in place
            // and updateElement keeps its type 9, so the full text differs between the ways.
            EXPECT_NE(ElementsText(*dashboard).find(Canonical(c.data)), std::string::npos) << ElementsText(*dashboard);
         }
      }
   }
}

TEST_F(DashboardTest, AClientMessageCarriesTheElementsAndReplacesThemOnlyWhenItHoldsACount)
{
   auto shown = Insert(std::make_shared<Dashboard>(L"overview"));
   uuid guid;
   ASSERT_EQ(shown->addElement(6, Json(R"({"script":"return 1;","objectId":12})"), Json(R"({"col":0})"), 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(shown->addElement(2, nullptr, nullptr, 0, &guid), RCC_SUCCESS);
   // Holds no VID_NUM_ELEMENTS, so the other settings change and the two elements stay.
   OVCPMessage change;
   change.setField(VID_DISPLAY_PRIORITY, static_cast<int32_t>(5));
   change.setField(VID_FORCED_CONTEXT_OBJECT_ID, static_cast<uint32_t>(12));
   change.setField(VID_NUM_COLUMNS, static_cast<int16_t>(3));
   ASSERT_EQ(shown->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   EXPECT_EQ(shown->getElementCount(), 2) << "no count, no change of the elements";

   // The message goes through its serialized form, so the copy is made from what a client would
   // really receive. The size in the raw message is in network byte order, hence ntohl.
   OVCPMessage filled(5);
   shown->fillMessage(&filled, 0, true);
   OVCP_MESSAGE *raw = filled.serialize();
   std::unique_ptr<OVCPMessage> received(OVCPMessage::deserialize(raw, ntohl(raw->size), 5));
   MemFree(raw);
   ASSERT_NE(received, nullptr);
   EXPECT_EQ(received->getFieldAsInt16(VID_NUM_COLUMNS), 3);
   EXPECT_EQ(received->getFieldAsInt32(VID_NUM_ELEMENTS), 2);
   EXPECT_EQ(received->getFieldAsInt32(VID_DISPLAY_PRIORITY), 5);
   EXPECT_EQ(received->getFieldAsUInt32(VID_FORCED_CONTEXT_OBJECT_ID), 12u);
   EXPECT_TRUE(received->isFieldExist(VID_AUTOBIND_FLAGS));

   auto copy = Insert(std::make_shared<Dashboard>(L"copy"));
   ASSERT_EQ(copy->modifyFromMessage(*received, nullptr), RCC_SUCCESS);
   EXPECT_EQ(ElementsText(*copy), ElementsText(*shown));
   EXPECT_EQ(ElementGuid(*copy, 0), ElementGuid(*shown, 0)) << "the message's GUIDs are kept";
   EXPECT_EQ(copy->getColumnCount(), 3);
   EXPECT_EQ(copy->getDisplayPriority(), 5);
   EXPECT_TRUE(copy->isObjectShown(12));

   // A count of 0 is not the same as no count: it removes all elements, and the lists of shown
   // objects are emptied with them.
   OVCPMessage empty;
   empty.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(0));
   ASSERT_EQ(copy->modifyFromMessage(empty, nullptr), RCC_SUCCESS);
   EXPECT_EQ(copy->getElementCount(), 0);
   EXPECT_FALSE(copy->isObjectShown(12));
}

TEST_F(DashboardTest, JsonShowsTheDashboardAndARefusedRequestChangesNothing)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   // The layout is an array and is kept as it is. A null context object means none and reads back
   // as 0. The second element gives only its type, so it gets null data and a new GUID.
   json_t *request = Json(R"({"numColumns":2,"scrollable":true,"displayPriority":4,"forcedContextObjectId":null,
                             "elements":[{"type":31,"guid":"5d2c1a96-8a8e-4c3f-9a55-0f1e2d3c4b5a","data":{"objectId":0},"layout":[1]},
                                         {"type":1}]})");
   ASSERT_EQ(dashboard->modifyFromJSON(request, nullptr), RCC_SUCCESS);
   json_decref(request);
   json_t *json = dashboard->toJson(0);
   EXPECT_EQ(json_integer_value(json_object_get(json, "numColumns")), 2);
   EXPECT_TRUE(json_is_true(json_object_get(json, "scrollable")));
   EXPECT_EQ(json_integer_value(json_object_get(json, "flags")) & DF_SCROLLABLE, DF_SCROLLABLE);
   EXPECT_EQ(json_integer_value(json_object_get(json, "displayPriority")), 4);
   EXPECT_EQ(json_integer_value(json_object_get(json, "forcedContextObjectId")), 0);
   EXPECT_TRUE(json_is_array(json_object_get(json, "autoBindFilters")));
   json_t *elements = json_object_get(json, "elements");
   ASSERT_EQ(json_array_size(elements), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(elements, 0), "guid")), "5d2c1a96-8a8e-4c3f-9a55-0f1e2d3c4b5a");
   EXPECT_EQ(Text(json_object_get(json_array_get(elements, 0), "layout")), "[1]");
   // toJson calls the document of an element "data", as a request does, where getElementsAsJson
   // calls it "config". This is what lets its output be used as a request below.
   EXPECT_EQ(json_object_get(json_array_get(elements, 1), "data"), json_null());
   EXPECT_FALSE(uuid::parseA(json_string_value(json_object_get(json_array_get(elements, 1), "guid"))).isNull()) << "a new GUID";

   // The same document makes the same dashboard.
   auto copy = Insert(std::make_shared<Dashboard>(L"copy"));
   // The output of toJson holds more members than a request needs, such as the flags, and is
   // accepted all the same.
   ASSERT_EQ(copy->modifyFromJSON(json, nullptr), RCC_SUCCESS);
   EXPECT_EQ(ElementsText(*copy), ElementsText(*dashboard));
   // This GUID was generated for the first dashboard. The copy takes it over, because the document
   // now names it.
   EXPECT_EQ(ElementGuid(*copy, 1), ElementGuid(*dashboard, 1));
   json_decref(json);

   // Each request has one fault, mostly behind a valid "numColumns":3. If it were applied piece by
   // piece, the column count would read 3 instead of 2 afterwards.
   const char *const refused[] = {
       R"({"numColumns":3,"elements":5})",
       R"({"numColumns":"3"})",
       R"({"numColumns":3,"scrollable":1})",
       R"({"numColumns":3,"elements":[{"type":1},7]})",
       R"({"numColumns":3,"elements":[{"data":{}}]})",
       R"({"numColumns":3,"elements":[{"type":"1"}]})",
       R"({"numColumns":3,"displayPriority":1.5})",
       R"({"numColumns":3,"forcedContextObjectId":"12"})",
       R"({"numColumns":3,"name":7})",
   };
   for (const char *text : refused)
   {
      json_t *invalid = Json(text);
      EXPECT_EQ(dashboard->modifyFromJSON(invalid, nullptr), RCC_INVALID_ARGUMENT) << text;
      json_decref(invalid);
      EXPECT_EQ(dashboard->getColumnCount(), 2) << text << ": nothing of a refused request is applied";
      EXPECT_EQ(dashboard->getElementCount(), 2) << text;
      EXPECT_EQ(dashboard->getDisplayPriority(), 4) << text;
   }
}

TEST_F(DashboardTest, OnlyScriptBearingElementsGiveTheirScriptAndContextObject)
{
   auto dashboard = Insert(std::make_shared<Dashboard>(L"scripts"));
   uuid guid;
   // The object ID may be text here, also in hexadecimal: "0x1F" is 31. This is unlike the lists
   // of shown objects, which take only integers.
   ASSERT_EQ(dashboard->addElement(30, Json(R"({"script":"return $object;","objectId":"0x1F"})"), nullptr, 0, &guid), RCC_SUCCESS);
   // Has both a script and the object 31, but its type is not one that bears scripts, so neither
   // is given out.
   ASSERT_EQ(dashboard->addElement(1, Json(R"({"script":"return 2;","objectId":31})"), nullptr, 0, &guid), RCC_SUCCESS);
   ASSERT_EQ(dashboard->addElement(33, Json(R"(["script"])"), nullptr, 0, &guid), RCC_SUCCESS);
   EXPECT_EQ(dashboard->getElementScript(0), String(L"return $object;"));
   EXPECT_TRUE(dashboard->isElementContextObject(0, 31));
   EXPECT_FALSE(dashboard->isElementContextObject(0, 32));
   // Index 1 has the wrong type, 2 holds an array instead of an object, 3 is just past the last
   // element and -1 lies before the first. All of them give an empty script and no context object,
   // not an error.
   for (int index : {1, 2, 3, -1})
   {
      EXPECT_EQ(dashboard->getElementScript(index), String(L"")) << index;
      EXPECT_FALSE(dashboard->isElementContextObject(index, 31)) << index;
   }
}

TEST_F(DashboardTest, ATemplateShowsItsNameTemplateWhichOnlyAClientMessageChanges)
{
   auto tmpl = Insert(std::make_shared<DashboardTemplate>(L"per server"));
   OVCPMessage change;
   change.setField(VID_NAME_TEMPLATE, L"%n overview");
   change.setField(VID_NUM_COLUMNS, static_cast<int16_t>(2));
   ASSERT_EQ(tmpl->modifyFromMessage(change, nullptr), RCC_SUCCESS);
   OVCPMessage filled(5);
   tmpl->fillMessage(&filled, 0, true);
   wchar_t text[64];
   EXPECT_STREQ(filled.getFieldAsString(VID_NAME_TEMPLATE, text, 64), L"%n overview");
   EXPECT_EQ(filled.getFieldAsInt16(VID_NUM_COLUMNS), 2);
   EXPECT_FALSE(filled.isFieldExist(VID_DISPLAY_PRIORITY)) << "a template has no display priority";

   // The name template in a JSON request is passed over, not refused: the call succeeds and the
   // column count beside it is applied.
   json_t *request = Json(R"({"nameTemplate":"other","numColumns":5})");
   ASSERT_EQ(tmpl->modifyFromJSON(request, nullptr), RCC_SUCCESS);
   json_decref(request);
   json_t *json = tmpl->toJson(0);
   EXPECT_STREQ(json_string_value(json_object_get(json, "nameTemplate")), "%n overview");
   EXPECT_EQ(json_integer_value(json_object_get(json, "numColumns")), 5);
   json_decref(json);
   EXPECT_EQ(tmpl->getStatus(), STATUS_NORMAL);

   auto group = Insert(std::make_shared<DashboardGroup>(L"folder"));
   // The group has no children, so there is nothing to take a status from, and the result must be
   // normal rather than unknown.
   group->calculateCompoundStatus(false);
   EXPECT_EQ(group->getStatus(), STATUS_NORMAL);
   EXPECT_FALSE(group->showThresholdSummary());
}
