// Time zone rules: standard and daylight parts with their offsets and transitions, and malformed
// rules refused with the rule left invalid.
#include <gtest/gtest.h>
#include <ovtimezone.h>

#include <string>

namespace
{
using Form = TimeZoneTransition::Form;

// The text follows POSIX and counts offsets west of UTC, while the rule reports seconds east of
// it, so the signs are opposite: "JST-9" gives 9 * 3600 and "EST5" gives -5 * 3600.
TEST(TimeZoneRule, ParsesStandardAndDaylightParts)
{
   struct Case
   {
      const char *text;
      const char *standardName;
      int32_t standardOffset;
      const char *daylightName;
      // Daylight time without an offset of its own is one hour ahead of standard time, as 7200 for
      // CEST. A written one is taken as it stands: "BBB2:15:10" is -(7200 + 900 + 10) = -8110.
      int32_t daylightOffset;
      // The values are the form, the day number for the two forms that count days, then month,
      // week and weekday, and the time in seconds. A transition without a time happens at 02:00,
      // hence the many 7200. Times can be negative or pass 24 hours, up to 167:59:59, which is
      // 604799.
      TimeZoneTransition start, end;
   } cases[] = {
       {"UTC0", "UTC", 0, "", 0, {}, {}},
       {"JST-9", "JST", 9 * 3600, "", 0, {}, {}},
       {"<+0530>-5:30", "+0530", 5 * 3600 + 1800, "", 0, {}, {}},
       {"CET-1CEST,M3.5.0,M10.5.0/3",
        "CET",
        3600,
        "CEST",
        7200,
        {Form::MONTH_WEEK_DAY, 0, 3, 5, 0, 7200},
        {Form::MONTH_WEEK_DAY, 0, 10, 5, 0, 10800}},
       // Without transitions: the C library's American dates.
       {"EST5EDT", "EST", -5 * 3600, "EDT", -4 * 3600, {Form::MONTH_WEEK_DAY, 0, 3, 2, 0, 7200}, {Form::MONTH_WEEK_DAY, 0, 11, 1, 0, 7200}},
       // Times outside the day, as zone files write them.
       {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0",
        "-02",
        -7200,
        "-01",
        -3600,
        {Form::MONTH_WEEK_DAY, 0, 3, 5, 0, -3600},
        {Form::MONTH_WEEK_DAY, 0, 10, 5, 0, 0}},
       {"IST-2IDT,M3.4.4/26,M10.5.0",
        "IST",
        7200,
        "IDT",
        10800,
        {Form::MONTH_WEEK_DAY, 0, 3, 4, 4, 26 * 3600},
        {Form::MONTH_WEEK_DAY, 0, 10, 5, 0, 7200}},
       {"AAA+3:30BBB2:15:10,J60/1:30,300/-167",
        "AAA",
        -12600,
        "BBB",
        -8110,
        {Form::JULIAN, 60, 0, 0, 0, 5400},
        {Form::ZERO_BASED, 300, 0, 0, 0, -167 * 3600}},
       {"XXX24YYY-24,0,365/167:59:59",
        "XXX",
        -86400,
        "YYY",
        86400,
        {Form::ZERO_BASED, 0, 0, 0, 0, 7200},
        {Form::ZERO_BASED, 365, 0, 0, 0, 604799}},
   };
   for (const auto &c : cases)
   {
      // Names the rule in each failure message below, as the checks themselves do not print it.
      SCOPED_TRACE(c.text);
      TimeZoneRule rule;
      ASSERT_TRUE(TimeZoneRule::parse(c.text, &rule));
      EXPECT_TRUE(rule.isValid());
      EXPECT_STREQ(rule.getText(), c.text);
      EXPECT_STREQ(rule.getStandardName(), c.standardName);
      EXPECT_EQ(rule.getStandardOffset(), c.standardOffset);
      // An empty daylight name in the table stands for a rule without daylight time; the offset
      // and transitions of such a row are not compared.
      EXPECT_EQ(rule.hasDaylightTime(), c.daylightName[0] != 0);
      EXPECT_STREQ(rule.getDaylightName(), c.daylightName);
      if (rule.hasDaylightTime())
      {
         EXPECT_EQ(rule.getDaylightOffset(), c.daylightOffset);
         EXPECT_TRUE(rule.getDaylightStart() == c.start);
         EXPECT_TRUE(rule.getDaylightEnd() == c.end);
      }
   }
}

TEST(TimeZoneRule, RefusesMalformedRulesAndLeavesTheRuleInvalid)
{
   // With the one digit of the offset this gives a rule of 127 characters, the longest that is
   // accepted.
   const std::string longestName(126, 'A');
   // Several rows lie just past a limit: 25 hours where 24 pass, 168 where 167:59:59 passes, and
   // week 0 or 6 where weeks run from 1 to 5. Days written with J run from 1 to 365, those without
   // it from 0 to 365, so J0, J366 and 366 are refused.
   const char *cases[] = {
       // names
       "",
       "UTC",
       "UT0",
       "U1C0",
       "<+0>0",
       "<+03-3",
       "<+0 3>-3",
       ":Europe/Paris",
       "\xC3\x89ST5",
       "EST5ED",
       // offsets
       "UTC25",
       "UTC0:60",
       "UTC0:30:60",
       "UTC-",
       "EST5EDT+",
       "EST5EDT99999999999,M3.2.0,M11.1.0",
       // transitions
       "EST5EDT,",
       "EST5EDT,M3.2.0",
       "EST5EDT,M3.2.0,",
       "EST5EDT,M0.2.0,M11.1.0",
       "EST5EDT,M13.2.0,M11.1.0",
       "EST5EDT,M3.0.0,M11.1.0",
       "EST5EDT,M3.6.0,M11.1.0",
       "EST5EDT,M3.2.7,M11.1.0",
       "EST5EDT,M3.2,M11.1.0",
       "EST5EDT,J0,J365",
       "EST5EDT,J1,J366",
       "EST5EDT,1,366",
       "EST5EDT,M3.2.0/168,M11.1.0",
       "EST5EDT,M3.2.0/,M11.1.0",
       // trailing text
       "UTC0 ",
       "UTC0x",
       "EST5EDT4x",
       "EST5EDT,M3.2.0,M11.1.0,",
       "EST5EDT,M3.2.0,M11.1.0x",
   };
   for (const char *text : cases)
   {
      TimeZoneRule rule;
      // Starts from a valid rule, so the checks below prove that a failed parse clears what was
      // there; a new object might be invalid anyway.
      ASSERT_TRUE(TimeZoneRule::parse("UTC0", &rule));
      EXPECT_FALSE(TimeZoneRule::parse(text, &rule)) << text;
      EXPECT_FALSE(rule.isValid()) << text;
      // The text of an invalid rule is an empty string, not null.
      EXPECT_STREQ(rule.getText(), "") << text;
   }
   TimeZoneRule rule;
   EXPECT_FALSE(TimeZoneRule::parse(nullptr, &rule));
   EXPECT_TRUE(TimeZoneRule::parse((longestName + "0").c_str(), &rule)) << "127 characters";
   EXPECT_FALSE(TimeZoneRule::parse((longestName + "A0").c_str(), &rule)) << "128 characters";
}
} // namespace
