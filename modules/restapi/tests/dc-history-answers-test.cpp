// The history route's answers held byte for byte against the ones kept in
// fixtures/history-answers/<database>/: raw rows and buckets of a fixed data
// set on both storage layouts, so a change in how the values are read shows
// as a changed answer. Each database keeps its own, as PostgreSQL takes the
// later of equal minima or maxima and refuses buckets SQLite answers.
// The data set mixes numbers of every form with texts that are no number
// and a stored null, leaves a stretch empty, and puts rows on the range's
// edges and just outside them.
#include "datacoll-fixture.h"

#include "core-db-environment.h"

#include <ovdb.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr int64_t STORED_EVERY = 60000;
constexpr int STORED_MINUTES = 120;
// Minutes without a row, so that whole buckets are empty.
constexpr int GAP_FIRST = 60;
constexpr int GAP_LAST = 69;
constexpr int NULL_MINUTE = 81;

const char *const NOT_NUMBERS[] = {"abc", "", "5.", "1.2.3", " 7", "1e", "--1", "0x10", "inf", "NaN", "1,5", "e5"};
const char *const NUMBER_FORMS[] = {"0.1", "-2.5", "+4", "1e2", ".5", "1E-3", "-0", "3.14159", "1e+2", "12345678901234567890", "0"};

// The texts of the stored minutes in order: every tenth from the third on
// no number, every tenth from the seventh on a number in another form, the
// rest plain numbers.
std::vector<std::string> StoredTexts()
{
   std::vector<std::string> texts;
   size_t notNumbers = 0, forms = 0;
   for (int minute = 0; minute <= STORED_MINUTES; minute++)
   {
      if (minute >= GAP_FIRST && minute <= GAP_LAST)
         texts.push_back("");
      else if (minute % 10 == 3)
         texts.push_back(NOT_NUMBERS[notNumbers++ % std::size(NOT_NUMBERS)]);
      else if (minute % 10 == 7)
         texts.push_back(NUMBER_FORMS[forms++ % std::size(NUMBER_FORMS)]);
      else
         texts.push_back((minute % 2 == 0) ? std::to_string(minute) : std::to_string(minute) + ".1");
   }
   return texts;
}

std::string InSeconds(int64_t ms)
{
   return std::to_string(ms / 1000);
}

std::string KeptAnswer(const std::string &name)
{
   const char *database = (g_dbSyntax == DB_SYNTAX_SQLITE) ? "sqlite" : "pgsql";
   std::ifstream in(std::string(HISTORY_ANSWERS_DIR "/") + database + "/" + name + ".json", std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

struct AnswerCase
{
   const char *name;
   std::string query;
};

class HistoryAnswersTest : public DataCollectionApiTest, public ::testing::WithParamInterface<bool>
{
 protected:
   void SetUp() override
   {
      if (GetParam())
         SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      else
         ClearServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"answers-node", Address(L"10.63.0.1"), 0));
      reader = NewUser();
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ);
      item = AddItem(node, L"Metric", DCI_DATA_TYPE_FLOAT);
      table = GetParam() ? std::wstring(L"idata") : L"idata_" + std::to_wstring(node->getId());
      std::vector<std::string> texts = StoredTexts();
      for (int minute = 0; minute <= STORED_MINUTES; minute++)
      {
         if (minute >= GAP_FIRST && minute <= GAP_LAST)
            continue;
         const std::string &text = texts[minute];
         store(EPOCH + minute * STORED_EVERY, (minute == NULL_MINUTE) ? L"null" : L"'" + std::wstring(text.begin(), text.end()) + L"'",
               minute);
      }
      store(EPOCH - 1, L"'1000'", -1);
      store(EPOCH + STORED_MINUTES * STORED_EVERY + 1, L"'2000'", STORED_MINUTES + 1);
   }
   void TearDown() override
   {
      if (GetParam())
         ExecuteSQL(L"DELETE FROM idata");
      else
         ExecuteSQL((L"DROP TABLE " + table).c_str());
      ResetObjectStore();
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   }

   void store(int64_t at, const std::wstring &value, int minute)
   {
      ExecuteSQL((L"INSERT INTO " + table + L" (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(item->getId()) +
                  L"," + std::to_wstring(at) + L"," + value + L",'r" + std::to_wstring(minute) + L"')")
                     .c_str());
   }

   std::shared_ptr<DCObject> item;
   std::wstring table;
};

TEST_P(HistoryAnswersTest, RawAndBucketedAnswersStayAsKept)
{
   const std::string whole = "&timeFrom=" + InSeconds(EPOCH) + "&timeTo=" + InSeconds(EPOCH + STORED_MINUTES * STORED_EVERY);
   const AnswerCase cases[] = {
       {"buckets-10-minutes", "?maxDataPoints=12" + whole},
       {"buckets-mostly-empty", "?maxDataPoints=1000" + whole},
       {"buckets-off-the-grid", "?maxDataPoints=7&timeFrom=" + InSeconds(EPOCH + 450000) + "&timeTo=" + InSeconds(EPOCH + 5000000)},
       {"buckets-one", "?maxDataPoints=1" + whole},
       {"raw-range", "?timeFrom=" + InSeconds(EPOCH + 40 * STORED_EVERY) + "&timeTo=" + InSeconds(EPOCH + 90 * STORED_EVERY)},
       {"raw-whole", "?tier=raw" + whole},
       {"raw-newest", "?maxRows=7&timeTo=" + InSeconds(EPOCH + STORED_MINUTES * STORED_EVERY)},
       {"raw-stored-values", "?historicalDataType=2&maxRows=12" + whole},
   };
   for (const AnswerCase &c : cases)
   {
      ApiReply reply = Get(reader, ObjectPath(node->getId(), std::to_string(item->getId()) + "/history" + c.query));
      EXPECT_EQ(reply.status, 200) << c.name;
      EXPECT_EQ(reply.body, KeptAnswer(c.name)) << c.name;
   }
}

// A bucket's texts on the edges of what the database's aggregate answers:
// equal zeros of either sign first, texts of which none is a number, and
// numbers past what a double holds, alone or summed. Each case stores its
// texts a minute apart into one bucket; the status is kept with the body,
// since some of them the database refuses.
struct EdgeCase
{
   const char *name;
   std::vector<std::string> texts;
};

std::vector<EdgeCase> EdgeCases()
{
   return {
       {"edge-zero-then-minus-zero", {"0", "-0"}},
       {"edge-minus-zero-then-zero", {"-0", "0", "-0.0", "0e5"}},
       {"edge-minus-zero-alone", {"-0"}},
       {"edge-single", {"42.5"}},
       {"edge-no-number", {"abc", "1e", "NaN", "", "inf"}},
       {"edge-many", std::vector<std::string>(5000, "0.1")},
       {"edge-subnormal", {"1e-310", "-4.9e-324"}},
       {"edge-underflow", {"1", "1e-400"}},
       {"edge-out-of-range", {"1", "1e400"}},
       {"edge-sum-overflow", {"1e308", "1e308"}},
       {"edge-spread-overflow", {"1e160", "3e160"}},
   };
}

TEST_P(HistoryAnswersTest, BucketsOnTheAggregatesEdgesStayAsKept)
{
   ExecuteSQL((L"DELETE FROM " + table).c_str());
   for (const EdgeCase &c : EdgeCases())
   {
      for (size_t i = 0; i < c.texts.size(); i++)
         store(EPOCH + static_cast<int64_t>(i) * 100, L"'" + std::wstring(c.texts[i].begin(), c.texts[i].end()) + L"'", 0);
      ApiReply reply = Get(reader, ObjectPath(node->getId(), std::to_string(item->getId()) + "/history?maxDataPoints=1&timeFrom=" +
                                                                  InSeconds(EPOCH) + "&timeTo=" + InSeconds(EPOCH + 600000)));
      ExecuteSQL((L"DELETE FROM " + table).c_str());
      EXPECT_EQ(std::to_string(reply.status) + " " + reply.body, KeptAnswer(c.name)) << c.name;
   }
}

INSTANTIATE_TEST_SUITE_P(Layouts, HistoryAnswersTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "SingleTable" : "PerObject"; });
} // namespace
