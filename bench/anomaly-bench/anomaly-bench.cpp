// AD-1: the isolation-forest build and score of a new value's check (what
// IsAnomalousValue runs once the history is read, the database read left
// out) at n = 1,800 and 18,000 values, beside scikit-learn's
// IsolationForest(n_estimators=500, max_samples=n) fit and score_samples on
// the same series, run by Debian's python3 in the same command. The series
// is made once with a fixed seed and written to a file the peer reads; the
// peer times itself, so its start and its imports stay out. Five runs
// alternate between the sides; the figures are their medians. Goal: at
// least as fast as the peer. Both sides must find the injected outliers.
//   anomaly-bench [-r runs]
#include "bench-core-main.h"
#include "median.h"

#include <ovcore-dc-services-isolation-forest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char *PYTHON = "/usr/bin/python3"; // Debian's, which python3-sklearn installs into
constexpr int OUTLIER_SPACING = 100;

struct Series
{
   std::vector<double> values;
   std::set<size_t> outliers;
};

// The same window of earlier days: a weekly rhythm, normal noise, and one
// value in a hundred far above its day. Generated from the raw 64-bit
// draws, so the series is the same with every standard library.
Series MakeSeries(size_t n)
{
   std::mt19937_64 random(20261229);
   auto unit = [&random] { return (static_cast<double>(random() >> 11) + 0.5) * 0x1p-53; };
   const size_t perDay = 60;
   Series series;
   for (size_t i = 0; i < n; i++)
   {
      double day = static_cast<double>(i / perDay);
      double level = 100 + 5 * std::sin(2 * M_PI * day / 7);
      double noise = std::sqrt(-2 * std::log(unit())) * std::cos(2 * M_PI * unit());
      bool outlier = (i % OUTLIER_SPACING == OUTLIER_SPACING / 2);
      series.values.push_back(level + 3 * noise + (outlier ? 40 : 0));
      if (outlier)
         series.outliers.insert(i);
   }
   return series;
}

std::string WriteSeries(const Series &series)
{
   char path[] = "/tmp/anomaly-bench.XXXXXX";
   int fd = mkstemp(path);
   if (fd < 0)
      return "";
   FILE *file = fdopen(fd, "w");
   for (double value : series.values)
      fprintf(file, "%.17g\n", value);
   fclose(file);
   return path;
}

size_t FoundOutliers(const Series &series, const std::vector<size_t> &top)
{
   size_t found = 0;
   for (size_t index : top)
      found += series.outliers.count(index);
   return found;
}

double OwnSeconds(const Series &series, size_t *found)
{
   auto start = std::chrono::steady_clock::now();
   std::vector<double> scores = IsolationForestScores(series.values);
   double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   std::vector<size_t> order(scores.size());
   std::iota(order.begin(), order.end(), 0);
   std::stable_sort(order.begin(), order.end(), [&scores](size_t a, size_t b) { return scores[a] > scores[b]; });
   order.resize(series.outliers.size());
   *found = FoundOutliers(series, order);
   return seconds;
}

// 0 when the peer fails.
double PeerSeconds(const Series &series, const std::string &file, size_t *found)
{
   std::string command = std::string(PYTHON) + " " + ISOLATION_FOREST_PEER + " " + file + " " + std::to_string(series.outliers.size());
   FILE *output = popen(command.c_str(), "r");
   if (output == nullptr)
      return 0;
   std::string text;
   char buffer[4096];
   for (size_t n; (n = fread(buffer, 1, sizeof(buffer), output)) > 0;)
      text.append(buffer, n);
   if (pclose(output) != 0)
      return 0;
   std::istringstream in(text);
   double seconds = 0;
   in >> seconds;
   std::vector<size_t> top;
   for (size_t index; in >> index;)
      top.push_back(index);
   *found = FoundOutliers(series, top);
   return seconds;
}
} // namespace

int BenchMain(int argc, char **argv)
{
   int runs = 5;
   for (int c; (c = getopt(argc, argv, "r:")) != -1;)
   {
      if (c != 'r')
         return 1;
      runs = atoi(optarg);
   }

   bool failed = false;
   for (size_t n : {static_cast<size_t>(1800), static_cast<size_t>(18000)})
   {
      Series series = MakeSeries(n);
      std::string file = WriteSeries(series);
      if (file.empty())
         return 1;
      std::vector<double> own, peer;
      size_t ownFound = 0, peerFound = 0;
      for (int run = 0; run < runs; run++)
      {
         own.push_back(OwnSeconds(series, &ownFound));
         peer.push_back(PeerSeconds(series, file, &peerFound));
         printf("n=%zu run %d: %.1f ms isolation forest, %.1f ms scikit-learn\n", n, run + 1, own.back() * 1e3, peer.back() * 1e3);
         if (peer.back() == 0)
         {
            fprintf(stderr, "anomaly-bench: %s %s failed (is python3-sklearn installed?)\n", PYTHON, ISOLATION_FOREST_PEER);
            failed = true;
            break;
         }
      }
      unlink(file.c_str());
      if (failed)
         break;
      double ratio = Median(peer) / Median(own);
      printf("AD-1 n=%zu: build+score %.1f ms; scikit-learn fit+score_samples %.1f ms; speed ratio %.2f (goal >= 1) %s; "
             "injected outliers among the top %zu: %zu and %zu\n",
             n, Median(own) * 1e3, Median(peer) * 1e3, ratio, (ratio >= 1) ? "met" : "missed", series.outliers.size(), ownFound, peerFound);
   }
   return failed ? 1 : 0;
}
