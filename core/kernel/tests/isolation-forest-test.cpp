// Isolation-forest scores: the same on every run and equal to the checked-in
// scores of a fixed series (written as exact hexadecimal doubles, so any
// compiler's build must match them bit for bit), the neutral 0.5 where
// nothing can be told apart, and the injected outliers scoring highest.
#include <ovcore-dc-services-isolation-forest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// The series the checked-in scores belong to: 64 values with two outliers.
std::vector<double> GoldenSeries()
{
   std::vector<double> values;
   for (int i = 0; i < 64; i++)
      values.push_back((i * 37) % 101 / 4.0);
   values[20] = 500;
   values[41] = -300;
   return values;
}
} // namespace

TEST(IsolationForest, ScoresMatchTheCheckedInOnesOnEveryRun)
{
   std::vector<double> first = IsolationForestScores(GoldenSeries());
   EXPECT_EQ(first, IsolationForestScores(GoldenSeries()));
   std::ifstream file(GOLDEN_SCORES_FILE);
   ASSERT_TRUE(file.good());
   std::vector<double> golden;
   for (std::string line; std::getline(file, line);)
      golden.push_back(std::strtod(line.c_str(), nullptr));
   EXPECT_EQ(first, golden);
}

TEST(IsolationForest, NothingToTellApartScoresOneHalf)
{
   EXPECT_EQ(IsolationForestScores({42.0}), std::vector<double>{0.5});
   for (double score : IsolationForestScores(std::vector<double>(30, 7.5)))
      EXPECT_NEAR(score, 0.5, 1e-12);
}

TEST(IsolationForest, FewerThanFiveValuesNeverReachThreeQuarters)
{
   for (const std::vector<double> &values : std::vector<std::vector<double>>{{1, 1000}, {1, 2, 1e9}, {1, 2, 3, 100}, {-1e12, 0, 0, 1e12}})
   {
      for (double score : IsolationForestScores(values))
         EXPECT_LT(score, 0.75);
   }
}

TEST(IsolationForest, InjectedOutliersScoreHighest)
{
   std::vector<double> values;
   for (int i = 0; i < 600; i++)
      values.push_back(50 + (i % 13) * 0.5);
   const size_t outliers[] = {77, 301, 555};
   values[77] = 400;
   values[301] = -200;
   values[555] = 150;
   std::vector<double> scores = IsolationForestScores(values);
   std::vector<size_t> order(values.size());
   for (size_t i = 0; i < order.size(); i++)
      order[i] = i;
   std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scores[a] > scores[b]; });
   std::vector<size_t> top(order.begin(), order.begin() + 3);
   std::sort(top.begin(), top.end());
   EXPECT_EQ(top, std::vector<size_t>(std::begin(outliers), std::end(outliers)));
   EXPECT_GE(scores[77], 0.75);
}
