// Metric name arguments: split, trimmed and unquoted, nested parentheses kept whole, malformed
// lists refused, long arguments cut to the buffer, escaped texts returned as they were, and
// arguments read as unsigned numbers.
#include <ovagent.h>
#include <ovstring.h>

#include <gtest/gtest.h>
#include <string>

namespace
{
struct ArgumentCase
{
   const wchar_t *metric;
   int index;
   bool ok;
   const wchar_t *argument;
};

TEST(MetricArguments, ArgumentsAreSplitTrimmedAndUnquoted)
{
   const ArgumentCase cases[] = {
       {L"Server.QueueSize.Current(EventProcessor)", 1, true, L"EventProcessor"},
       {L"Server.ThreadPool.LoadAverage( MAIN , 1 )", 1, true, L"MAIN"},
       {L"Server.ThreadPool.LoadAverage( MAIN , 1 )", 2, true, L"1"},
       {L"Server.ThreadPool.LoadAverage(MAIN)", 2, true, L""},
       {L"Server.Uptime", 1, true, L""},
       {L"X()", 1, true, L""},
       {L"X(\"a, b\", 'c)d')", 1, true, L"a, b"},
       {L"X(\"a, b\", 'c)d')", 2, true, L"c)d"},
       {L"X(f(1,2),3)", 1, true, L"f(1,2)"},
       {L"X(f(1,2),3)", 2, true, L"3"},
       {L"X(\"say \"\"hi\"\"\", 2)", 1, true, L"say \"hi\""},
       {L"X('it''s')", 1, true, L"it's"},
       {L"X(\"\"\"\")", 1, true, L"\""},
       {L"X(a", 1, false, L""},
       {L"X(\"a)", 1, false, L""},
       {L"X(a)b", 1, false, L""},
       {L"X(\"a\" b)", 1, false, L""},
       {L"X(a)", 0, false, L""},
   };
   for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
   {
      const ArgumentCase &c = cases[i];
      wchar_t buffer[64] = L"untouched";
      EXPECT_EQ(AgentGetMetricArgW(c.metric, c.index, buffer, 64), c.ok) << "case " << i;
      if (c.ok)
      {
         EXPECT_STREQ(buffer, c.argument) << "case " << i;
      }
   }
}

TEST(MetricArguments, LongArgumentIsCutToTheBuffer)
{
   std::wstring metric = L"X(" + std::wstring(100, L'a') + L")";
   wchar_t buffer[64];
   ASSERT_TRUE(AgentGetMetricArgW(metric.c_str(), 1, buffer, 64));
   EXPECT_EQ(std::wstring(buffer), std::wstring(63, L'a'));
}

TEST(MetricArguments, UnsignedArguments)
{
   struct Case
   {
      const wchar_t *metric;
      bool ok;
      uint32_t value;
   } cases[] = {
       {L"Card.CPUUsage(2)", true, 2},
       {L"Card.CPUUsage( 0x1F )", true, 31},
       {L"Card.CPUUsage(4294967295)", true, 4294967295u},
       {L"Card.CPUUsage()", true, 7}, // the default
       {L"Card.CPUUsage", true, 7},
       {L"Card.CPUUsage(4294967296)", false, 99},
       {L"Card.CPUUsage(-1)", false, 99},
       {L"Card.CPUUsage(2a)", false, 99},
       {L"Card.CPUUsage(two)", false, 99},
       {L"Card.CPUUsage(2", false, 99},
   };
   for (const Case &c : cases)
   {
      uint32_t value = 99;
      EXPECT_EQ(c.ok, AgentGetMetricArgAsUInt32(c.metric, 1, &value, 7)) << c.metric;
      EXPECT_EQ(c.value, value) << c.metric;
   }
}
} // namespace

// What the server escapes between double quotes comes back as it was.
TEST(MetricArguments, AnEscapedTextComesBackWhole)
{
   for (const wchar_t *text : {L"plain", L"say \"hi\", then go)", L"\"", L""})
   {
      String metric = String::format(L"SSH.Command(\"%ls\",1)", EscapeStringForAgent(text).cstr());
      wchar_t buffer[64];
      ASSERT_TRUE(AgentGetMetricArgW(metric.cstr(), 1, buffer, 64)) << metric.cstr();
      EXPECT_STREQ(buffer, text);
   }
}
