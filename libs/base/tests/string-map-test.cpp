// String maps: set, get and remove, insertion order, growth, the bound of the small form, keys
// without case, typed reads, copies, object and shared maps, UTF-8 keys and value destructors.
#include <gtest/gtest.h>
#include "ovstrmap.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

TEST(StringMap, SetGetReplaceRemove)
{
   StringMap map;
   EXPECT_TRUE(map.isEmpty());
   EXPECT_EQ(map.get(L"absent"), nullptr);
   // A null key is a valid question that finds nothing, unlike the empty key below, which can be
   // stored.
   EXPECT_EQ(map.get(nullptr), nullptr);

   map.set(L"one", L"1");
   map.set(L"two", L"2");
   map.set(L"", L"empty key");
   map.set(L"null", static_cast<const wchar_t *>(nullptr));
   map.set(L"one", L"uno");
   // Five calls leave four entries, because the second set of \"one\" replaces its value.
   EXPECT_EQ(map.size(), 4);
   EXPECT_STREQ(map.get(L"one"), L"uno");
   EXPECT_STREQ(map.get(L""), L"empty key");
   // get() returns null both for a stored null and for a missing key; contains() tells the two
   // apart.
   EXPECT_TRUE(map.contains(L"null"));
   EXPECT_EQ(map.get(L"null"), nullptr);
   EXPECT_EQ(map.get(L"ONE"), nullptr);

   map.remove(L"two");
   map.remove(L"never there");
   EXPECT_FALSE(map.contains(L"two"));
   EXPECT_EQ(map.size(), 3);
   map.clear();
   EXPECT_TRUE(map.isEmpty());
}

TEST(StringMap, EnumerationKeepsInsertionOrder)
{
   StringMap map;
   const wchar_t *keys[] = {L"zeta", L"alpha", L"mid", L"beta"};
   for (const wchar_t *k : keys)
      map.set(k, k);
   map.set(L"alpha", L"again"); // keeps its place
   map.remove(L"mid");

   std::vector<std::wstring> seen;
   for (auto kv : map)
      seen.push_back(std::wstring(kv.key) + L"=" + kv.value);
   // The removal closes the gap without reordering, and the replaced value shows up at the place
   // of its first insertion.
   EXPECT_EQ(seen, (std::vector<std::wstring>{L"zeta=zeta", L"alpha=again", L"beta=beta"}));
   EXPECT_STREQ(map.keys().join(L",").cstr(), L"zeta,alpha,beta");
}

// Thousands of keys make the index grow many times over; every key must stay
// reachable, in insertion order, through removals and a change of case rule.
TEST(StringMap, LargeMapKeepsEveryKeyAcrossGrowth)
{
   StringMap map;
   const int count = 20000;
   for (int i = 0; i < count; i++)
      map.set((L"Key" + std::to_wstring(i)).c_str(), std::to_wstring(i).c_str());
   // Every third key goes, from 0 to 19998, which leaves holes all over the range before the index
   // is rebuilt.
   for (int i = 0; i < count; i += 3)
      map.remove((L"Key" + std::to_wstring(i)).c_str());
   // The numbers keep all keys distinct without regard to case, so this re-indexes the entries but
   // merges none.
   map.setIgnoreCase(true);

   int expected = 0;
   for (auto kv : map)
   {
      // Steps over a removed number: after 1 and 2 comes 3, which becomes 4. One step is enough,
      // as two multiples of three are never neighbours.
      if (expected % 3 == 0)
         expected++;
      ASSERT_EQ(std::wstring(kv.key), L"Key" + std::to_wstring(expected));
      expected++;
   }
   // The division rounds up to the number of removed keys: 20002 / 3 is 6667, so 13333 entries
   // remain.
   EXPECT_EQ(map.size(), count - (count + 2) / 3);
   for (int i = 0; i < count; i++)
   {
      // The keys were stored as \"Key\", so the upper-case spelling finds them only through the
      // new case rule.
      const wchar_t *value = map.get((L"KEY" + std::to_wstring(i)).c_str());
      if (i % 3 == 0)
         EXPECT_EQ(value, nullptr) << i;
      else
         EXPECT_EQ(value, std::to_wstring(i)) << i;
   }
}

// A map changes form as it grows past its inline entries and as it empties
// again; at every size around that bound, removals anywhere and keys set
// again must keep lookups and insertion order as a plain list of pairs does.
TEST(StringMap, OrderAndLookupsAcrossTheSmallFormBound)
{
   // The model is the reference: a plain vector of pairs that gets each change the map gets, in
   // the same order.
   typedef std::vector<std::pair<std::wstring, std::wstring>> Model;
   auto check = [](const StringMap &map, const Model &model, const std::string &where)
   {
      // Enumeration and lookup are checked separately, since a map can list an entry in the right
      // place and still fail to find it by key.
      Model seen;
      for (auto kv : map)
         seen.emplace_back(kv.key, kv.value);
      EXPECT_EQ(seen, model) << where;
      EXPECT_EQ(map.size(), static_cast<int>(model.size())) << where;
      EXPECT_EQ(map.isEmpty(), model.empty()) << where;
      for (const auto &[key, value] : model)
         EXPECT_STREQ(map.get(key.c_str()), value.c_str()) << where;
   };

   // Every combination runs with and without placeEntriesInObjectMemory(), at one below, exactly
   // at and one above the bound, and at three times the bound.
   for (bool inObjectMemory : {false, true})
      for (int count :
           {StringMapBase::SMALL_SIZE - 1, StringMapBase::SMALL_SIZE, StringMapBase::SMALL_SIZE + 1, 3 * StringMapBase::SMALL_SIZE})
      {
         // Removes the first, a middle and the last entry in turn, as each leaves a different set
         // of entries to keep in order.
         for (int removed : {0, count / 2, count - 1})
         {
            std::string where = std::string(inObjectMemory ? "object memory, " : "") + "count " + std::to_string(count) + ", removed " +
                                std::to_string(removed);
            StringMap map;
            if (inObjectMemory)
               map.placeEntriesInObjectMemory();
            Model model;
            for (int i = 0; i < count; i++)
            {
               std::wstring key = L"k" + std::to_wstring(i);
               map.set(key.c_str(), key.c_str());
               model.emplace_back(key, key);
            }
            // Replacing a value must not move the entry, so the model changes its first pair in
            // place. When removed is 0, this replaced entry is also the one taken out.
            map.set(L"k0", L"again");
            model[0].second = L"again";
            map.remove(model[removed].first.c_str());
            EXPECT_EQ(map.get(model[removed].first.c_str()), nullptr) << where;
            model.erase(model.begin() + removed);
            check(map, model, where);

            // A key added after a removal has to come last, not in the place that became free.
            map.set(L"late", L"1");
            model.emplace_back(L"late", L"1");
            check(map, model, where + ", one added");

            // Removing from the back takes a large map down through every size to zero, so it
            // crosses the bound from above as well.
            while (!model.empty())
            {
               map.remove(model.back().first.c_str());
               model.pop_back();
            }
            check(map, model, where + ", emptied");
            // An emptied map must take new entries like a fresh one, with nothing left over from
            // its earlier form.
            for (const wchar_t *key : {L"x", L"y"})
            {
               map.set(key, key);
               model.emplace_back(key, key);
            }
            check(map, model, where + ", refilled");

            // The move must carry over the entries in order wherever they were kept, and leave the
            // source empty.
            StringMap moved(std::move(map));
            check(moved, model, where + ", moved");
            EXPECT_TRUE(map.isEmpty()) << where;
         }
      }
}

// Switching the case rule re-indexes the entries: keys that merge may take a
// map below the inline bound, and a shrunken map back into the array.
TEST(StringMap, IgnoreCaseAcrossTheSmallFormBound)
{
   // Builds the expected text of keys().join(): keyList(1, 4) gives \"Key1,Key2,Key3\".
   auto keyList = [](int from, int to)
   {
      std::wstring list;
      for (int i = from; i < to; i++)
         list += ((i > from) ? L",Key" : L"Key") + std::to_wstring(i);
      return list;
   };
   // One more than the bound, so the map is still above it after the pairs below have merged, and
   // falls under it only through the later removals.
   const int count = StringMapBase::SMALL_SIZE + 1;
   for (bool inObjectMemory : {false, true})
   {
      StringMap map;
      if (inObjectMemory)
         map.placeEntriesInObjectMemory();
      for (int i = 0; i < count; i++)
      {
         map.set((L"Key" + std::to_wstring(i)).c_str(), L"mixed");
         map.set((L"KEY" + std::to_wstring(i)).c_str(), L"upper");
      }
      // Both strings are allocated for this call and pass to the map, so the test does not free
      // them.
      map.setPreallocated(MemCopyStringW(L"given"), MemCopyStringW(L"own key"));
      map.setIgnoreCase(true);
      // The 2 * count spellings merge into count entries, and \"given\" adds one more.
      EXPECT_EQ(map.size(), count + 1) << inObjectMemory;
      // The upper-case key was set later, so its value wins, while the spelling stays that of the
      // earlier key, as the list of keys below shows.
      EXPECT_STREQ(map.get(L"key0"), L"upper") << inObjectMemory;
      EXPECT_STREQ(map.get(L"GIVEN"), L"own key") << inObjectMemory;
      map.remove(L"given");
      EXPECT_EQ(map.keys().join(L",").cstr(), keyList(0, count)) << inObjectMemory;
      map.remove(L"key0");
      // With the first and last key gone, count - 2 entries remain, one less than the bound, when
      // the case rule is switched back.
      map.remove((L"KEY" + std::to_wstring(count - 1)).c_str());
      map.setIgnoreCase(false);
      EXPECT_EQ(map.keys().join(L",").cstr(), keyList(1, count - 1)) << inObjectMemory;
      // The merge kept only the spelling \"Key1\", so once case matters again the upper-case form
      // finds nothing.
      EXPECT_EQ(map.get(L"KEY1"), nullptr) << inObjectMemory;
      EXPECT_STREQ(map.get(L"Key1"), L"upper") << inObjectMemory;
   }
}

TEST(StringMap, IgnoreCaseKeys)
{
   StringMap map;
   map.setIgnoreCase(true);
   map.set(L"Name", L"first");
   map.set(L"NAME", L"second");
   EXPECT_EQ(map.size(), 1);
   EXPECT_STREQ(map.get(L"name"), L"second");
   EXPECT_STREQ(map.keys().get(0), L"Name"); // the first spelling is kept
   map.remove(L"nAmE");
   EXPECT_TRUE(map.isEmpty());

   // Switching on a filled map merges keys that become equal; the later wins.
   StringMap exact;
   exact.set(L"Key", L"a");
   exact.set(L"other", L"b");
   exact.set(L"KEY", L"c");
   EXPECT_EQ(exact.size(), 3);
   exact.setIgnoreCase(true);
   EXPECT_EQ(exact.size(), 2);
   EXPECT_STREQ(exact.get(L"key"), L"c");
   EXPECT_STREQ(exact.get(L"OTHER"), L"b");
   // Switching back does not undo the merge: there is one entry, spelled \"Key\", with the later
   // value.
   exact.setIgnoreCase(false);
   EXPECT_STREQ(exact.get(L"Key"), L"c");
   EXPECT_EQ(exact.get(L"key"), nullptr);
}

TEST(StringMap, TypedReadsWithDefaults)
{
   StringMap map;
   map.set(L"int", L"-42");
   map.set(L"hex", L"0x1F");
   map.set(L"big", L"4294967295");
   map.set(L"huge", L"99999999999");
   // The cast selects the 64-bit overload, which stores the number as text like the other values.
   map.set(L"int64", static_cast<int64_t>(-9000000000LL));
   map.set(L"real", L"2.5");
   map.set(L"text", L"abc");
   map.set(L"partly", L"12abc");
   map.set(L"empty", L"");
   map.set(L"yes", L"YES");
   map.set(L"zero", L"0");
   map.set(L"flag", true);
   map.set(L"minus", L"-1");

   EXPECT_EQ(map.getInt32(L"int", 7), -42);
   EXPECT_EQ(map.getInt32(L"hex", 7), 31);
   // 99999999999 does not fit in 32 bits. The result is the default, not a number cut to its low
   // bits; the 64-bit read further down returns it whole.
   EXPECT_EQ(map.getInt32(L"huge", 7), 7);
   EXPECT_EQ(map.getInt32(L"text", 7), 7);
   // The whole text has to be a number: the leading 12 is not used when letters follow it.
   EXPECT_EQ(map.getInt32(L"partly", 7), 7);
   EXPECT_EQ(map.getInt32(L"empty", 7), 7);
   EXPECT_EQ(map.getInt32(L"absent", 7), 7);
   // This is the largest unsigned 32-bit value, so it must still be read and not fall back to the
   // default.
   EXPECT_EQ(map.getUInt32(L"big", 7), 4294967295u);
   EXPECT_EQ(map.getUInt32(L"huge", 7), 7u);
   EXPECT_EQ(map.getInt64(L"int64", 7), -9000000000LL);
   EXPECT_EQ(map.getUInt64(L"huge", 7), 99999999999ULL);
   // A negative text is refused for an unsigned read and does not wrap round to a huge value.
   EXPECT_EQ(map.getUInt64(L"minus", 7), 7ULL);
   EXPECT_DOUBLE_EQ(map.getDouble(L"real", 1.0), 2.5);
   EXPECT_DOUBLE_EQ(map.getDouble(L"text", 1.0), 1.0);
   // Where the text decides, the default passed is the opposite of the expected result, so a
   // fallback would show. A nonzero number such as -42 is true; a text that is neither a number
   // nor a known word gives the default.
   EXPECT_TRUE(map.getBoolean(L"yes", false));
   EXPECT_TRUE(map.getBoolean(L"flag", false));
   EXPECT_FALSE(map.getBoolean(L"zero", true));
   EXPECT_TRUE(map.getBoolean(L"int", false));
   EXPECT_TRUE(map.getBoolean(L"text", true));
   EXPECT_FALSE(map.getBoolean(L"absent", false));
}

TEST(StringMap, CopyAddAllAndPreallocated)
{
   StringMap map;
   map.setIgnoreCase(true);
   map.set(L"a", L"1");
   map.setPreallocated(MemCopyStringW(L"b"), MemCopyStringW(L"2"));
   map.setPreallocated(MemCopyStringW(L"B"), MemCopyStringW(L"3")); // replaces; new key freed

   StringMap copy(map);
   map.set(L"a", L"changed");
   // The copy has its own values, so the change to the source does not reach it. It also takes
   // over the case rule, as \"A\" finds the key \"a\".
   EXPECT_STREQ(copy.get(L"A"), L"1");
   EXPECT_STREQ(copy.get(L"b"), L"3");

   StringMap other;
   other.set(L"b", L"x");
   other.set(L"c", L"y");
   // The receiving map's rule applies: b replaces the existing value and c is new, which makes
   // three entries.
   copy.addAll(other);
   // Adding a map to itself reads the entries it is writing; it must come out unchanged.
   copy.addAll(copy);
   EXPECT_EQ(copy.size(), 3);
   EXPECT_STREQ(copy.get(L"B"), L"x");

   StringMap moved(std::move(copy));
   EXPECT_EQ(moved.size(), 3);
   EXPECT_TRUE(copy.isEmpty());
   // A map that was moved from is empty but still usable, so it can be assigned again.
   copy = moved;
   EXPECT_STREQ(copy.get(L"c"), L"y");
}

namespace
{
// Counts its live objects, so a missing or a double deletion shows up in s_alive; the id tells
// which object a map returned.
struct Counted
{
   static int s_alive;
   int id;
   explicit Counted(int i) : id(i) { s_alive++; }
   ~Counted() { s_alive--; }
};
int Counted::s_alive = 0;
} // namespace

TEST(StringObjectMap, OwnershipDecidesDeletion)
{
   {
      StringObjectMap<Counted> owner(Ownership::True);
      owner.set(L"a", new Counted(1));
      owner.set(L"b", new Counted(2));
      owner.set(L"a", new Counted(3)); // old value deleted
      EXPECT_EQ(Counted::s_alive, 2);
      Counted *same = owner.get(L"b");
      owner.set(L"b", same); // storing the same object again must not delete it
      EXPECT_EQ(owner.get(L"b")->id, 2);
      // The last argument hands the allocated key over to the map, so the test does not free it.
      owner.setObject(MemCopyStringW(L"c"), new Counted(4), true);
      EXPECT_EQ(owner.get(L"c")->id, 4);
      // Unlike remove(), unlink() takes the entry out without deleting the object, even in an
      // owning map, so the test has to delete it.
      Counted *taken = owner.unlink(L"a");
      EXPECT_EQ(owner.size(), 2);
      EXPECT_EQ(owner.getObject(L"a"), nullptr);
      delete taken;
      owner.remove(L"b");
      // Objects 1, 2 and 3 are gone by now; only number 4 under \"c\" is left, which is also why
      // the sum below is 4.
      EXPECT_EQ(Counted::s_alive, 1);

      int sum = 0;
      for (auto kv : owner)
         sum += kv.value->id;
      EXPECT_EQ(sum, 4);
   }
   EXPECT_EQ(Counted::s_alive, 0);

   // This object lives on the stack, so a map that deleted it would corrupt memory.
   Counted kept(9);
   {
      StringObjectMap<Counted> view(Ownership::False);
      view.set(L"k", &kept);
      view.remove(L"k");
      // Set again so that the map's destructor, and not just remove(), meets an entry it does not
      // own.
      view.set(L"k", &kept);
   }
   EXPECT_EQ(Counted::s_alive, 1);
}

static bool IsAsciiKey(const char *text)
{
   for (; *text != 0; text++)
      if (static_cast<unsigned char>(*text) >= 0x80)
         return false;
   return true;
}

// FNV-1a over the bytes, as a script hashes its names.
static uint32_t ScriptNameHash(const char *text)
{
   // The multiplication is unsigned and wraps at 32 bits, as the hash requires. An empty text
   // returns this start value unchanged.
   uint32_t hash = 2166136261u;
   for (; *text != 0; text++)
      hash = (hash ^ static_cast<unsigned char>(*text)) * 16777619u;
   return hash;
}

// A UTF-8 key finds what its wide form finds, in every form of the map; an
// ASCII key with its hash given finds the same.
TEST(StringObjectMap, Utf8KeysFindWhatTheirWideFormsFind)
{
   // Longer than a copy kept on the stack.
   const std::wstring longWide = std::wstring(70, L'x') + L"\u00e9";
   // The last character takes two bytes, so the UTF-8 form is 72 bytes long for 71 wide
   // characters.
   const std::string longUtf8 = std::string(70, 'x').append("\xc3\xa9");
   const struct
   {
      const char *name;
      // These are bare pointers; longWide has to outlive the table because its entry points into
      // that string.
      std::vector<const wchar_t *> keys;
      bool ignoreCase;
   } maps[] = {
      {"small", {L"rank", L"gr\u00f6\u00dfe", L""}, false},
      {"small ignoring case", {L"Rank", L"gr\u00f6\u00dfe"}, true},
      {"table", {L"rank", L"gr\u00f6\u00dfe", L"a", L"b", L"c", L"d", longWide.c_str()}, false},
   };
   // \"ran\" and \"rankx\" check that neither a prefix nor a longer text matches \"rank\". One
   // literal is split before its last letter because e is a hex digit and would otherwise be read
   // as part of the escape.
   const std::pair<const char *, const wchar_t *> lookups[] = {
      {"rank", L"rank"}, {"RANK", L"RANK"}, {"ran", L"ran"}, {"rankx", L"rankx"},
      {"gr\xc3\xb6\xc3\x9f" "e", L"gr\u00f6\u00dfe"}, {"", L""}, {"d", L"d"}, {longUtf8.c_str(), longWide.c_str()},
   };
   for (const auto &m : maps)
   {
      StringObjectMap<Counted> map(Ownership::True);
      map.setIgnoreCase(m.ignoreCase);
      for (size_t i = 0; i < m.keys.size(); i++)
         map.set(m.keys[i], new Counted(static_cast<int>(i)));
      for (const auto &[utf8, wide] : lookups)
      {
         // Compares the pointers, so a key missing from a map must give null both ways. The check
         // on \"rank\" after the loop makes sure that the lookups do not agree merely by finding
         // nothing.
         EXPECT_EQ(map.getByUtf8(utf8), map.get(wide)) << m.name << ": " << utf8;
         if (IsAsciiKey(utf8))
            EXPECT_EQ(map.getByAsciiKey(utf8, strlen(utf8), ScriptNameHash(utf8)), map.get(wide)) << m.name << ": " << utf8;
      }
      EXPECT_NE(map.getByUtf8("rank"), nullptr) << m.name;
      EXPECT_EQ(map.getByUtf8(nullptr), nullptr);
   }
}

TEST(StringMapBase, CustomValueDestructorSeesTheMap)
{
   // Static variables can be used in a lambda without a capture. They keep their values between
   // runs in one process, so they are reset before each use.
   static StringMapBase *s_seenMap;
   static int s_released;
   s_seenMap = nullptr;
   s_released = 0;
   {
      StringMapBase map(Ownership::True, [](void *value, StringMapBase *owner) {
         s_seenMap = owner;
         s_released += *static_cast<int *>(value);
         delete static_cast<int *>(value);
      });
      // With false the map must not take over the key, which is a literal here and cannot be
      // freed; the cast only fits the parameter type.
      map.setObject(const_cast<wchar_t *>(L"x"), new int(5), false);
      map.setObject(const_cast<wchar_t *>(L"y"), new int(7), false);
      map.remove(L"x");
      EXPECT_EQ(s_seenMap, &map);
   }
   // remove() released the 5 and the map's destructor the 7, so each value was released exactly
   // once.
   EXPECT_EQ(s_released, 12);
}

TEST(SharedStringObjectMap, HoldsSharedReferences)
{
   auto first = std::make_shared<Counted>(1);
   std::weak_ptr<Counted> watch = first;
   {
      SharedStringObjectMap<Counted> map;
      map.setIgnoreCase(true);
      map.set(L"Node", first);
      // From here on the map holds the only strong reference, and the object lives on through it.
      first.reset();
      EXPECT_EQ(map.get(L"NODE")->id, 1);
      std::shared_ptr<Counted> held = map.getShared(L"node");
      // Replacing the entry drops the map's reference, but held keeps the first object alive until
      // its own reset, after which watch has expired.
      map.set(L"node", std::make_shared<Counted>(2));
      EXPECT_EQ(held->id, 1);
      held.reset();
      EXPECT_TRUE(watch.expired());
      EXPECT_EQ(map.get(L"other"), nullptr);
      EXPECT_EQ(map.getShared(L"other"), nullptr);
      for (auto kv : map)
         EXPECT_EQ(kv.value->id, 2);
   }
   EXPECT_EQ(Counted::s_alive, 0);
}
