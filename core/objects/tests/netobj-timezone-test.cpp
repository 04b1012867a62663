// An object's time zone: the name stored with the given or resolved rule, refusals logged keeping
// the earlier zone, a child reading its parent's until it has its own, and bad stored values.
#include "log-capture.h"
#include "netobj-test-object.h"

#include <gtest/gtest.h>
#include <ovrcc.h>

#include <string>

namespace
{
// Exercises the time zone of a NetObj, which is kept in the custom attribute $$timeZone as the
// name, a bar and the rule. setTimeZone checks and writes that text, and the getters take it apart
// again, on the object itself or on a child linked below it. storedValue shows the raw text and
// rule the parsed one, so a test can tell a wrong write from a wrong read. The fixture is built
// anew for each test, which therefore starts with an object that has no zone.
const wchar_t PARIS_RULE[] = L"CET-1CEST,M3.5.0,M10.5.0/3";

class NetObjTimeZone : public ::testing::Test
{
 protected:
   std::shared_ptr<TestObject> object = std::make_shared<TestObject>(1, L"router");

   std::wstring storedValue() const
   {
      SharedString value = object->getCustomAttribute(L"$$timeZone");
      return value.isNull() ? L"<none>" : value.cstr();
   }

   std::string rule() const
   {
      TimeZoneRule parsed;
      // The text is copied into the returned std::string before parsed goes out of scope.
      return object->getTimeZoneRule(&parsed) ? parsed.getText() : "<none>";
   }
};

// A null or empty rule is looked up from the name, while a given rule is stored as it is, even
// against the name's own: Europe/Paris with UTC0 stays UTC0. With a rule, the name need not be a
// known zone, as Head_Office shows.
TEST_F(NetObjTimeZone, StoresTheNameWithTheGivenOrResolvedRule)
{
   // 126 letters and a digit make 127 characters, the longest rule accepted; the refusal test uses
   // 128.
   const std::wstring longestRule = std::wstring(126, L'A') + L"0";
   struct Case
   {
      const wchar_t *name;
      const wchar_t *rule;
      std::wstring stored;
   } cases[] = {
       {L"Europe/Paris", nullptr, std::wstring(L"Europe/Paris|") + PARIS_RULE},
       {L"Europe/Paris", L"", std::wstring(L"Europe/Paris|") + PARIS_RULE},
       {L"Head_Office", L"<+03>-3", L"Head_Office|<+03>-3"},
       {L"Europe/Paris", L"UTC0", L"Europe/Paris|UTC0"},
       {L"Longest", longestRule.c_str(), L"Longest|" + longestRule},
   };
   for (const auto &c : cases)
   {
      ASSERT_EQ(object->setTimeZone(c.name, c.rule), RCC_SUCCESS) << c.name;
      EXPECT_EQ(storedValue(), c.stored);
      EXPECT_STREQ(object->getTimeZone().cstr(), c.name);
      // Takes what follows the first bar: in "Europe/Paris|UTC0" the bar is at index 12, so the
      // copy starts at 13 and gives "UTC0".
      EXPECT_EQ(rule(), std::string(c.stored.begin() + c.stored.find(L'|') + 1, c.stored.end()));
      EXPECT_EQ(object->getTimeZoneSourceObjectId(), 0u);
      CustomAttribute attribute = object->getInheritableCustomAttribute(L"$$timeZone");
      EXPECT_TRUE(attribute.isInheritable());
   }
}

// The name is judged even when a good rule comes with it, so "/etc/localtime" with UTC0 fails on
// the name. "Office" passes as a name and fails on its rule.
TEST_F(NetObjTimeZone, ARefusalIsLoggedAndKeepsTheEarlierZone)
{
   const std::wstring tooLongRule = std::wstring(127, L'A') + L"0";
   const std::wstring tooLongName(256, L'A');
   struct Case
   {
      const wchar_t *name;
      const wchar_t *rule;
      uint32_t code;
      const wchar_t *logLine;
   } cases[] = {
       {nullptr, nullptr, RCC_INVALID_ARGUMENT, nullptr},
       {L"", L"UTC0", RCC_INVALID_ARGUMENT, nullptr},
       {L"../../../etc/passwd", nullptr, RCC_INVALID_TIME_ZONE, L"invalid time zone name \"../../../etc/passwd\""},
       {L"/etc/localtime", L"UTC0", RCC_INVALID_TIME_ZONE, L"invalid time zone name \"/etc/localtime\""},
       {L"Europe/Z\u00FCrich", L"CET-1", RCC_INVALID_TIME_ZONE, L"invalid time zone name \"Europe/Z\u00FCrich\""},
       // Cut to the 255 bytes of the buffer it would pass as a name.
       {tooLongName.c_str(), L"UTC0", RCC_INVALID_TIME_ZONE, L"invalid time zone name \""},
       {L"Europe/Atlantis", nullptr, RCC_INVALID_TIME_ZONE, L"cannot resolve time zone name \"Europe/Atlantis\""},
       {L"Office", tooLongRule.c_str(), RCC_INVALID_TIME_ZONE, L"time zone rule is too long"},
       {L"Office", L"CET-1C\u00C9ST", RCC_INVALID_TIME_ZONE, L"time zone rule \"CET-1C\u00C9ST\" contains non-ASCII characters"},
       {L"Office", L"CET-1CEST,M3.5.0", RCC_INVALID_TIME_ZONE, L"cannot parse time zone rule \"CET-1CEST,M3.5.0\""},
   };
   // Gives the object a zone to lose: after each refusal the stored text must still be "UTC|UTC0".
   ASSERT_EQ(object->setTimeZone(L"UTC", nullptr), RCC_SUCCESS);
   for (const auto &c : cases)
   {
      SCOPED_TRACE((c.logLine != nullptr) ? c.logLine : L"empty name");
      // A new capture per case, so the count of one line below covers this call alone.
      LogCapture log;
      EXPECT_EQ(object->setTimeZone(c.name, c.rule), c.code);
      EXPECT_EQ(storedValue(), L"UTC|UTC0");
      std::vector<std::wstring> lines = log.messagesStartingWith(L"D [obj.data] NetObj::setTimeZone(router [1]): ");
      if (c.logLine == nullptr)
      {
         EXPECT_TRUE(lines.empty()) << log.dump();
         continue;
      }
      ASSERT_EQ(lines.size(), 1u) << log.dump();
      // Searches within the line, so an expected text may be just its beginning, as for the
      // overlong name.
      EXPECT_NE(lines[0].find(c.logLine), std::wstring::npos) << log.dump();
   }
}

TEST_F(NetObjTimeZone, AChildReadsItsParentsZoneUntilItSetsItsOwn)
{
   auto child = std::make_shared<TestObject>(2, L"interface");
   ASSERT_TRUE(NetObj::linkObjects(object, child));
   ASSERT_EQ(object->setTimeZone(L"Europe/Paris", nullptr), RCC_SUCCESS);
   EXPECT_STREQ(child->getTimeZone().cstr(), L"Europe/Paris");
   // The source ID names the object the zone was read from; 0 means the object's own zone or none
   // at all.
   EXPECT_EQ(child->getTimeZoneSourceObjectId(), 1u);

   ASSERT_EQ(child->setTimeZone(L"Asia/Tokyo", nullptr), RCC_SUCCESS);
   EXPECT_STREQ(child->getTimeZone().cstr(), L"Asia/Tokyo");
   EXPECT_EQ(child->getTimeZoneSourceObjectId(), 0u);
   TimeZoneRule tokyo;
   ASSERT_TRUE(child->getTimeZoneRule(&tokyo));
   // POSIX rules count hours west of UTC as positive, so Tokyo, nine hours ahead, has -9.
   EXPECT_STREQ(tokyo.getText(), "JST-9");
}

// Without a bar there is no zone at all. The split is at the first bar, so "Office|UTC0|x" has the
// name Office and the rule "UTC0|x", which doesn't parse. "|UTC0" still counts as a zone, with an
// empty name that is not null.
TEST_F(NetObjTimeZone, AStoredValueWithoutBarOrWithABadRuleReadsAsNoneOrNoRule)
{
   struct Case
   {
      const wchar_t *stored;
      const wchar_t *name;
      const char *rule;
   } cases[] = {
       {L"Europe/Paris", nullptr, "<none>"},    {L"", nullptr, "<none>"}, {L"Office|not a rule", L"Office", "<none>"},
       {L"Office|UTC0|x", L"Office", "<none>"}, {L"|UTC0", L"", "UTC0"},
   };
   auto child = std::make_shared<TestObject>(2, L"interface");
   ASSERT_TRUE(NetObj::linkObjects(object, child));
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.stored);
      // Writes the attribute directly, past the checks of setTimeZone, which would refuse such
      // values.
      object->setCustomAttribute(L"$$timeZone", SharedString(c.stored), 0, StateChange::SET);
      for (const auto &reader : {object, child})
      {
         // With null buffers the call only reports whether a readable zone exists.
         EXPECT_EQ(reader->readTimeZoneAttribute(nullptr, 0, nullptr, 0, nullptr), c.name != nullptr);
         if (c.name == nullptr)
            EXPECT_TRUE(reader->getTimeZone().isNull());
         else
            EXPECT_STREQ(reader->getTimeZone().cstr(), c.name);
         TimeZoneRule parsed;
         EXPECT_EQ(reader->getTimeZoneRule(&parsed) ? parsed.getText() : "<none>", std::string(c.rule));
         EXPECT_EQ(reader->getTimeZoneSourceObjectId(), ((c.name != nullptr) && (reader == child)) ? 1u : 0u);
      }
   }
}
} // namespace
