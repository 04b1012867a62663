// The exact texts of the answers that dashboards read most: history (raw,
// cached, bucketed), last values of an object and across objects, object
// search and listing, on a fixed data set whose names and values hold
// quotes, control characters and non-ASCII text. Each answer is held in
// fixtures/answers/ beside this file and must come back byte for byte, so
// a change to how the answers are written cannot change what clients read.
// Identifiers, GUIDs and modification times differ from run to run and are
// replaced by names before the comparison.
#include "datacoll-fixture.h"

#include "core-db-environment.h"

#include <ovcore-classes-container.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace
{
// In milliseconds, the unit of EPOCH and of the stored timestamps.
constexpr int64_t MINUTE = 60000;

// The history queries take whole seconds while the test data is kept in milliseconds. The division
// drops a remainder, so 60999 gives "60".
std::string Seconds(int64_t ms)
{
   return std::to_string(ms / 1000);
}

// Binary mode keeps line endings as they are stored, which a byte for byte comparison needs. A
// file that cannot be opened yields an empty string, so the comparison fails and the test does not
// pass by accident.
std::string Golden(const std::string &name)
{
   std::ifstream file(std::string(ANSWER_FIXTURES) + "/" + name + ".json", std::ios::binary);
   std::stringstream text;
   text << file.rdbuf();
   return text.str();
}

// SetUp builds the fixed data set, and normalized() takes out of an answer what differs between
// runs, so that the rest can be compared with the text on disk.
class AnswerTextsTest : public DataCollectionApiTest
{
 protected:
   void SetUp() override
   {
      // The base goes first, because node and reader used below are inherited from it.
      DataCollectionApiTest::SetUp();
      group = Insert(std::make_shared<Container>(L"answers group \u00e4"));
      node->setName(L"answers-node \"east\" \u00e9\u4e2d\x01");
      node->setAlias(L"alias\\back \u00fc");
      NetObj::linkObjects(group, node);
      group->setUserAccess(reader.id, OBJECT_ACCESS_READ);
      node->setUserAccess(reader.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_ALARMS);
      // The reader is given no access to this node here, though its name contains the word that
      // the name search asks for. The listings and the search are therefore also run with an
      // object outside the reader's grants.
      Insert(std::make_shared<Node>(L"answers-hidden", Address(L"10.61.0.2"), 0));

      numeric = AddItem(node, L"Temperature \u00b0C");
      text = AddItem(node, L"Banner", DCI_DATA_TYPE_STRING);
      disks = AddTable(node, L"Disks");
      // Filled once the objects and items exist, since their identifiers are assigned at run time.
      // normalized() looks them up here.
      names = {{node->getId(), "NODE"},      {group->getId(), "GROUP"}, {numeric->getId(), "NUMERIC"},
               {text->getId(), "TEXT"},      {disks->getId(), "DISKS"}};

      // The values include a negative one, one in exponent form and one with seventeen significant
      // digits, so a change in how numbers are written shows in the text. They lie one minute
      // apart, from EPOCH to EPOCH + 5 minutes.
      const char *numbers[] = {"0.1", "2.5", "-3", "17", "1e21", "0.30000000000000004"};
      for (int n = 0; n < 6; n++)
         store(*numeric, EPOCH + n * MINUTE, numbers[n]);
      // Between them the texts hold a quote, a backslash, a tab, a line break, a control character
      // and UTF-8 sequences of two, three and four bytes, each of which the JSON writer has to
      // escape or pass through unchanged.
      const char *texts[] = {"plain", "quote \" back \\ slash", "tab\tnew\nline\x01", "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"};
      for (int n = 0; n < 4; n++)
         store(*text, EPOCH + n * MINUTE, texts[n]);

      // Newer than the stored rows, which the ranges below end before.
      Collect(node, numeric, L"42", EPOCH + 60 * MINUTE);
      Collect(node, text, L"last \"\u00fc\"\x02", EPOCH + 61 * MINUTE);
      CollectDisks(node, disks, EPOCH + 62 * MINUTE);
   }
   void TearDown() override
   {
      // store() writes straight into the tables, so the rows are removed here before the base
      // takes down the rest.
      ExecuteSQL(L"DELETE FROM idata");
      ExecuteSQL(L"DELETE FROM tdata");
      DataCollectionApiTest::TearDown();
   }

   // Inserts one history row directly, without going through collection, so the value reaches the
   // table exactly as given and at the chosen time.
   static void store(const DCObject &item, int64_t at, const char *value)
   {
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_statement_t *insert =
          DBPrepare(hdb, L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (?,?,?,'')");
      ASSERT_NE(insert, nullptr);
      DBBind(insert, 1, DB_SQLTYPE_INTEGER, item.getId());
      DBBind(insert, 2, DB_SQLTYPE_BIGINT, at);
      // The String is a temporary that is gone after this statement, while DBExecute reads the
      // binding later, hence the transient binding.
      DBBind(insert, 3, DB_SQLTYPE_VARCHAR, String(value).cstr(), DB_BIND_TRANSIENT);
      EXPECT_TRUE(DBExecute(insert));
      DBFreeStatement(insert);
      DBConnectionPoolReleaseConnection(hdb);
   }

   // The body with the run's identifiers named, its GUIDs and its objects'
   // modification times (whole seconds, where collected times carry
   // milliseconds) replaced.
   std::string normalized(const std::string &body) const
   {
      // Matches only numeric members written with a space after the colon. If the node has
      // identifier 57, "id": 57 becomes "id": NODE, without quotes.
      static const std::regex identifier("\"(id|ownerId|objectId)\": ([0-9]+)");
      std::string out;
      auto last = body.cbegin();
      // Copies the text between matches unchanged; last marks where the previous match ended, and
      // the tail is appended after the loop.
      for (std::sregex_iterator match(body.begin(), body.end(), identifier), end; match != end; ++match)
      {
         out.append(last, (*match)[0].first);
         // An identifier that is not in the map keeps its number, so an unexpected object in an
         // answer shows up as a difference.
         auto named = names.find(std::stoul((*match)[2].str()));
         out += "\"" + (*match)[1].str() + "\": " + ((named != names.end()) ? named->second : (*match)[2].str());
         last = (*match)[0].second;
      }
      out.append(last, body.cend());
      out = std::regex_replace(out, std::regex("\"guid\": \"[^\"]*\""), "\"guid\": \"GUID\"");
      // The time part of the pattern allows digits and colons but no dot: "T10:00:00Z" is
      // replaced, while "T10:00:00.000Z" stays and is compared.
      return std::regex_replace(out, std::regex("\"timestamp\": \"[0-9-]+T[0-9:]+Z\""), "\"timestamp\": \"MODIFIED\"");
   }

   std::string history(const DCObject &item, const std::string &query) const
   {
      return ObjectPath(node->getId(), std::to_string(item.getId()) + "/history" + query);
   }
   // The cell text is spliced in before the closing brace and so must begin with a comma when
   // given.
   static std::string bulkItem(uint32_t objectId, uint32_t dciId, const std::string &cell = "")
   {
      return "{\"objectId\":" + std::to_string(objectId) + ",\"dciId\":" + std::to_string(dciId) + cell + "}";
   }

   std::shared_ptr<Container> group;
   std::shared_ptr<DCObject> numeric, text, disks;
   std::map<uint32_t, std::string> names;
};
} // namespace

TEST_F(AnswerTextsTest, EveryAnswerIsTheTextHeld)
{
   // Starts with "&", so it can only follow a first parameter. Ten minutes cover the stored rows
   // and end well before the values collected at 60 minutes and later.
   const std::string range = "&timeFrom=" + Seconds(EPOCH) + "&timeTo=" + Seconds(EPOCH + 10 * MINUTE);
   // Besides two plain items and one table cell, the request names an instance "x", a table
   // without a column, an unknown item and an unknown object. The answer must still be 200 as a
   // whole.
   const std::string bulk = "{\"items\":[" + bulkItem(node->getId(), numeric->getId()) + "," + bulkItem(node->getId(), text->getId()) +
                            "," + bulkItem(node->getId(), disks->getId(), ",\"column\":\"FREE\",\"instance\":\"d\"") + "," +
                            bulkItem(node->getId(), disks->getId(), ",\"column\":\"FREE\",\"instance\":\"x\"") + "," +
                            bulkItem(node->getId(), disks->getId()) + "," + bulkItem(node->getId(), 999999) + "," +
                            bulkItem(999999, numeric->getId()) + "]}";
   struct Case
   {
      const char *name;
      const char *method;
      std::string path;
      std::string body;
   };
   // The names double as file names for Golden(). The cached case gives no time range, the empty
   // one ends a minute before the first stored row, and the alias search passes through two levels
   // of escaping: the server receives \BACK, to be found in alias\back.
   const Case cases[] = {
       {"history-raw-numbers", "GET", history(*numeric, "?tier=raw" + range), ""},
       {"history-raw-texts", "GET", history(*text, "?tier=raw" + range), ""},
       {"history-raw-limited", "GET", history(*text, "?maxRows=2&timeTo=" + Seconds(EPOCH + 10 * MINUTE)), ""},
       {"history-cached", "GET", history(*text, "?maxRows=1"), ""},
       {"history-buckets", "GET", history(*numeric, "?maxDataPoints=3" + range), ""},
       {"history-empty", "GET", history(*numeric, "?timeFrom=" + Seconds(EPOCH - 10 * MINUTE) + "&timeTo=" + Seconds(EPOCH - MINUTE)), ""},
       {"current-values", "GET", ObjectPath(node->getId(), "current-values"), ""},
       {"current-values-bulk", "POST", "/v1/data-collection/current-values", bulk},
       {"search-by-name", "POST", "/v1/objects/search", "{\"name\":\"ANSWERS\"}"},
       {"search-by-alias", "POST", "/v1/objects/search", "{\"name\":\"\\\\BACK \u00fc\"}"},
       {"search-none", "POST", "/v1/objects/search", "{\"name\":\"no such object\"}"},
       {"objects", "GET", "/v1/objects", ""},
       {"objects-children", "GET", "/v1/objects?parent=" + std::to_string(group->getId()), ""},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Request(reader, c.method, c.path, c.body);
      EXPECT_EQ(reply.status, 200) << c.name;
      EXPECT_EQ(normalized(reply.body), Golden(c.name)) << c.name;
   }
}
