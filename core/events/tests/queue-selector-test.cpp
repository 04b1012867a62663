// The queue selector's own expansion of plain text and the event-only
// macros gives the bytes of the event's macro expansion converted to UTF-8,
// cut alike, with and without the source object; other selectors take the
// event's expansion.
#include "../queue-selector.h"

#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-indexes.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Both helpers expand into buffers of this size, so a long selector must be cut at the same byte
// by both.
constexpr size_t KEY_BYTES = 128;
constexpr uint32_t SELECTOR_SOURCE = 0xA0B1C2;
constexpr uint32_t SELECTOR_CODE = 100321;

// The reference result: the event expands the macros to wide text, which is then converted to
// UTF-8 and cut to the buffer.
std::string ExpandedByEvent(const Event &event, const wchar_t *selector)
{
   String text = event.expandText(selector, nullptr);
   char key[KEY_BYTES];
   size_t length = wchar_to_utf8(text.cstr(), static_cast<ssize_t>(text.length()), key, KEY_BYTES);
   return std::string(key, length);
}

std::string ExpandedBySelector(const Event &event, const wchar_t *selector)
{
   char key[KEY_BYTES];
   size_t length = QueueSelector(selector).expand(event, key, KEY_BYTES);
   // Built from the returned length, so a wrong length shows up as a difference too.
   return std::string(key, length);
}

void InitEvent(Event *event, uint32_t code, uint32_t source)
{
   json_t *definition = json_pack("{s:s,s:i,s:s}", "name", "APP_SELECTOR", "severity", 0, "message", "");
   EventTemplate t(code, definition);
   // The template is built by now, so the definition can be released before the event is filled
   // from it.
   json_decref(definition);
   event->initFromTemplate(t, 1);
   event->setSource(source);
}

std::wstring Repeated(const wchar_t *piece, int count)
{
   std::wstring text;
   for (int i = 0; i < count; i++)
      text += piece;
   return text;
}

// The parameter tells whether the source object is in the object index; each test runs once with
// it and once without.
class QueueSelectorTest : public testing::TestWithParam<bool>
{
 protected:
   void SetUp() override
   {
      if (GetParam())
         g_idxObjectById.put(SELECTOR_SOURCE, std::make_shared<TestObject>(SELECTOR_SOURCE, L"selector source"));
      InitEvent(&m_event, SELECTOR_CODE, SELECTOR_SOURCE);
   }
   // Empties the global index, or the object of one run would still be found in a run that expects
   // it to be unknown.
   void TearDown() override { g_idxObjectById.clear(); }

   Event m_event;
};

TEST_P(QueueSelectorTest, GivesTheBytesOfTheEventsExpansion)
{
   // 125 letters and the three bytes of the euro sign make exactly 128, so the buffer's limit
   // falls right at a multi-byte character and before the macro.
   std::wstring longLiteral = Repeated(L"a", 125) + L"\u20AC%i";
   // Each %i gives 10 characters, so 40 of them make 400 bytes and the cut falls inside the 13th,
   // after its first 8 characters.
   std::wstring manyIds = Repeated(L"%i", 40);
   // "100321-" is 7 characters, 210 in all; 18 of them fill 126 bytes and the cut leaves two more
   // digits.
   std::wstring manyCodes = Repeated(L"%c-", 30);
   const wchar_t *selectors[] = {L"%i",
                                 L"%I",
                                 L"%c",
                                 L"node %i code %c/%I",
                                 L"100%%",
                                 L"",
                                 L"\u00FCber %i",
                                 L"%z",
                                 L"%n:%i",
                                 L"%~i",
                                 L"%i%",
                                 L"%1",
                                 longLiteral.c_str(),
                                 manyIds.c_str(),
                                 manyCodes.c_str()};
   for (const wchar_t *selector : selectors)
      EXPECT_EQ(ExpandedBySelector(m_event, selector), ExpandedByEvent(m_event, selector)) << selector;
}

TEST_P(QueueSelectorTest, ReadsTheSourceAndCodeOfEachEvent)
{
   EXPECT_EQ(ExpandedBySelector(m_event, L"%i %I %c"), "0x00A0B1C2 10531266 100321");
   Event other;
   // A second event with other numbers shows that the values come from the event passed in. Its
   // source 7 is in the index in neither run.
   InitEvent(&other, 8, 7);
   EXPECT_EQ(ExpandedBySelector(other, L"%i %I %c"), "0x00000007 7 8");
}

INSTANTIATE_TEST_SUITE_P(SourceObject, QueueSelectorTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Known" : "Unknown"; });
} // namespace
