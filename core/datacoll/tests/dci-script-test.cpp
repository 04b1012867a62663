// What scripts read of an item through its "DCI" object on a database made
// by the creation script: stored values of each tier, data points and
// aggregates over the item's idata rows, the arguments that are refused,
// the read right on the owner, and the settings a table item has not.
#include "aggregation-fixture.h"
#include "object-script-run.h"

#include <ovcore-datacoll-table.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-server.h>

#include <ovsl-vm.h>
#include <ovthreadpool.h>

#include <string>

namespace
{
constexpr uint32_t ITEM = 931;
constexpr uint32_t TABLE = 932;
constexpr int64_t F = EPOCH / 1000;
// A user id no object grants anything.
constexpr uint32_t STRANGER = 0x7654;

class DCIScriptTest : public AggregationFixture
{
 protected:
   void SetUp() override
   {
      AggregationFixture::SetUp();
      addItem(ITEM, L"60");
      auto table = new DCTable(TABLE, L"Table", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
      ASSERT_TRUE(node->addDCObject(table, false, false));
   }

   // Two days of minute values (the minute of the hour) rolled up into the
   // hourly and daily tiers.
   void storeTwoDaysRolledUp()
   {
      storeMinutes(ITEM, 2);
      BackfillNonTSDBAggregates();
      HourlyDataAggregationRollup(EPOCH + 2 * DAY + 5 * MINUTE);
      DailyDataAggregationRollup(EPOCH + 2 * DAY + HOUR);
   }

   // The script's result with the item as "$d" (F is the first minute, in
   // seconds), as the stranger when asked.
   std::wstring run(const std::wstring &source, uint32_t itemId = ITEM, bool asStranger = false)
   {
      std::wstring program = L"F = " + std::to_wstring(F) + L"; " + source;
      std::shared_ptr<DCObject> dci = node->getDCObjectById(itemId, 0);
      return RunObjectScript(program.c_str(), node, asStranger ? new OVSL_UserSecurityContext(STRANGER, L"test", 0) : nullptr,
                             [&dci](OVSL_VM *vm) { vm->setGlobalVariable(OVSL_Identifier("$d"), dci->createOVSLObject(vm)); });
   }
};

double Number(const std::wstring &text)
{
   return text.empty() ? -999 : std::stod(text);
}
} // namespace

TEST_F(DCIScriptTest, ValuesComeNewestFirstFromTheTierAsked)
{
   storeTwoDaysRolledUp();
   struct Case
   {
      const char *what;
      const wchar_t *source;
      const wchar_t *expected;
   };
   const Case cases[] = {
       {"a short range reads raw values", L"a = $d->getValues(F, F + 240); return a.size .. \":\" .. a[0] .. \":\" .. a[4];", L"5:4:0"},
       {"three arguments keep the automatic tier", L"a = $d->getValues(F, F + 120, false); return a.size .. \":\" .. a[0];", L"3:2"},
       {"raw forces raw values whatever the tier", L"a = $d->getValues(F, F + 120, true, \"daily\"); return a.size .. \":\" .. a[0];",
        L"3:20"},
       {"tier names ignore letter case", L"a = $d->getValues(F, F + 7199, false, \"Hourly\"); return a.size .. \":\" .. a[0];", L"2:29.5"},
       {"an empty tier is the automatic one", L"return $d->getValues(F, F + 60, false, \"\").size;", L"2"},
       {"the daily tier with its maximum",
        L"a = $d->getValues(F, F + 2 * 86400 - 1, false, \"daily\", \"max\"); return a.size .. \":\" .. a[1];", L"2:59"},
       {"RAW names the raw tier", L"return $d->getValues(F, F + 60, false, \"RAW\").size;", L"2"},
       {"data points carry the stored time",
        L"p = $d->getValuesAsDataPoints(F, F + 60); return classof(p[0]) .. \" \" .. p[0]->timestamp .. \" \" .. p[0]->value;",
        L"DataPoint 1767225660000 1"},
       {"nothing stored gives an empty array", L"return $d->getValues(F - 86400, F - 1).size;", L"0"},
       {"a table has no values", L"return $d->getValues(F, F + 60);", L"null"},
       {"minmax is no single value", L"return $d->getValues(F, F + 60, false, \"raw\", \"minmax\");", L"error 12"},
       {"an unknown tier", L"return $d->getValues(F, F + 60, false, \"weekly\");", L"error 12"},
       {"an unknown aggregation", L"return $d->getValues(F, F + 60, false, \"raw\", \"median\");", L"error 12"},
       {"no arguments", L"return $d->getValues();", L"error 12"},
       {"six arguments", L"return $d->getValues(F, F, false, \"raw\", \"avg\", 1);", L"error 12"},
       {"a real as from", L"return $d->getValues(1.5);", L"error 19"},
       {"a text as to", L"return $d->getValuesAsDataPoints(F, \"now\");", L"error 19"},
       {"a tier that is no text", L"return $d->getValues(F, F, false, null);", L"error 17"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(run(c.source, (strstr(c.what, "table") != nullptr) ? TABLE : ITEM), c.expected) << c.what;
}

TEST_F(DCIScriptTest, AggregatesCoverTheRangeGiven)
{
   for (int minute = 0; minute < 5; minute++)
      store(ITEM, EPOCH + minute * MINUTE, std::to_wstring(minute * 10).c_str());
   EXPECT_EQ(Number(run(L"return $d->getMinValue(F, F + 240);")), 0);
   EXPECT_EQ(Number(run(L"return $d->getMaxValue(F, F + 240);")), 40);
   EXPECT_EQ(Number(run(L"return $d->getAverageValue(F + 60, F + 180);")), 20);
   EXPECT_EQ(Number(run(L"return $d->getSumValue(F, F + 240);")), 100);
   // Without an end the range runs to now.
   EXPECT_EQ(Number(run(L"return $d->getMaxValue(F + 120);")), 40);
   EXPECT_EQ(run(L"return $d->getSumValue(F - 600, F - 1);"), L"null");
   EXPECT_EQ(run(L"return $d->getMinValue(1.5);"), L"error 19");
   EXPECT_EQ(run(L"return $d->getMinValue();"), L"error 12");
   EXPECT_EQ(run(L"return $d->getMinValue(F, F, F);"), L"error 12");
   EXPECT_EQ(run(L"return $d->getMinValue(F, F + 240);", TABLE), L"null");
}

// A user without read on the owner gets null for every value, and the
// owner is no object for them; the settings stay readable.
TEST_F(DCIScriptTest, AUserWithoutReadOnTheOwnerGetsNull)
{
   for (int minute = 0; minute < 3; minute++)
      store(ITEM, EPOCH + minute * MINUTE, L"7");
   const wchar_t *const sources[] = {
       L"return $d->getValues(F, F + 120);",
       L"return $d->getValuesAsDataPoints(F, F + 120);",
       L"return $d->getMaxValue(F, F + 120);",
       L"return $d->detectAnomalies(F, F + 120);",
       L"return $d->owner;",
   };
   for (const wchar_t *source : sources)
   {
      EXPECT_EQ(run(source, ITEM, true), L"null") << source;
      EXPECT_NE(run(source), L"null") << source;
   }
   EXPECT_EQ(run(L"return $d->name .. \"/\" .. $d->ownerId;", ITEM, true), L"Metric/" + std::to_wstring(node->getId()));
   EXPECT_EQ(run(L"return $d->enable(false);", ITEM, true), L"false");
   EXPECT_EQ(node->getDCObjectById(ITEM, 0)->getStatus(), ITEM_STATUS_ACTIVE);
}

TEST_F(DCIScriptTest, SettingsOfSingleValueItemsAreNullForTables)
{
   EXPECT_EQ(
       run(L"return $d->type .. \" \" .. ($d->dataType == null) .. ($d->transformedDataType == null) .. ($d->mappingTableId == null);",
           TABLE),
       L"2 truetruetrue");
   EXPECT_EQ(run(L"return $d->type .. \" \" .. $d->dataType .. \" \" .. $d->mappingTableId;"), L"1 0 0");
   EXPECT_EQ(run(L"return $d->relatedObject;"), L"null");
   node->getDCObjectById(ITEM, 0)->setRelatedObject(node->getId());
   EXPECT_EQ(run(L"return $d->relatedObject->name;"), L"tiers");
   EXPECT_EQ(run(L"return $d->relatedObject;", ITEM, true), L"null");
}

// The descriptor outlives the item; what needs the live item is gone. The
// item's rows are deleted on the main pool.
TEST_F(DCIScriptTest, ADeletedItemKeepsItsSettingsAndLosesItsValues)
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   store(ITEM, EPOCH, L"5");
   EXPECT_EQ(run(L"d = $d; $object->deleteDCI(" + std::to_wstring(ITEM) +
                 L"); return d->name .. \" \" .. d->id .. \" \" .. (d->cachedValue == null) .. (d->getValues(F, F) == null) .. "
                 L"(d->forcePoll() == null);"),
             L"Metric " + std::to_wstring(ITEM) + L" truetruetrue");
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
}

TEST_F(DCIScriptTest, CurrentValuesNeedAnActiveItemWhoseLastCollectionWorked)
{
   DCItem &dci = item(ITEM);
   bool updateStatus;
   ASSERT_EQ(dci.processNewValue(Timestamp::fromMilliseconds(EPOCH), L"42", &updateStatus, false), DCE_SUCCESS);
   EXPECT_EQ(run(L"return $d->cachedValue .. \" \" .. $d->currentValue;"), L"42 42");
   dci.setStatus(ITEM_STATUS_DISABLED, false, false);
   EXPECT_EQ(run(L"return $d->cachedValue .. \" \" .. ($d->currentValue == null) .. ($d->currentRawValue == null);"), L"42 truetrue");
}
