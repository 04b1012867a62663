// A target's row in dc_targets on a database made by the creation script:
// the geo area text as it is read and written, the row left alone by a save
// without the target's change bit, and the per-object data tables of older
// layouts and of aggregates that the load notes.
#include "core-db-environment.h"
#include "dc-test-fixture.h"
#include "log-capture.h"
#include "objects/tests/persist-test-object.h"

#include <ovcore-datacoll-target.h>
#include <ovcore-objects.h>

#include <string>
#include <vector>

namespace
{
// Opens the protected runtime flags to the tests, since the load records there which data tables
// it found.
class LoadedNode : public Node
{
 public:
   uint32_t runtimeFlags() const { return m_runtimeFlags; }
};

// Tests change and save one node, then read the result back through separate objects, so what they
// compare comes from the database and not from the node's memory.
class TargetPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      node = Insert(std::make_shared<Node>(L"stored", Address(L"10.5.0.1"), 0));
   }
   void TearDown() override { ResetObjectStore(); }

   void setSettings(int16_t mode, std::vector<uint32_t> areas, uint32_t proxy) { ModifyTargetSettings(*node, mode, areas, proxy); }

   std::wstring storedRow()
   {
      // Reads the raw columns and joins them as mode|areas|proxy, for example "2|12,7,30|4711".
      // This checks the written text without relying on the code that parses it.
      std::wstring where = L" FROM dc_targets WHERE id=" + std::to_wstring(node->getId());
      return QueryValue((L"SELECT geolocation_ctrl_mode" + where).c_str()) + L"|" + QueryValue((L"SELECT geo_areas" + where).c_str()) + L"|" +
             QueryValue((L"SELECT web_service_proxy" + where).c_str());
   }

   std::shared_ptr<LoadedNode> load()
   {
      // A new object for each call, not inserted into the object store, where the saved node with
      // the same identifier already lives.
      auto loaded = std::make_shared<LoadedNode>();
      PooledConnection hdb;
      StatementCache cache;
      EXPECT_TRUE(loaded->loadFromDatabase(hdb, node->getId(), cache.slots));
      return loaded;
   }

   static std::vector<uint32_t> Areas(const DataCollectionTarget &target)
   {
      // Kept in a local variable so that both iterators below belong to the same array.
      IntegerArray<uint32_t> areas = target.getGeoAreas();
      return std::vector<uint32_t>(areas.begin(), areas.end());
   }

   std::shared_ptr<Node> node;
};
} // namespace

TEST_F(TargetPersistenceTest, SettingsRoundTripAndMalformedAreaPiecesAreSkipped)
{
   setSettings(GEOLOCATION_ALLOWED_AREAS, {12, 7, 30}, 4711);
   ASSERT_TRUE(SaveInTransaction(*node));
   // The areas keep the order in which they were set; they are not sorted.
   EXPECT_EQ(storedRow(), L"2|12,7,30|4711");
   std::shared_ptr<LoadedNode> loaded = load();
   EXPECT_EQ(loaded->getGeoLocationControlMode(), GEOLOCATION_ALLOWED_AREAS);
   EXPECT_EQ(Areas(*loaded), (std::vector<uint32_t>{12, 7, 30}));
   EXPECT_EQ(loaded->getWebServiceProxy(), 4711u);

   // Of the five pieces, 5 and 7 survive despite the blanks around them. The empty piece, the
   // letter and the zero are dropped without failing the load.
   ExecuteSQL((L"UPDATE dc_targets SET geo_areas=' 5,,x,0,7 ' WHERE id=" + std::to_wstring(node->getId())).c_str());
   EXPECT_EQ(Areas(*load()), (std::vector<uint32_t>{5, 7}));
}

TEST_F(TargetPersistenceTest, AnEmptyAreaListIsStoredAsEmptyText)
{
   setSettings(GEOLOCATION_NO_CONTROL, {}, 0);
   ASSERT_TRUE(SaveInTransaction(*node));
   EXPECT_EQ(storedRow(), L"0||0");
   EXPECT_TRUE(Areas(*load()).empty());
}

TEST_F(TargetPersistenceTest, AListLongerThanTheColumnKeepsTheAreasThatFitWhole)
{
   std::vector<uint32_t> areas;
   // A list of n six-digit identifiers takes 7n - 1 characters: 285 need 1,994 and one more would
   // need 2,001. The cut falls between identifiers, so the stored list is an exact beginning of
   // the original and never ends in a shortened number.
   for (uint32_t area = 100000; area < 100400; area++)
      areas.push_back(area);
   setSettings(GEOLOCATION_ALLOWED_AREAS, areas, 0);
   ASSERT_TRUE(SaveInTransaction(*node));
   std::vector<uint32_t> stored = Areas(*load());
   EXPECT_EQ(stored.size(), 285u) << "285 identifiers of six digits and their commas fill 1,994 characters";
   EXPECT_EQ(stored, std::vector<uint32_t>(areas.begin(), areas.begin() + stored.size()));
}

TEST_F(TargetPersistenceTest, ASaveWithoutTheTargetsChangeBitLeavesTheRowAlone)
{
   setSettings(GEOLOCATION_RESTRICTED_AREAS, {9}, 3);
   ASSERT_TRUE(SaveInTransaction(*node));
   // Ends the save cycle, which clears the change bits the settings had set.
   node->endSave(node->beginSave());

   // The new settings stay in memory but their change bit is cleared without a save, so the node
   // and its row now differ. Renaming then marks a different change, which gives the save
   // something else to write.
   setSettings(GEOLOCATION_ALLOWED_AREAS, {1, 2}, 8);
   node->endSave(node->beginSave());
   node->setName(L"renamed");
   ASSERT_EQ(node->getModified() & CHANGE_DC_TARGET, 0u);
   ASSERT_TRUE(SaveInTransaction(*node));
   EXPECT_EQ(storedRow(), L"1|9|3");
}

TEST_F(TargetPersistenceTest, TheLoadNotesTheDataTablesOfOlderLayoutsAndAggregates)
{
   setSettings(GEOLOCATION_NO_CONTROL, {}, 0);
   ASSERT_TRUE(SaveInTransaction(*node));
   // A first load without extra tables shows that the bits under this mask start at zero, so
   // whatever appears later comes from the tables created below.
   EXPECT_EQ(load()->runtimeFlags() & 0xF0, 0u);

   std::wstring id = std::to_wstring(node->getId());
   // Only the table name counts: its ending is the object's identifier, and a single column is
   // enough.
   ExecuteSQL((L"CREATE TABLE idata_v5_" + id + L" (item_id integer)").c_str());
   ExecuteSQL((L"CREATE TABLE idata_1d_" + id + L" (item_id integer)").c_str());
   LogCapture log;
   // Comparing the whole masked value also shows that no flag is set for a table that does not
   // exist.
   EXPECT_EQ(load()->runtimeFlags() & 0xF0, ODF_HAS_IDATA_V5_TABLE | ODF_HAS_IDATA_1D_TABLE);
   EXPECT_TRUE(log.contains(L"DataCollectionTarget::loadFromDatabase(stored [" + id + L"]): Found idata_v5 table"));
   EXPECT_FALSE(log.contains(L"Found tdata_v5 table"));
   // TearDown only resets the object store, so the test has to drop its tables itself. Otherwise a
   // later node with the same identifier would find them.
   ExecuteSQL((L"DROP TABLE idata_v5_" + id).c_str());
   ExecuteSQL((L"DROP TABLE idata_1d_" + id).c_str());
}
