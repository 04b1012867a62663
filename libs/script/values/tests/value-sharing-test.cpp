// Sharing of containers, objects and iterators between values, and the
// return of cells to their manager.
#include "value-test-helpers.h"

// Checks who sees a change when values share a container or an object, and when memory cells come
// back into use. Copying a value shares its container; onVariableSet on the copy followed by
// copyOnWrite gives that copy a container of its own before it is written. Without the first call,
// copyOnWrite leaves the sharing in place. Values put into a container are not released by the
// tests, which release just the values they still hold themselves.
TEST_F(ValueTest, StoredCopyIsNotChangedThroughTheOriginal)
{
   // a = [1, 2]; b = a; b[1] = 9: a stays [1, 2].
   OVSL_Value *a = make("array 1,2");
   a->onVariableSet();
   OVSL_Value *b = m_vm.createValue(static_cast<const OVSL_Value *>(a));
   b->onVariableSet();
   b->copyOnWrite();
   b->getValueAsArray()->set(1, make("i32 9"));
   EXPECT_STREQ(a->getValueAsMBString(), "[1, 2]");
   EXPECT_STREQ(b->getValueAsMBString(), "[1, 9]");
   release(a);
   release(b);
}

// Here onVariableSet is never called, so both values keep one handle and the append through b
// shows up in a. The pointer comparison proves that copyOnWrite cloned nothing.
TEST_F(ValueTest, CopiesSharingAHandleSeeEachOthersChanges)
{
   OVSL_Value *a = make("array 1");
   OVSL_Value *b = m_vm.createValue(static_cast<const OVSL_Value *>(a));
   b->copyOnWrite(); // one handle: nothing to clone
   b->getValueAsArray()->append(make("i32 2"));
   EXPECT_EQ(a->getValueAsArray(), b->getValueAsArray());
   EXPECT_STREQ(a->getValueAsMBString(), "[1, 2]");
   release(a);
   release(b);
}

// The clone is shallow: the outer arrays differ afterwards, but both hold the same inner array
// value. Appending 2 through second therefore also changes outer to [[1, 2]].
TEST_F(ValueTest, NestedContainersStaySharedAfterAClone)
{
   OVSL_Value *outer = make("array");
   outer->getValueAsArray()->append(make("array 1"));
   OVSL_Value *second = m_vm.createValue(static_cast<const OVSL_Value *>(outer));
   second->onVariableSet();
   second->copyOnWrite();
   ASSERT_NE(outer->getValueAsArray(), second->getValueAsArray());
   second->getValueAsArray()->get(0)->getValueAsArray()->append(make("i32 2"));
   EXPECT_STREQ(outer->getValueAsMBString(), "[[1, 2]]");
   release(outer);
   release(second);
}

TEST_F(ValueTest, HashMapsCloneOnWrite)
{
   OVSL_Value *a = make("hashmap");
   a->getValueAsHashMap()->set(L"x", make("i32 1"));
   OVSL_Value *b = m_vm.createValue(static_cast<const OVSL_Value *>(a));
   b->onVariableSet();
   b->copyOnWrite();
   b->getValueAsHashMap()->set(L"x", make("i32 2"));
   EXPECT_STREQ(a->getValueAsMBString(), "{x=1}");
   EXPECT_STREQ(b->getValueAsMBString(), "{x=2}");
   release(a);
   release(b);
}

// A variable's container value that takes another container over ends as a
// stored copy of it would: changes on either side stay there. Where another
// holder sees the value or its handle, it must refuse.
TEST_F(ValueTest, AContainerTakenOverIsAPrivateCopy)
{
   OVSL_Value *element = make("array 1,2");
   OVSL_Value *variable = make("array 7");
   variable->onVariableSet();
   ASSERT_TRUE(variable->takeContainerOf(element));
   // Taking over may leave the container shared with element, so the write is preceded by
   // copyOnWrite as for any variable; the 3 must then appear in variable alone.
   variable->copyOnWrite();
   variable->getValueAsArray()->append(make("i32 3"));
   EXPECT_STREQ(element->getValueAsMBString(), "[1, 2]");
   EXPECT_STREQ(variable->getValueAsMBString(), "[1, 2, 3]");

   // Each refusal is tested with a single cause present: first a second value on the same handle,
   // then an extra reference to the value itself, then a container of another kind. Every cause is
   // undone before the next check, or the later refusals would prove nothing.
   OVSL_Value *sharingHandle = m_vm.createValue(static_cast<const OVSL_Value *>(variable));
   EXPECT_FALSE(variable->takeContainerOf(element));
   release(sharingHandle);
   variable->incRefCount();
   EXPECT_FALSE(variable->takeContainerOf(element));
   variable->decRefCount();
   OVSL_Value *map = make("hashmap");
   EXPECT_FALSE(variable->takeContainerOf(map));
   release(map);
   release(variable);
   release(element);
}

TEST_F(ValueTest, HashMapEnumerationStopsWhenAsked)
{
   OVSL_Value *value = make("hashmap");
   OVSL_HashMap *map = value->getValueAsHashMap();
   map->set(L"a", make("i32 1"));
   map->set(L"b", make("i32 2"));
   // Setting an existing key replaces its element, so the size stays 2 and the sum below is 3 + 2
   // = 5, not 6.
   map->set(L"a", make("i32 3"));
   EXPECT_EQ(map->size(), 2);
   int seen = 0, sum = 0;
   // The callbacks capture nothing and reach the local counters through the context pointer.
   struct Totals
   {
      int *seen, *sum;
   } totals{&seen, &sum};
   map->forEach(
       [](const wchar_t *key, OVSL_Value *element, void *context)
       {
          auto t = static_cast<Totals *>(context);
          (*t->seen)++;
          *t->sum += element->getValueAsInt32();
          return EnumerationCallbackResult::CONTINUE;
       },
       &totals);
   EXPECT_EQ(seen, 2);
   EXPECT_EQ(sum, 5);
   seen = 0;
   map->forEach(
       [](const wchar_t *, OVSL_Value *, void *context)
       {
          (*static_cast<Totals *>(context)->seen)++;
          // STOP ends the walk after the element just visited, so one of the two entries is
          // counted.
          return EnumerationCallbackResult::STOP;
       },
       &totals);
   EXPECT_EQ(seen, 1);
   map->remove(L"a");
   EXPECT_FALSE(map->contains(L"a"));
   release(value);
}

TEST_F(ValueTest, SparseArrayKeepsIndexesSorted)
{
   OVSL_Value *value = make("array");
   OVSL_Array *array = value->getValueAsArray();
   array->set(10, make("i32 10"));
   // Appending continues after the highest index, not after the number of elements: with 10 as the
   // sole index, the new element lands at 11.
   array->append(make("i32 11"));
   array->set(-5, make("i32 -5"));
   array->set(10, make("str ten"));
   ASSERT_EQ(array->size(), 3);
   EXPECT_EQ(array->getMinIndex(), -5);
   EXPECT_EQ(array->getMaxIndex(), 11);
   EXPECT_EQ(Describe(array->get(10)), "string:ten");
   // An index without an element gives a null pointer even inside the range -5 to 11. Positions
   // run from 0 to 2 here, so position 3 is past the end.
   EXPECT_EQ(array->get(0), nullptr);
   EXPECT_EQ(array->getByPosition(3), nullptr);
   EXPECT_STREQ(value->getValueAsMBString(), "[-5, ten, 11]");
   release(value);
}

struct FindCase
{
   const char *element;
   const char *key;
   bool found;
};

class ArraySearch : public ValueTest, public ::testing::WithParamInterface<FindCase>
{
};

// The key decides how elements are compared. A string key compares text, so the boolean true
// matches "true"; a numeric key compares numbers, so the text "1.50" matches 1.5.
TEST_P(ArraySearch, MatchesByTheKeysKind)
{
   OVSL_Value *value = make("array");
   value->getValueAsArray()->append(make(GetParam().element));
   OVSL_Value *key = make(GetParam().key);
   EXPECT_EQ(value->getValueAsArray()->positionOf(key) >= 0, GetParam().found);
   release(key);
   release(value);
}

// In 64 bits, -1 and 18446744073709551615 share the same bits and match, while the 32-bit pair -1
// and 4294967295 does not. Null matches only null and not 0. Arrays, GUIDs and NaN are not found
// even by a key made the same way.
INSTANTIATE_TEST_SUITE_P(Keys, ArraySearch,
                         ::testing::Values(FindCase{"i32 -1", "u32 4294967295", false},
                                           FindCase{"i64 -1", "u64 18446744073709551615", true}, FindCase{"i32 5", "i64 5", true},
                                           FindCase{"real 5", "i32 5", true}, FindCase{"str abc", "str abc", true},
                                           FindCase{"true", "str true", true}, FindCase{"i32 1", "true", false},
                                           FindCase{"str 5", "real 5", true}, FindCase{"str abc", "i32 5", false},
                                           FindCase{"null", "null", true}, FindCase{"i32 0", "null", false},
                                           FindCase{"array", "array", false}, FindCase{"guid", "guid", false},
                                           FindCase{"real nan", "real nan", false}, FindCase{"str 1.50", "real 1.5", true}));

// Classes register in the process-wide class list for good, so the test
// class lives as long as the process.
struct CountingClass : public OVSL_Class
{
   int deleted = 0;
   CountingClass() { setName(L"Counting"); }
   void onObjectDelete(OVSL_Object *object) override { deleted++; }
};

TEST_F(ValueTest, ObjectCopiesShareDataUntilTheLastGoes)
{
   static CountingClass cls;
   // The static class object outlives the test body, so a repeated run in the same process would
   // otherwise start from the old count.
   cls.deleted = 0;
   int data = 0;
   OVSL_Value *value = m_vm.createValue(new OVSL_Object(nullptr, &cls, &data));
   OVSL_Value *copy = m_vm.createValue(static_cast<const OVSL_Value *>(value));
   // The copy has its own OVSL_Object, yet both point at the same data. The class hears of the
   // deletion once, when the second of the two values is released.
   EXPECT_NE(copy->getValueAsObject(), value->getValueAsObject());
   EXPECT_EQ(copy->getValueAsObject()->getData(), &data);
   EXPECT_TRUE(copy->isObject(L"Counting"));
   EXPECT_TRUE(copy->isObject(L"Object"));
   EXPECT_FALSE(copy->isObject(L"Other"));
   EXPECT_TRUE(value->equals(copy));
   release(value);
   EXPECT_EQ(cls.deleted, 0);
   release(copy);
   EXPECT_EQ(cls.deleted, 1);

   // The fourth argument marks the data as kept by its owner, so releasing the sole value leaves
   // the count at 1.
   OVSL_Value *kept = m_vm.createValue(new OVSL_Object(nullptr, &cls, &data, true));
   release(kept);
   EXPECT_EQ(cls.deleted, 1) << "data kept by its owner is not handed to the class";
}

TEST_F(ValueTest, ReleasedCellsAreReused)
{
   OVSL_Value *first = make("i32 1");
   release(first);
   OVSL_Value *second = make("str abc");
   // A released cell is the next one handed out, even for a value of another type, so the
   // addresses must be equal.
   EXPECT_EQ(second, first);
   // The extra reference makes the first release merely drop the count; the value stays live until
   // the second.
   second->incRefCount();
   release(second);
   EXPECT_EQ(m_vm.getLiveValueCount(), 1);
   release(second);
   // Memory stays reserved after the last release, because cells are kept for reuse.
   EXPECT_GT(m_vm.getMemoryUsage(), 256 * sizeof(OVSL_Value));
}
