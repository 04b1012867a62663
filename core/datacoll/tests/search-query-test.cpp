// Search queries over a fixed set of items on one node: words, phrases,
// attribute filters, negations and letter case, each query with the names
// of the items it finds.
#include "dc-test-fixture.h"

#include <ovcore-dc-services-search.h>

#include <string>
#include <vector>

namespace
{
// Runs a table of query texts against four items and compares the names found with the expected
// string. The fixture fills the item list for each test, after the base fixture's own set-up, and
// asks the parsed query about one item at a time. Names come out in the order the items were
// added, so the expected strings keep that order too.
class SearchQueryTest : public DataCollectionTest
{
 protected:
   std::vector<std::shared_ptr<CountingItem>> items;

   void SetUp() override
   {
      DataCollectionTest::SetUp();
      add(L"System.CPU.Load", L"CPU load average");
      add(L"System.CPU.Idle", L"Idle CPU time");
      add(L"Disk.Free", L"Free disk space on -idle volume");
      // The hyphen decides what this item answers to: the words load and cpu both find it, but the
      // phrase "cpu load" does not.
      add(L"Test.Counter", L"cpu-load test counter");
   }

   void add(const wchar_t *name, const wchar_t *description)
   {
      auto item = makeItem(name);
      item->setDescription(description);
      items.push_back(item);
   }

   // The names of the items the query matches, joined by spaces.
   std::wstring found(const wchar_t *text)
   {
      SearchQuery query{String(text)};
      std::wstring names;
      for (const auto &item : items)
      {
         if (!query.match(*item))
            continue;
         if (!names.empty())
            names += L" ";
         names += item->getName().cstr();
      }
      return names;
   }
};
} // namespace

TEST_F(SearchQueryTest, QueriesFindTheItemsTheirWordsPhrasesAndFiltersDescribe)
{
   const std::wstring all = L"System.CPU.Load System.CPU.Idle Disk.Free Test.Counter";
   // A comma in a filter asks for both parts: name:cpu,load leaves out System.CPU.Idle. Negated,
   // either part is enough to exclude: not name:cpu,test drops the first two items for cpu and the
   // last for test. A hyphen negates a filter but is plain text before a word, so -idle finds only
   // Disk.Free.
   struct Case
   {
      const wchar_t *query;
      std::wstring names;
   } cases[] = {
       {L"", all},
       {L"   ", all},
       {L"load cpu", L"System.CPU.Load Test.Counter"},
       {L"LOAD Cpu", L"System.CPU.Load Test.Counter"},
       {L"\"cpu load\"", L"System.CPU.Load"},
       {L"\"CPU LOAD\"", L"System.CPU.Load"},
       {L"cpu not idle", L"System.CPU.Load Test.Counter"},
       {L"NOT \"cpu load\" cpu", L"System.CPU.Idle Test.Counter"},
       {L"-idle", L"Disk.Free"},
       {L"name:system,cpu", L"System.CPU.Load System.CPU.Idle"},
       {L"NAME:cpu,load", L"System.CPU.Load"},
       {L"-name:cpu", L"Disk.Free Test.Counter"},
       {L"not name:cpu,test", L"Disk.Free"},
       {L"owner:x", all},
       {L"-owner:x", all},
       {L"name: cpu", L"System.CPU.Load System.CPU.Idle Test.Counter"},
       {L"sourceNode:HOST free", L"Disk.Free"},
       {L"-sourcenode:host", L""},
       {L"free \"disk spa", L"Disk.Free"},
       {L"cpu\tload", L""},
   };
   for (const Case &c : cases)
      EXPECT_EQ(found(c.query), c.names) << c.query;
}
