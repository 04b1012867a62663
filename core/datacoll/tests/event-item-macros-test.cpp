// The text macros that read a data collection item: its description and
// comments from the descriptor given or from the item an event or an alarm
// names on its source object, event parameters formatted with the item's
// unit, and the item that script macros see.
#include "dc-test-fixture.h"

#include "log-capture.h"

#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-macros.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovsl-library.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Each test expands a macro text with ExpandText and compares the resulting string. SetUp puts an
// item with a unit and a comment on the node, and eventNaming builds an event whose source is that
// node, so the event's item ID can be looked up there. An ID that no item has shows the fallback:
// the item macros expand to nothing and a parameter keeps its plain value.
constexpr uint32_t DISK_ITEM_ID = 700;
constexpr uint32_t MISSING_ITEM_ID = 799;

class EventItemMacroTest : public DataCollectionTest
{
 protected:
   void SetUp() override
   {
      DataCollectionTest::SetUp();
      item = new DCItem(DISK_ITEM_ID, L"Disk.Used", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                        DCI_RETENTION_DEFAULT, nullptr, node, L"Disk used");
      item->setUnitName(L"B");
      json_t *comments = json_pack("{s:s}", "comments", "on /var");
      ASSERT_EQ(item->updateFromJSON(comments, false), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(comments);
      ASSERT_TRUE(node->addDCObject(item, false, false));
   }

   // An event of the node that names the item with that ID.
   std::unique_ptr<Event> eventNaming(uint32_t itemId)
   {
      json_t *definition = json_pack("{s:s,s:i}", "name", "APP_DISK", "severity", 2);
      EventTemplate eventTemplate(100079, definition);
      json_decref(definition);
      auto event = std::make_unique<Event>();
      // 9101 is the ID of this event, and the log text checked below shows it in brackets after
      // the event's name.
      event->initFromTemplate(eventTemplate, 9101);
      event->setSource(node->getId());
      event->setDciId(itemId);
      event->addParameter(L"used", L"2048");
      return event;
   }

   std::wstring expand(const wchar_t *text, const Event *event, const Alarm *alarm = nullptr,
                       const std::shared_ptr<DCObjectInfo> &dci = nullptr)
   {
      return ExpandText(text, node, alarm, event, dci, nullptr, nullptr, nullptr, nullptr, nullptr).cstr();
   }

   DCItem *item = nullptr;
};
} // namespace

TEST_F(EventItemMacroTest, TheItemComesFromTheDescriptorTheEventOrTheAlarm)
{
   EXPECT_EQ(expand(L"%d|%D", nullptr, nullptr, item->createDescriptor()), L"Disk used|on /var");
   std::unique_ptr<Event> event = eventNaming(DISK_ITEM_ID);
   EXPECT_EQ(expand(L"%d|%D", event.get()), L"Disk used|on /var");
   // The alarm is built from the event but expanded with no event given, so the item must be found
   // through the alarm alone.
   Alarm alarm(event.get(), 0, L"", uuid::generate(), L"rule", L"alarm text", L"alarm-key", L"", 4, 0, 0, 0, std::vector<uint32_t>());
   EXPECT_EQ(expand(L"%d|%D", nullptr, &alarm), L"Disk used|on /var");
   EXPECT_EQ(expand(L"[%d%D]", eventNaming(MISSING_ITEM_ID).get()), L"[]");
}

TEST_F(EventItemMacroTest, ParameterOptionsFormatWithTheEventsItem)
{
   std::unique_ptr<Event> event = eventNaming(DISK_ITEM_ID);
   // The option u adds the item's unit, and m scales first: 2048 / 1024 gives 2 KiB. A space after
   // the comma is accepted.
   EXPECT_EQ(expand(L"%<used>|%<{u}used>|%<{m, u}used>", event.get()), L"2048|2048 B|2 KiB");

   // The capture has to exist before the expansion, or the message would be logged before anything
   // catches it.
   LogCapture log(5);
   EXPECT_EQ(expand(L"%<{m, u}used>", eventNaming(MISSING_ITEM_ID).get()), L"2048");
   EXPECT_TRUE(log.contains(L"DCI ID is set to 799 for event APP_DISK [9101] but no such DCI exists")) << log.dump();
}

TEST_F(EventItemMacroTest, ScriptMacrosSeeTheEventsItem)
{
   OVSL_ServerEnv env;
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(1100, uuid::generate(), L"ItemName", MemCopyStringW(L"return $dci->name;"), &env));
   EXPECT_EQ(expand(L"<%[ItemName]>", eventNaming(DISK_ITEM_ID).get()), L"<Disk.Used>");
   // The script was handed a pointer to the local env, so it leaves the shared library before env
   // goes out of scope.
   GetServerScriptLibrary()->deleteScript(1100);
}
