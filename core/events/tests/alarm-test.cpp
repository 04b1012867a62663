// The alarm record: the rule description it keeps, what a copy carries, the
// fields its client message leaves out, and who passes its category check.
#include "alarm-test-support.h"

#include <ovcp-fields.h>

namespace
{
class AlarmRecord : public AlarmTest
{
 protected:
   // Builds the alarm directly instead of through CreateNewAlarm, so the test holds the sole
   // owner. The event is gone on return, and the alarm has to live without it.
   std::unique_ptr<Alarm> make(const wchar_t *ruleDescription, const std::vector<uint32_t> &categories = {})
   {
      std::unique_ptr<Event> event = makeEvent(NODE_A);
      return std::make_unique<Alarm>(event.get(), 0, nullptr, uuid(), ruleDescription, L"message", L"key", nullptr, 2, 0, 0, 0,
                                     categories);
   }
};

TEST_F(AlarmRecord, TheRuleDescriptionKeepsSingleBlanksInOnePass)
{
   // Control characters count as blanks and each pair of blanks shrinks to one, without a second
   // look. Two line feeds thus leave one blank, while three blanks leave two: the first pair
   // becomes one and the third stays.
   struct Case
   {
      const wchar_t *given;
      const wchar_t *kept;
   } cases[] = {
       {L"link\tdown", L"link down"},
       {L"link\n\ndown", L"link down"},
       {L"link   down", L"link  down"},
       {L"a\r\nb", L"a b"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(make(c.given)->getRuleDescription().cstr(), c.kept);
}

TEST_F(AlarmRecord, ACopyWithoutEventsKeepsCategoriesAndSubordinates)
{
   std::unique_ptr<Alarm> alarm = make(L"rule", {5, 6});
   alarm->addSubordinateAlarm(77);
   Alarm copy(alarm.get(), false, NOTIFY_ALARM_CHANGED);
   EXPECT_TRUE(copy.getRelatedEvents().empty());
   EXPECT_EQ(copy.getCategories(), (std::vector<uint32_t>{5, 6}));
   EXPECT_EQ(copy.getSubordinateAlarms(), (std::vector<uint32_t>{77}));
   EXPECT_EQ(copy.getNotificationCode(), static_cast<uint32_t>(NOTIFY_ALARM_CHANGED));
   EXPECT_STREQ(copy.categoryListToString().cstr(), L"5,6");
}

TEST_F(AlarmRecord, TheClientMessageLeavesOutUnsetTexts)
{
   OVCPMessage msg;
   make(L"rule")->fillMessage(&msg);
   for (uint32_t fieldId : {VID_RCA_SCRIPT_NAME, VID_TAGS, VID_IMPACT, VID_NOTIFICATION_CODE})
      EXPECT_FALSE(msg.isFieldExist(fieldId)) << fieldId;
   // An unset number is still sent, unlike an unset text: nobody has acknowledged this alarm, and
   // the field says so with ALARM_NO_USER.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_ACK_BY_USER), ALARM_NO_USER);
   EXPECT_EQ(msg.getFieldAsInt32(VID_TIMESTAMP), 0);
}

TEST_F(AlarmRecord, AnAlarmWithoutCategoriesIsSeenOnlyByTheSystemAndThoseWhoSeeAll)
{
   std::unique_ptr<Alarm> alarm = make(L"rule");
   // User 0 passes with no rights at all. User 21 passes with the one right alone and fails with
   // all the others, so no other right stands in for it.
   EXPECT_TRUE(alarm->checkCategoryAccess(0, 0));
   EXPECT_TRUE(alarm->checkCategoryAccess(21, SYSTEM_ACCESS_VIEW_ALL_ALARMS));
   EXPECT_FALSE(alarm->checkCategoryAccess(21, ~SYSTEM_ACCESS_VIEW_ALL_ALARMS));
}
} // namespace
