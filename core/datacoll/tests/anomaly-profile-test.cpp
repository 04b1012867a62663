// AI anomaly profiles built from an item's stored history in the single
// table: the statistics beside numpy's, each kind of assistant answer (the
// canned answers of the assistant's least form), too short a history, a
// profile that cannot be stored, and the daily task's skips and retries.
#include "fake-llm-server.h"
#include <ovcore-datacoll-anomaly.h>
#include "writer-fixture.h"

#include "../anomaly-profile-statistics.h"
#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-ai.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-script-services.h>
#include <ovcore-dc-services.h>
#include <ovcore-kernel-scheduler.h>
#include <ovlog.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// An item whose profile can be aged, as one loaded from the database would be.
class ProfiledItem : public DCItem
{
 public:
   ProfiledItem(uint32_t id, const std::shared_ptr<DataCollectionOwner> &owner)
       : DCItem(id, L"CPU.Usage", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner,
                L"Processor usage")
   {
      // The daily task leaves out items without this flag.
      m_flags |= ANOMALY_DETECTION_AI;
   }
   // Puts in place an empty profile with a timestamp in the past. Being empty, it has no version
   // member, by which a test can tell it from a generated one.
   void ageProfile(time_t seconds) { restoreAnomalyProfile(json_object(), time(nullptr) - seconds); }
};

// Has two of the sections a profile takes over, leaves out seasonalDetection, and adds a member
// that must not reach the profile.
const char ANSWER[] = "{\"hardBounds\":{\"enabled\":true,\"min\":0,\"max\":100},\"changeDetection\":{\"enabled\":false,\"maxRatePerMinute\":5},"
                      "\"extra\":{\"dropped\":true}}";

class AnomalyProfileTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      node = Insert(std::make_shared<Node>(L"host", Address(L"10.9.7.2"), 0));
      run = std::make_unique<WriterRun>(true, Variables{});
      run->finish();
      // Retries scheduled by an earlier test would otherwise be found by the queries on this
      // table.
      ClearTables({L"scheduled_tasks"});
   }
   void TearDown() override
   {
      // The canned answer is set outside the fixture object, so it would last into the next test
      // if it were not cleared.
      SetTestLLMAnswer(nullptr);
      run.reset();
      ResetObjectStore();
   }

   // The node is handed a raw pointer; the shared pointer is then fetched from it by id, so the
   // test and the node share one owner count.
   std::shared_ptr<ProfiledItem> addItem(uint32_t id)
   {
      node->addDCObject(new ProfiledItem(id, node), false, false);
      return std::static_pointer_cast<ProfiledItem>(node->getDCObjectById(id, 0));
   }

   // count values one minute apart, the newest skippedMinutes + 1 minutes ago.
   void storeHistory(uint32_t itemId, int count, double (*value)(int), int skippedMinutes = 0)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      // One transaction for the whole history, so that a thousand inserts do not each need a
      // commit.
      ASSERT_TRUE(DBBegin(hdb));
      db_statement_t *insert = DBPrepare(hdb, L"INSERT INTO idata (item_id,idata_timestamp,idata_value) VALUES (?,?,?)", true);
      ASSERT_NE(insert, nullptr);
      int64_t now = static_cast<int64_t>(time(nullptr)) * 1000;
      for (int i = 0; i < count; i++)
      {
         DBBind(insert, 1, DB_SQLTYPE_INTEGER, itemId);
         // Value i is count - i + skippedMinutes minutes old. With a count of 1000 and nothing
         // skipped, the ages run from 1000 minutes down to 1.
         DBBind(insert, 2, DB_SQLTYPE_BIGINT, now - static_cast<int64_t>(count - i + skippedMinutes) * 60000);
         // The text is a temporary that is gone before DBExecute runs, so the binding has to make
         // its own copy.
         DBBind(insert, 3, DB_SQLTYPE_VARCHAR, std::to_wstring(value(i)).c_str(), DB_BIND_TRANSIENT);
         ASSERT_TRUE(DBExecute(insert));
      }
      DBFreeStatement(insert);
      ASSERT_TRUE(DBCommit(hdb));
      DBConnectionPoolReleaseConnection(hdb);
   }

   bool generate(const std::shared_ptr<DCItem> &item) { return GenerateAnomalyProfile(item, node); }

   std::shared_ptr<Node> node;
   std::unique_ptr<WriterRun> run;
};

// A slow wave with a small sawtooth on it. It stays between 10 and 96, inside the hard bounds of
// the canned answer.
double Wave(int i)
{
   return 50 + 40 * std::sin(i * 0.01) + (i % 7);
}

std::string Member(json_t *object, const char *name)
{
   json_t *member = json_object_get(object, name);
   if (member == nullptr)
      return "<none>";
   // Compact text lets a test compare a whole object with one string. JSON_ENCODE_ANY is needed
   // because a member may be a plain number or string, which json_dumps refuses by default. The
   // text is allocated by jansson and must be freed.
   char *text = json_dumps(member, JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result(text);
   free(text);
   return result;
}
} // namespace

// numpy computes the same figures from the same samples in a Python process.
TEST(AnomalyProfileStatistics, FiguresEqualNumpysPercentilesAndSampleDeviations)
{
   std::vector<ProfileSample> samples;
   time_t start = 1700000000;
   // 1500 samples 97 seconds apart span about 40 hours, so each hour of the day occurs. Every 13th
   // value is raised by 250 to stretch the upper percentiles.
   for (int i = 0; i < 1500; i++)
      samples.push_back(ProfileSample{start + i * 97, std::fmod(i * 37.3, 101.0) - 20 + ((i % 13 == 0) ? 250 : 0)});
   // An hour of the day with no value and one with a single value.
   std::vector<ProfileSample> filtered;
   bool keptOne = false;
   for (const ProfileSample &s : samples)
   {
      // Hours are taken in local time here, as in the Python script below; both processes share
      // the time zone, so the hours agree.
      struct tm local;
      localtime_r(&s.timestamp, &local);
      // Drops the hour from 3 entirely and, in the hour from 5, whatever follows the first sample.
      // These are the cases where a mean or a sample deviation would divide by zero.
      if ((local.tm_hour == 3) || ((local.tm_hour == 5) && keptOne))
         continue;
      keptOne |= (local.tm_hour == 5);
      filtered.push_back(s);
   }

   json_t *statistics = ComputeAnomalyProfileStatistics(filtered, start, start + 200000);
   // The process id keeps test processes running at the same time from overwriting each other's
   // samples.
   std::string path = "/tmp/ovprofile-samples-" + std::to_string(getpid());
   {
      std::ofstream file(path);
      // 17 significant digits bring a double back unchanged, so numpy works on exactly the same
      // values. The file is closed at the end of this block, before Python opens it.
      file.precision(17);
      for (const ProfileSample &s : filtered)
         file << s.timestamp << " " << s.value << "\n";
   }
   std::string script =
       "import numpy, time\n"
       "rows = [l.split() for l in open('" + path + "')]\n"
       "v = numpy.array([float(r[1]) for r in rows])\n"
       "hours = [time.localtime(int(r[0])).tm_hour for r in rows]\n"
       "print(repr(v.min()), repr(v.max()), repr(v.mean()), repr(v.std(ddof=1)))\n"
       "print(' '.join(repr(numpy.percentile(v, p, method='linear')) for p in (1, 5, 50, 95, 99)))\n"
       "h = numpy.array([x for x, hr in zip(v, hours) if hr == 12])\n"
       "print(repr(h.mean()), repr(h.std(ddof=1)), len(h))\n";
   // The quoted EOF keeps the shell from expanding anything inside the script.
   FILE *python = popen(("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n").c_str(), "r");
   ASSERT_NE(python, nullptr);
   std::stringstream output;
   char line[1024];
   // The output is read to its end before pclose, whose result is Python's exit status; a missing
   // numpy shows up there as a failure.
   while (fgets(line, sizeof(line), python) != nullptr)
      output << line;
   ASSERT_EQ(pclose(python), 0) << "numpy (python3-numpy) must be installed";
   remove(path.c_str());

   // Twelve figures in the order printed: least, greatest, mean and deviation, then five
   // percentiles, then mean, deviation and count for the hour from 12.
   double expected[12];
   for (double &e : expected)
      ASSERT_TRUE(output >> e) << output.str();
   json_t *overall = json_object_get(statistics, "overall");
   const char *names[] = {"min", "max", "mean", "stddev", "p1", "p5", "p50", "p95", "p99"};
   for (int i = 0; i < 9; i++)
      EXPECT_NEAR(json_real_value(json_object_get(overall, names[i])), expected[i], 1e-9) << names[i];
   json_t *hours = json_object_get(statistics, "hourlyBaselines");
   ASSERT_EQ(json_array_size(hours), 24u);
   json_t *noon = json_array_get(hours, 12);
   EXPECT_NEAR(json_real_value(json_object_get(noon, "mean")), expected[9], 1e-9);
   EXPECT_NEAR(json_real_value(json_object_get(noon, "stddev")), expected[10], 1e-9);
   EXPECT_EQ(json_integer_value(json_object_get(noon, "count")), static_cast<json_int_t>(expected[11]));
   // An hour without samples still has its entry, with a count and a mean of zero, so the array
   // keeps 24 elements and can be indexed by hour.
   EXPECT_EQ(Member(json_array_get(hours, 3), "count"), "0");
   EXPECT_EQ(Member(json_array_get(hours, 3), "mean"), "0.0");
   // With one sample the sample deviation would divide by n - 1 = 0; it is given as 0.0 instead.
   EXPECT_EQ(Member(json_array_get(hours, 5), "count"), "1");
   EXPECT_EQ(Member(json_array_get(hours, 5), "stddev"), "0.0");
   EXPECT_EQ(Member(json_object_get(statistics, "dataRange"), "dataPoints"), std::to_string(filtered.size()));
   EXPECT_GT(json_real_value(json_object_get(json_object_get(statistics, "rateOfChange"), "maxRatePerMinute")), 0);
   json_decref(statistics);

   std::vector<ProfileSample> negative;
   // Values from -1 to -5 over almost seven days, with a mean of -3. For such a mean each
   // weekday's factor must be the neutral 1.0.
   for (int i = 0; i < 1000; i++)
      negative.push_back(ProfileSample{start + i * 600, -1.0 - i % 5});
   statistics = ComputeAnomalyProfileStatistics(negative, start, start + 600000);
   const char *weekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
   for (const char *day : weekdays)
      EXPECT_EQ(Member(json_object_get(statistics, "weekdayFactors"), day), "1.0") << day;
   json_decref(statistics);
}

TEST_F(AnomalyProfileTest, EachKindOfAnswerGivesAProfileOrAFailure)
{
   auto item = addItem(810);
   // Exactly the least number of values for which statistics are computed.
   storeHistory(810, 1000, Wave);
   std::string fenced = std::string("Here you are:\n```json\r\n") + ANSWER + "\n```\nGood luck";
   std::string plain = std::string("```\n") + ANSWER + "\n```";
   std::string bare = std::string("The parameters ") + ANSWER + " fit the metric.";
   // The first 60 characters open the object and do not close it, so this must fail as broken JSON
   // and not as an answer without any.
   std::string cut = std::string(ANSWER).substr(0, 60);
   // The answers point into the strings above, which outlive the loop. An answer of null stands
   // for a query that fails.
   struct Case
   {
      const char *label;
      const char *answer;
      bool generated;
      const wchar_t *logged;
   } cases[] = {
       {"fenced json", fenced.c_str(), true, nullptr},
       {"plain fence", plain.c_str(), true, nullptr},
       {"bare json", bare.c_str(), true, nullptr},
       {"cut off", cut.c_str(), false, L"ParseLLMResponse: failed to parse JSON at line"},
       {"prose only", "I cannot help with that.", false, L"ParseLLMResponse: no JSON object found in response"},
       {"no answer", nullptr, false, L"GenerateAnomalyProfile: LLM query failed for DCI [810]"},
   };
   for (const Case &c : cases)
   {
      // Clears the profile of the case before, so that a failing case cannot pass or fail on an
      // older result.
      item->setAnomalyProfile(nullptr);
      SetTestLLMAnswer(c.answer);
      LogCapture log;
      EXPECT_EQ(generate(item), c.generated) << c.label;
      json_t *profile = item->getAnomalyProfile();
      if (c.generated)
      {
         ASSERT_NE(profile, nullptr) << c.label;
         EXPECT_EQ(Member(profile, "version"), "1");
         EXPECT_EQ(Member(profile, "hardBounds"), "{\"enabled\":true,\"min\":0,\"max\":100}") << c.label;
         EXPECT_EQ(Member(profile, "changeDetection"), "{\"enabled\":false,\"maxRatePerMinute\":5}");
         EXPECT_EQ(Member(profile, "seasonalDetection"), "<none>");
         EXPECT_EQ(Member(profile, "extra"), "<none>");
         // The overall figures and the rate of change are computed but not kept in the profile,
         // unlike the data range and the hourly and weekday baselines checked below.
         EXPECT_EQ(Member(profile, "overall"), "<none>");
         EXPECT_EQ(Member(profile, "rateOfChange"), "<none>");
         EXPECT_EQ(Member(json_object_get(profile, "dataRange"), "dataPoints"), "1000");
         EXPECT_EQ(json_array_size(json_object_get(profile, "hourlyBaselines")), 24u);
         EXPECT_EQ(json_object_size(json_object_get(profile, "weekdayFactors")), 7u);
         EXPECT_GT(item->getAnomalyProfileTimestamp(), 0);
      }
      else
      {
         EXPECT_EQ(profile, nullptr) << c.label;
         EXPECT_TRUE(log.contains(c.logged)) << c.label << "\n" << log.dump();
      }
      // The getter's result is released here. For the failed cases it is null, which json_decref
      // accepts.
      json_decref(profile);
   }
}

TEST_F(AnomalyProfileTest, TooShortAHistoryAsksNothingAndAnUnstoredProfileIsAFailure)
{
   auto item = addItem(820);
   storeHistory(820, 999, Wave);
   SetTestLLMAnswer(ANSWER);
   {
      LogCapture log;
      EXPECT_FALSE(generate(item));
      EXPECT_TRUE(log.contains(L"ComputeStatistics: insufficient data points (999) for DCI [820], need at least 1000"));
      EXPECT_TRUE(log.contains(L"GenerateAnomalyProfile: failed to compute statistics for DCI [820]"));
      // The missing prompt message shows that the history is checked before the assistant is
      // asked.
      EXPECT_FALSE(log.contains(L"LLM prompt length"));
   }
   // Adds one value 1001 minutes old, just before the 999 already stored, and so reaches the limit
   // of 1000 without a duplicate timestamp.
   storeHistory(820, 1, Wave, 1000);
   {
      LogCapture log;
      EXPECT_TRUE(generate(item));
      EXPECT_TRUE(log.contains(L"ComputeStatistics: loaded 1000 data points for DCI [820]"));
   }

   // Replaces the profile just generated by an empty one of known age, so that the check after the
   // failure can tell which of the two remains.
   item->ageProfile(13 * 3600);
   time_t before = item->getAnomalyProfileTimestamp();
   // With the items table renamed the profile cannot be saved. The name is put back before the
   // expectations, so later tests find the table whatever the outcome.
   ExecuteSQL(L"ALTER TABLE items RENAME TO items_aside");
   bool stored = generate(item);
   ExecuteSQL(L"ALTER TABLE items_aside RENAME TO items");
   EXPECT_FALSE(stored) << "the daily task must try it again";
   EXPECT_EQ(item->getAnomalyProfileTimestamp(), before) << "so the item keeps its stale profile, which the retry renews";
   json_t *kept = item->getAnomalyProfile();
   // No version means that the empty profile is still there: the new one must not stay in memory
   // when it could not be stored.
   EXPECT_EQ(Member(kept, "version"), "<none>");
   json_decref(kept);
}

TEST_F(AnomalyProfileTest, TheDailyTaskRenewsStaleProfilesAndRetriesFailuresAtMostThreeTimes)
{
   auto fresh = addItem(830);
   auto stale = addItem(831);
   auto failing = addItem(832);
   auto plain = addItem(833);
   // Without the flag the item is not even counted as skipped. It has enough history, so it would
   // raise the success count if the task took it.
   plain->setFlags(0);
   // One minute short of 12 hours, the age from which a profile is renewed, while the next item is
   // exactly that old. The third item has no history and fails in each run.
   fresh->ageProfile(11 * 3600 + 59 * 60);
   stale->ageProfile(12 * 3600);
   storeHistory(830, 1000, Wave);
   storeHistory(831, 1000, Wave);
   storeHistory(833, 1000, Wave);
   SetTestLLMAnswer(ANSWER);

   // The parameter is the number of retries so far, an empty one standing for the first run. A
   // failure schedules the next number, up to 3; after the third retry nothing more is scheduled.
   struct Case
   {
      const wchar_t *parameter;
      const wchar_t *scheduled; // the retry's parameter, or null for none
   } cases[] = {{L"", L"1"}, {L"2", L"3"}, {L"3", nullptr}};
   for (const Case &c : cases)
   {
      ClearTables({L"scheduled_tasks"});
      // The round before renewed this profile, so it is aged again; otherwise the later rounds
      // would skip it and the counts would differ.
      stale->ageProfile(12 * 3600);
      LogCapture log;
      RegenerateAnomalyProfiles(std::make_shared<ScheduledTaskParameters>(nullptr, 0, 0, c.parameter, nullptr, nullptr));
      EXPECT_TRUE(log.contains(L"RegenerateAnomalyProfiles: completed - success=1, failed=1, skipped=1")) << c.parameter << "\n" << log.dump();
      EXPECT_GT(stale->getAnomalyProfileTimestamp(), time(nullptr) - 60) << "renewed";
      std::wstring params = QueryValue(L"SELECT params FROM scheduled_tasks WHERE taskid='System.RegenerateAnomalyProfiles'");
      EXPECT_EQ(params, (c.scheduled != nullptr) ? c.scheduled : L"<none>") << c.parameter;
      if (c.scheduled != nullptr)
      {
         std::wstring due = QueryValue(L"SELECT execution_time FROM scheduled_tasks WHERE taskid='System.RegenerateAnomalyProfiles'");
         // The retry is due an hour later; the tolerance of 60 seconds covers the time the test
         // itself takes.
         EXPECT_NEAR(std::stoll(due), static_cast<long long>(time(nullptr) + 3600), 60);
      }
   }
}
