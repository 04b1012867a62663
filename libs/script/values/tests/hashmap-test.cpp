// Hash maps: script methods and attributes, key and value lists, and the
// conversion to and from base-library string maps.
#include "container-test-helpers.h"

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
   EXPECT_EQ(map()->size(), 2);
}

TEST_F(HashMapTest, RemoveHandsBackTheValue)
{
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
   EXPECT_EQ(OVSLGetHashMapAttribute(map(), OVSL_Identifier("count"), &m_vm), nullptr);
}

TEST_F(HashMapTest, ValuesAreCopiesThatDoNotChangeTheMap)
{
   OVSL_Value *values = map()->getValues();
   OVSL_Value *nested = values->getValueAsArray()->get(1);
   nested->copyOnWrite();
   nested->getValueAsArray()->append(make("i32 4"));
   EXPECT_STREQ(m_map->getValueAsMBString(), "{a=1, b=[2, 3]}");
   release(values);
}

TEST_F(HashMapTest, StringMapsConvertBothWays)
{
   StringMap *texts = map()->toStringMap();
   EXPECT_STREQ(texts->get(L"a"), L"1");
   EXPECT_STREQ(texts->get(L"b"), L"[2, 3]");
   OVSL_Value *copy = m_vm.createValue(new OVSL_HashMap(&m_vm, texts));
   EXPECT_EQ(Describe(copy->getValueAsHashMap()->get(L"b")), "string:[2, 3]");
   delete texts;
   release(copy);
}
