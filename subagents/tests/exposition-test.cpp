// The exposition-format parser: what each kind of line yields.
#include "prometheus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct ExpositionCase
{
   const char *line;
   bool accepted;
   const char *name;
   std::vector<SampleLabel> labels;
   double value;
};

const std::vector<ExpositionCase> s_cases = {
   { "up 1", true, "up", {}, 1 },
   { "  \tup 1", true, "up", {}, 1 },
   { "ns:metric.name_2 3.5", true, "ns:metric.name_2", {}, 3.5 },
   { "x{a=\"1\",b = \"two\"} 7", true, "x", { { "a", "1" }, { "b", "two" } }, 7 },
   { "x{a=\"1\",} 7", true, "x", { { "a", "1" } }, 7 },
   { "x{a=\"1\"}7", true, "x", { { "a", "1" } }, 7 },
   { "x{} 2", true, "x", {}, 2 },
   { "x{p=\"say \\\"hi\\\" \\\\ end\\n\"} 1", true, "x", { { "p", "say \"hi\" \\ end\n" } }, 1 },
   { "x{p=\"keep \\t both\"} 1", true, "x", { { "p", "keep \\t both" } }, 1 },
   { "x{p=\"a,b}c\"} 1", true, "x", { { "p", "a,b}c" } }, 1 },
   { "x 5 1700000000000", true, "x", {}, 5 },
   { "x 1e3", true, "x", {}, 1000 },
   { "x +Inf", true, "x", {}, INFINITY },
   { "x -Inf", true, "x", {}, -INFINITY },
   { "x {a=\"1\"} 1", false, "", {}, 0 },
   { "x{a=\"1\" 1", false, "", {}, 0 },
   { "x{a=\"open} 1", false, "", {}, 0 },
   { "x{a=1} 1", false, "", {}, 0 },
   { "x{=\"1\"} 1", false, "", {}, 0 },
   { "x{a=\"1\"b=\"2\"} 1", false, "", {}, 0 },
   { "x", false, "", {}, 0 },
   { "x abc", false, "", {}, 0 },
   { "x 12abc", false, "", {}, 0 },
   { "{a=\"1\"} 1", false, "", {}, 0 },
};

TEST(ExpositionFormat, EachLineKind)
{
   for (const ExpositionCase &c : s_cases)
   {
      SCOPED_TRACE(c.line);
      std::vector<MetricSample> samples = ParseExpositionFormat(c.line);
      ASSERT_EQ(samples.size(), c.accepted ? 1u : 0u);
      if (!c.accepted)
         continue;
      EXPECT_EQ(samples[0].name, c.name);
      EXPECT_EQ(samples[0].value, c.value);
      ASSERT_EQ(samples[0].labels.size(), c.labels.size());
      for (size_t i = 0; i < c.labels.size(); i++)
      {
         EXPECT_EQ(samples[0].labels[i].name, c.labels[i].name);
         EXPECT_EQ(samples[0].labels[i].value, c.labels[i].value);
      }
   }
}

TEST(ExpositionFormat, NotANumberAndWholeBodies)
{
   std::vector<MetricSample> samples = ParseExpositionFormat("# HELP x help\r\n# TYPE x gauge\n\n"
                                                             "x NaN\r\n"
                                                             "broken{\n"
                                                             "y{l=\"v\"} 2\n"
                                                             "z 3");
   ASSERT_EQ(samples.size(), 3u);
   EXPECT_TRUE(std::isnan(samples[0].value));
   EXPECT_EQ(samples[1].name, "y");
   EXPECT_STREQ(samples[1].label("l"), "v");
   EXPECT_EQ(samples[1].label("other"), nullptr);
   EXPECT_EQ(samples[2].value, 3);
   EXPECT_TRUE(ParseExpositionFormat("# only\n\n   \n").empty());

   std::string longest = "x 1" + std::string(62, '0'); // a value token of 63 characters
   ASSERT_EQ(ParseExpositionFormat(longest.c_str()).size(), 1u);
   EXPECT_TRUE(ParseExpositionFormat((longest + "0").c_str()).empty());
}
} // namespace
