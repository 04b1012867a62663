// Hash maps: script methods and attributes, key and value lists, and the
// conversion to and from base-library string maps.
#include "container-test-helpers.h"
#include <algorithm>
#include <random>

// Checks hash maps through script methods, attributes and direct calls. The fixture gives its
// tests a map with a=1 and b=[2, 3]; tests that start from another content use ValueTest and build
// their own. Lookups are tried with keys whose text changes, and stored values are read back to
// see that type, text and name survive. The last test runs random stores and removals beside a
// plain list in insertion order, which serves as the reference for content, size and enumeration
// order.
class HashMapTest : public ValueTest
{
 protected:
   OVSL_Value *m_map = nullptr;

   void SetUp() override
   {
      m_map = make("hashmap");
      map()->set(L"a", make("i32 1"));
      map()->set(L"b", make("array 2,3"));
   }
   void TearDown() override
   {
      // Given back before the base class finishes, as the fixture counts the values that return.
      release(m_map);
      ValueTest::TearDown();
   }
   OVSL_HashMap *map() { return m_map->getValueAsHashMap(); }
};

TEST_F(HashMapTest, MethodsCheckTheirArguments)
{
   struct
   {
      const char *method;
      const char *arguments;
      const char *outcome;
   } cases[] = {
       {"contains", "str a", "boolean:true"},
       {"contains", "str z", "boolean:false"},
       {"contains", "array 1", "error 17"},
       {"contains", "", "error 12"},
       {"remove", "str z", "null:"},
       {"remove", "str a|str b", "error 12"},
       {"keys", "", "error 30"},
   };
   for (const auto &c : cases)
      EXPECT_EQ(CallMethod(&m_vm, map(), c.method, c.arguments), c.outcome) << c.method << "(" << c.arguments << ")";
   // None of the calls changed the map: the refused ones had no effect, and removing the absent z
   // gave null without an error.
   EXPECT_EQ(map()->size(), 2);
}

TEST_F(HashMapTest, RemoveHandsBackTheValue)
{
   // The result stays usable after its entry is gone, and the caller of the method owns it.
   EXPECT_EQ(CallMethod(&m_vm, map(), "remove", "str b"), "array:[2, 3]");
   EXPECT_FALSE(map()->contains(L"b"));
   EXPECT_STREQ(m_map->getValueAsMBString(), "{a=1}");
}

TEST_F(HashMapTest, AttributesListKeysAndValuesInMapOrder)
{
   struct
   {
      const char *name;
      const char *outcome;
   } cases[] = {{"size", "int32:2"}, {"keys", "array:[a, b]"}, {"values", "array:[1, [2, 3]]"}};
   for (const auto &c : cases)
   {
      OVSL_Value *attribute = OVSLGetHashMapAttribute(map(), OVSL_Identifier(c.name), &m_vm);
      ASSERT_NE(attribute, nullptr) << c.name;
      EXPECT_EQ(Describe(attribute), c.outcome);
      release(attribute);
   }
   // An unknown name gives nullptr and not a null value, so there is nothing to release.
   EXPECT_EQ(OVSLGetHashMapAttribute(map(), OVSL_Identifier("count"), &m_vm), nullptr);
}

// A key held elsewhere too, as a constant is, keeps its hash between
// lookups: a change of its text must not find the entry of the old one.
TEST_F(HashMapTest, AKeyValueFindsTheEntryOfItsTextAsItIsNow)
{
   map()->set(L"ab", make("i32 5"));
   map()->set(L"12", make("i32 6"));
   OVSL_Value *key = make("str a");
   // The second reference stands for another holder of the key, and is why key is released twice
   // at the end.
   key->incRefCount();
   EXPECT_EQ(Describe(map()->get(key)), "int32:1");
   // The same lookup again, now with whatever hash the first one left in the key.
   EXPECT_EQ(Describe(map()->get(key)), "int32:1");
   OVSL_Value *copy = m_vm.createValue(static_cast<const OVSL_Value *>(key));
   EXPECT_EQ(Describe(map()->get(copy)), "int32:1");
   // The text becomes "ab", so the lookup must move from the entry with 1 to the one with 5. With
   // a hash kept from "a" it would miss or find the wrong entry.
   key->concatenate(L"b", 1);
   EXPECT_EQ(Describe(map()->get(key)), "int32:5");
   key->concatenate(L"c", 1);
   EXPECT_EQ(map()->get(key), nullptr);
   // The copy was made while the text was "a" and does not follow the changes to key.
   EXPECT_EQ(Describe(map()->get(copy)), "int32:1");
   // The same with digits: "1" has no entry, and after "2" is added the key is "12" and finds 6.
   OVSL_Value *number = make("str 1");
   number->incRefCount();
   EXPECT_EQ(map()->get(number), nullptr);
   number->concatenate(L"2", 1);
   EXPECT_EQ(Describe(map()->get(number)), "int32:6");
   release(number);
   release(number);
   release(copy);
   release(key);
   release(key);
}

TEST_F(HashMapTest, ValuesAreCopiesThatDoNotChangeTheMap)
{
   OVSL_Value *values = map()->getValues();
   OVSL_Value *nested = values->getValueAsArray()->get(1);
   // Gives nested an array of its own before the append. Without it the 4 could reach the array
   // the map still holds.
   nested->copyOnWrite();
   nested->getValueAsArray()->append(make("i32 4"));
   EXPECT_STREQ(m_map->getValueAsMBString(), "{a=1, b=[2, 3]}");
   release(values);
}

TEST_F(HashMapTest, StringMapsConvertBothWays)
{
   // The string map is the caller's to delete. It holds texts only, so the array under b becomes
   // "[2, 3]" and comes back below as a string, not as an array.
   StringMap *texts = map()->toStringMap();
   EXPECT_STREQ(texts->get(L"a"), L"1");
   EXPECT_STREQ(texts->get(L"b"), L"[2, 3]");
   OVSL_Value *copy = m_vm.createValue(new OVSL_HashMap(&m_vm, texts));
   EXPECT_EQ(Describe(copy->getValueAsHashMap()->get(L"b")), "string:[2, 3]");
   delete texts;
   release(copy);
}

// Null, booleans and numbers go into the entries without a cell; a value
// with a name or a kept text stays a cell. Either way an entry reads back
// with its exact type, text and name, the cell handed out stays the entry's
// until the entry changes, and copies, texts and removals see the same values.
TEST_F(ValueTest, EntriesReadBackAlikeWhetherKeptInSlotsOrCells)
{
   OVSL_Value *value = make("hashmap");
   OVSL_HashMap *map = value->getValueAsHashMap();
   const char *descriptions[] = {"null", "true", "i32 -7", "u32 4000000000", "i64 -5000000000", "u64 18446744073709551615", "real 2.5", "str 007"};
   std::vector<std::string> expected;
   std::vector<std::wstring> keys;
   for (const char *description : descriptions)
   {
      // Described on a separate value, since taking the text of the stored one could make it keep
      // that text and need a cell.
      OVSL_Value *probe = make(description);
      expected.push_back(Describe(probe));
      release(probe);
      keys.push_back(L"k" + std::to_wstring(keys.size()));
      map->set(keys.back().c_str(), make(description));
   }
   OVSL_Value *named = make("i32 5");
   named->setName("n");
   map->set(L"named", named);
   OVSL_Value *printed = make("real 1.5");
   printed->getValueAsCString();
   map->set(L"printed", printed);
   EXPECT_EQ(m_vm.getLiveValueCount(), 1 + 3) << "the map and the cells of the string, the named and the printed number";

   StringMap *texts = map->toStringMap();
   EXPECT_STREQ(texts->get(L"k5"), L"18446744073709551615");
   EXPECT_STREQ(texts->get(L"k6"), L"2.5");
   delete texts;
   EXPECT_EQ(m_vm.getLiveValueCount(), 1 + 3) << "a string map makes no cells";
   // A null prints as nothing after the equals sign, and the entries come in the order they were
   // stored.
   EXPECT_STREQ(value->getValueAsMBString(), "{k0=, k1=true, k2=-7, k3=4000000000, k4=-5000000000, k5=18446744073709551615, k6=2.5, "
                                             "k7=007, named=5, printed=1.5}");

   OVSL_HashMap copy(*map);
   for (size_t i = 0; i < keys.size(); i++)
   {
      EXPECT_EQ(Describe(map->get(keys[i].c_str())), expected[i]) << i;
      EXPECT_EQ(Describe(copy.get(keys[i].c_str())), expected[i]) << i;
   }
   EXPECT_STREQ(map->get(L"named")->getName(), "n");
   // Reading an entry gives it a cell, and a second read must give the same one. A new key and the
   // removal of k1 must not replace it.
   OVSL_Value *cell = map->get(L"k2");
   EXPECT_EQ(map->get(L"k2"), cell);
   map->set(L"other", make("i32 1"));
   map->remove(L"k1");
   EXPECT_EQ(map->get(L"k2"), cell) << "a cell handed out stays the entry's while the entry stays";
   // Keeps the cell alive past the next store, which drops the map's own reference to it. The
   // store must put a new value in the entry and not write into this cell.
   cell->incRefCount();
   map->set(L"k2", make("str x"));
   EXPECT_EQ(Describe(cell), "int32:-7") << "a value held keeps what it was";
   release(cell);
   EXPECT_EQ(CallMethod(&m_vm, map, "remove", "str k4"), "int64:-5000000000");
   EXPECT_EQ(CallMethod(&m_vm, map, "remove", "str k2"), "string:x");
   release(value);
}

namespace
{
typedef std::vector<std::pair<std::wstring, int32_t>> OrderedEntries;

// context is the list to fill. Entries are added as they are visited, so the list also records the
// order, and CONTINUE keeps the enumeration going to the end.
EnumerationCallbackResult CollectEntry(const wchar_t *key, OVSL_Value *value, void *context)
{
   static_cast<OrderedEntries *>(context)->emplace_back(key, value->getValueAsInt32());
   return EnumerationCallbackResult::CONTINUE;
}

OrderedEntries Entries(const OVSL_HashMap &map)
{
   OrderedEntries entries;
   map.forEach(CollectEntry, &entries);
   return entries;
}
} // namespace

using HashMapOrderTest = ValueTest;

// Keys of 2 to 16 characters: short ones sit in the entry, long ones apart.
static std::wstring KeyOf(int k)
{
   // The number makes each key distinct and k % 12 dots vary its length: 12 gives "k12", 23 gives
   // "k23" and eleven dots.
   return L"k" + std::to_wstring(k) + std::wstring(k % 12, L'.');
}

// Random stores and removals against a list kept in insertion order: the map
// must find every key, miss every removed one and enumerate in the same
// order, through growth, holes and their reclaiming, and in its copies.
TEST_F(HashMapOrderTest, MatchesAnInsertionOrderedList)
{
   // A fixed seed gives the same sequence on every run, so the step named in a failure can be
   // reached again.
   std::mt19937 random(17);
   // Few keys are mostly overwritten, removed and stored again; 700 make the map grow.
   for (int keyCount : {5, 40, 700})
   {
      OVSL_HashMap map(&m_vm);
      OrderedEntries expected;
      for (int step = 1; step <= 6000; step++)
      {
         std::wstring key = KeyOf(static_cast<int>(random() % keyCount));
         auto found = std::find_if(expected.begin(), expected.end(), [&](const auto &entry) { return entry.first == key; });
         // About one step in three removes, often a key that is absent, which must change nothing.
         // Stores outnumber removals, so the map fills up.
         if (random() % 3 == 0)
         {
            map.remove(key.c_str());
            if (found != expected.end())
               expected.erase(found);
         }
         else
         {
            map.set(key.c_str(), m_vm.createValue(static_cast<int32_t>(step)));
            // Storing to a present key changes its value but keeps its place. A key that was
            // removed and stored again goes to the end.
            if (found != expected.end())
               found->second = step;
            else
               expected.emplace_back(key, step);
         }
         // The full comparison is costly, so it runs at every 500th step, twelve times for each
         // key count.
         if (step % 500 != 0)
            continue;
         ASSERT_EQ(Entries(map), expected) << keyCount << " keys, step " << step;
         ASSERT_EQ(map.size(), static_cast<int>(expected.size()));
         // Goes through every possible key, so removed and never stored ones are looked up as
         // well.
         for (int k = 0; k < keyCount; k++)
         {
            std::wstring probe = KeyOf(k);
            bool present = std::any_of(expected.begin(), expected.end(), [&](const auto &entry) { return entry.first == probe; });
            ASSERT_EQ(map.contains(probe.c_str()), present) << keyCount << " keys, step " << step << ", key " << k;
         }
         OVSL_HashMap copy(map);
         ASSERT_EQ(Entries(copy), expected);
      }
   }
}
