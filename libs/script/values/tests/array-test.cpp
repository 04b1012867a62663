// Arrays: sparse storage, script methods and attributes, and stores that
// would make an array contain itself.
#include "container-test-helpers.h"

// Checks arrays from the script side (methods, attributes) and from C++ (set, insert, append,
// copies). The table tests build an array from a short layout text, run one operation and compare
// both the outcome and the layout left behind, so a wrong shift shows even where the result is
// right. The single tests store an array or hash map into itself directly, through a list or
// through a shared inner array, and expect a copy in place of a cycle. Others nest 200000 levels
// deep or count live values. A value made here is given back with release unless a container took
// it over.
struct ArrayMethodCase
{
   // Elements as index:text pairs parted by spaces: "3:a 4:b" has a at index 3 and b at 4, with
   // nothing below. An empty text is an empty array.
   const char *layout;
   const char *method;
   // Arguments are parted by '|', each a type word and its text: "i32 0|str x" passes two, an
   // empty text passes none.
   const char *arguments;
   // Type and text of the result, or "error" and the code the call returned. In these rows 12 goes
   // with a wrong argument count, 19 with an index that is not an integer, 24 with a non-array
   // given to appendAll or insertAll, and 30 with an unknown method.
   const char *outcome;
   // Rows that end in an error repeat the first layout here: a refused call must leave the array
   // as it was.
   const char *layoutAfter;
};

class ArrayMethods : public ValueTest, public ::testing::WithParamInterface<ArrayMethodCase>
{
};

TEST_P(ArrayMethods, GiveTheirResultAndChangeTheArray)
{
   const ArrayMethodCase &c = GetParam();
   OVSL_Value *value = MakeArray(&m_vm, c.layout);
   EXPECT_EQ(CallMethod(&m_vm, value->getValueAsArray(), c.method, c.arguments), c.outcome);
   EXPECT_EQ(Layout(value->getValueAsArray()), c.layoutAfter);
   release(value);
}

// Indexes are sparse, so a shift moves the elements above the position and keeps the gaps.
// Inserting at 3 in "0:a 5:b" moves b to 6, while inserting at 7 in "3:a 4:b" moves nothing.
// Removing 4 from "1:a 7:c" hits a gap and still pulls c down to 6; removing -5, below every
// element, moves them all down by one. append goes one past the highest index (10 gives 11).
// appendAll and insertAll return the highest index afterwards, and 0 when the array is still
// empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ArrayMethods,
    ::testing::Values(
        ArrayMethodCase{"", "append", "str x", "int32:0", "0:x"}, ArrayMethodCase{"10:a", "append", "str b", "int32:11", "10:a 11:b"},
        ArrayMethodCase{"0:a", "push", "i32 7", "int32:1", "0:a 1:7"},
        ArrayMethodCase{"3:a", "appendAll", "array 1,2", "int32:5", "3:a 4:1 5:2"},
        ArrayMethodCase{"", "appendAll", "array", "int32:0", ""}, ArrayMethodCase{"0:a", "appendAll", "i32 5", "error 24", "0:a"},
        ArrayMethodCase{"2:a 4:b", "indexOf", "str b", "int32:4", "2:a 4:b"}, ArrayMethodCase{"2:a", "indexOf", "str z", "null:", "2:a"},
        ArrayMethodCase{"0:a 1:b 2:c", "insert", "i32 0|str x", "null:", "0:x 1:a 2:b 3:c"},
        ArrayMethodCase{"0:a 5:b", "insert", "i32 3|str x", "null:", "0:a 3:x 6:b"},
        ArrayMethodCase{"3:a 4:b", "insert", "i32 2|str x", "null:", "2:x 4:a 5:b"},
        ArrayMethodCase{"3:a 4:b", "insert", "i32 5|str x", "null:", "3:a 4:b 5:x"},
        ArrayMethodCase{"3:a 4:b", "insert", "i32 7|str x", "null:", "3:a 4:b 7:x"},
        ArrayMethodCase{"0:a", "insert", "real 1.5|str x", "error 19", "0:a"},
        ArrayMethodCase{"0:a 1:b", "insertAll", "i32 1|array 7,8", "int32:3", "0:a 1:7 2:8 3:b"},
        ArrayMethodCase{"0:a", "insertAll", "i32 0|str x", "error 24", "0:a"},
        ArrayMethodCase{"0:a", "insertAll", "true|array 1", "error 19", "0:a"},
        ArrayMethodCase{"0:1 1:2", "join", "str -", "string:1-2", "0:1 1:2"}, ArrayMethodCase{"0:1", "join", "array", "error 17", "0:1"},
        ArrayMethodCase{"", "pop", "", "null:", ""}, ArrayMethodCase{"0:a 5:b", "pop", "", "string:b", "0:a"},
        ArrayMethodCase{"1:a 3:b 7:c", "remove", "i32 3", "null:", "1:a 6:c"},
        ArrayMethodCase{"1:a 7:c", "remove", "i32 4", "null:", "1:a 6:c"},
        ArrayMethodCase{"-1:a 0:b 1:c", "remove", "i32 -5", "null:", "-2:a -1:b 0:c"},
        ArrayMethodCase{"-1:a 0:b 1:c", "remove", "i32 0", "null:", "-1:a 0:c"}, ArrayMethodCase{"1:a", "remove", "str a", "error 19", "1:a"},
        ArrayMethodCase{"0:a", "append", "", "error 12", "0:a"}, ArrayMethodCase{"0:a", "pop", "i32 1", "error 12", "0:a"},
        ArrayMethodCase{"0:a", "sort", "", "error 30", "0:a"}));

TEST_F(ValueTest, JoinWritesNestedArraysWithoutBrackets)
{
   // Index 1 is left open here and filled by the set below, so the nested array ends up between 1
   // and 4.
   OVSL_Value *value = MakeArray(&m_vm, "0:1 2:4");
   value->getValueAsArray()->set(1, make("array 2,3"));
   // The separator is a comma and a space. join uses it inside the nested array too, where the
   // value's own text keeps the brackets.
   EXPECT_EQ(CallMethod(&m_vm, value->getValueAsArray(), "join", "str , "), "string:1, 2, 3, 4");
   EXPECT_STREQ(value->getValueAsMBString(), "[1, [2, 3], 4]");
   release(value);
}

struct AttributeCase
{
   const char *layout;
   const char *name;
   const char *outcome; // nullptr: no such attribute
};

class ArrayAttributes : public ValueTest, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(ArrayAttributes, AreReadFromTheElements)
{
   OVSL_Value *value = MakeArray(&m_vm, GetParam().layout);
   OVSL_Value *attribute = OVSLGetArrayAttribute(value->getValueAsArray(), OVSL_Identifier(GetParam().name), &m_vm);
   if (GetParam().outcome == nullptr)
   {
      EXPECT_EQ(attribute, nullptr);
   }
   else
   {
      // An assertion that ends the test, since Describe below needs a value to describe.
      ASSERT_NE(attribute, nullptr);
      EXPECT_EQ(Describe(attribute), GetParam().outcome);
   }
   // The attribute is a value of its own and the caller gives it back. The "length" row gets here
   // with nullptr, so release has to accept null.
   release(attribute);
   release(value);
}

// size counts elements and not the span of indexes: -5, 10 and 11 give 3. An empty array has no
// lowest or highest index, so both read as null and not as 0, which would be a valid index.
INSTANTIATE_TEST_SUITE_P(Table, ArrayAttributes,
                         ::testing::Values(AttributeCase{"", "size", "int32:0"}, AttributeCase{"", "maxIndex", "null:"},
                                           AttributeCase{"", "minIndex", "null:"}, AttributeCase{"-5:a 10:b 11:c", "size", "int32:3"},
                                           AttributeCase{"-5:a 10:b 11:c", "minIndex", "int32:-5"},
                                           AttributeCase{"-5:a 10:b 11:c", "maxIndex", "int32:11"},
                                           AttributeCase{"0:a", "length", nullptr}));

// The refused value is released: the fixture counts the values given back.
TEST_F(ValueTest, ShiftsAndAppendsThatWouldWrapAnIndexAreRefused)
{
   // Elements sit at both ends of the int32 range, so no index is left above b or below a.
   OVSL_Value *value = MakeArray(&m_vm, "-2147483648:a 2147483647:b");
   OVSL_Array *array = value->getValueAsArray();
   // Inserting at 0 would push b from 2147483647 to 2147483648, which an int32 cannot hold.
   EXPECT_FALSE(array->insert(0, make("str x")));
   EXPECT_FALSE(array->append(make("str y")));
   EXPECT_EQ(Layout(array), "-2147483648:a 2147483647:b");
   // Index 0 is empty, yet the removal still shifts what lies above it: b drops to 2147483646 and
   // frees the top index. The element below 0 stays.
   array->remove(0);
   EXPECT_EQ(Layout(array), "-2147483648:a 2147483646:b");
   // This shift just fits: b moves from 2147483646 back to 2147483647.
   EXPECT_TRUE(array->insert(2147483646, make("str z")));
   // The position itself is valid but b occupies it and has nowhere to go, so the insert fails as
   // a whole.
   EXPECT_FALSE(array->insert(2147483647, make("str y")));
   EXPECT_EQ(Layout(array), "-2147483648:a 2147483646:z 2147483647:b");
   release(value);
}

TEST_F(ValueTest, StringListsAndSetsConvertBothWays)
{
   // The repeated "b" tells the two conversions apart: a list keeps order and duplicates, a set
   // keeps one of each text.
   StringList list;
   list.add(L"b");
   list.add(L"a");
   list.add(L"b");
   OVSL_Value *value = m_vm.createValue(new OVSL_Array(&m_vm, list));
   EXPECT_EQ(Layout(value->getValueAsArray()), "0:b 1:a 2:b");
   EXPECT_EQ(value->getValueAsArray()->toStringList().size(), 3);
   StringSet set = value->getValueAsArray()->toStringSet();
   EXPECT_EQ(set.size(), 2);
   OVSL_Value *fromSet = m_vm.createValue(new OVSL_Array(&m_vm, set));
   // Two elements, one for each distinct text. The order a set gives them in is not checked.
   EXPECT_EQ(fromSet->getValueAsArray()->size(), 2);
   release(fromSet);
   release(value);
}

// The receiver and the argument are one value, as when a script appends a
// variable to itself; a cycle would leak every value (the fixture counts
// them) and its text would never end.
TEST_F(ValueTest, ArrayAppendedToItselfStoresACopy)
{
   OVSL_Value *value = make("array 1,2");
   OVSL_Value *result = nullptr;
   // The address of value serves as the argument list, so the one argument is the receiver itself.
   // A return of 0 means success, and the result is the caller's to release.
   ASSERT_EQ(value->getValueAsArray()->callMethod(OVSL_Identifier("append"), 1, &value, &result), 0);
   release(result);
   // The stored copy shows the array as it was before the append, with two elements and no third.
   EXPECT_STREQ(value->getValueAsMBString(), "[1, 2, [1, 2]]");
   // appendAll has to add the three elements present at the call and stop there; following its own
   // growing end would not finish. Three and three make six.
   ASSERT_EQ(value->getValueAsArray()->callMethod(OVSL_Identifier("appendAll"), 1, &value, &result), 0);
   release(result);
   EXPECT_STREQ(value->getValueAsMBString(), "[1, 2, [1, 2], 1, 2, [1, 2]]");
   // A value created from another refers to the same array, so storing it at index 0 would close a
   // cycle. The element becomes a copy of the six elements from before the store, the old 1 at
   // index 0 included.
   value->getValueAsArray()->set(0, m_vm.createValue(static_cast<const OVSL_Value *>(value)));
   EXPECT_STREQ(value->getValueAsMBString(), "[[1, 2, [1, 2], 1, 2, [1, 2]], 2, [1, 2], 1, 2, [1, 2]]");
   release(value);
}

TEST_F(ValueTest, ContainerReachingTheTargetThroughASharedNestedHandleIsStoredAsADeepCopy)
{
   // a = [[1]]; b = a; b[1] = 0 clones the outer array only: a[0] and b[0]
   // share one handle on the inner array, which then gets b appended.
   OVSL_Value *a = make("array");
   a->getValueAsArray()->append(make("array 1"));
   a->onVariableSet();
   OVSL_Value *b = m_vm.createValue(static_cast<const OVSL_Value *>(a));
   b->onVariableSet();
   // Detaches b's outer array from a's before it is changed. Without this the 0 stored next would
   // turn up in a as well.
   b->copyOnWrite();
   b->getValueAsArray()->set(1, make("i32 0"));
   // Reached through b, but it is also a's first element, so the append below shows in the texts
   // of both.
   OVSL_Array *inner = b->getValueAsArray()->get(0)->getValueAsArray();
   // b holds inner, so storing b in inner closes a cycle one level down. Copying only b's outer
   // array would not help, as that copy would still hold inner; the [1] within it has to be copied
   // too.
   inner->append(m_vm.createValue(static_cast<const OVSL_Value *>(b)));
   EXPECT_STREQ(b->getValueAsMBString(), "[[1, [[1], 0]], 0]");
   EXPECT_STREQ(a->getValueAsMBString(), "[[1, [[1], 0]]]");
   release(a);
   release(b);
}

TEST_F(ValueTest, HashMapAssignedIntoItselfStoresACopy)
{
   OVSL_Value *value = make("hashmap");
   OVSL_HashMap *map = value->getValueAsHashMap();
   map->set(L"x", make("i32 1"));
   // The map is stored under a key of its own. The entry gets the map as it stood before the
   // store, so it shows x and no self.
   map->set(L"self", m_vm.createValue(static_cast<const OVSL_Value *>(value)));
   EXPECT_EQ(map->size(), 2);
   EXPECT_STREQ(map->get(L"self")->getValueAsMBString(), "{x=1}");
   OVSL_Value *list = make("array");
   // The list may hold the map itself, as nothing leads back yet. Only storing the list in the
   // map, below, would close the cycle.
   list->getValueAsArray()->append(m_vm.createValue(static_cast<const OVSL_Value *>(value)));
   list->onVariableSet();
   map->set(L"list", m_vm.createValue(static_cast<const OVSL_Value *>(list)));
   // The map inside the list was copied before "list" was added, so it has x and self but no list
   // key.
   EXPECT_STREQ(map->get(L"list")->getValueAsMBString(), "[{x=1, self={x=1}}]");
   release(list);
   release(value);
}

// A script can nest containers as deep as its loop runs; text and release
// must not use the thread's stack for each level.
TEST_F(ValueTest, DeeplyNestedContainersPrintAndGoWithoutExhaustingTheStack)
{
   const int depth = 200000;
   OVSL_Value *value = make("array");
   for (int i = 0; i < depth; i++)
   {
      // Arrays and hash maps take turns, so printing and releasing have to pass from one kind to
      // the other at every level.
      OVSL_Value *outer = (i % 2 == 0) ? make("array") : make("hashmap");
      if (outer->isArray())
         outer->getValueAsArray()->append(value);
      else
         outer->getValueAsHashMap()->set(L"k", value);
      value = outer;
   }
   uint32_t length;
   value->getValueAsString(&length);
   // An array adds two characters, "[" and "]", and a hash map four, "{k=" and "}", so each pair
   // of levels adds 6. The empty array at the core adds the last 2: 100000 * 6 + 2 = 600002.
   EXPECT_EQ(length, depth / 2 * 6u + 2);
   release(value);
}

TEST_F(ValueTest, StoresInAnyOrderKeepIndexesSortedAndFindable)
{
   OVSL_Value *value = make("array");
   OVSL_Array *array = value->getValueAsArray();
   // The order makes stores land at the end, at the front and between existing elements. Each
   // value is ten times its index, so a misplaced element shows at once.
   for (int index : {5, 1, 3, -2, 4, 2, 0, -1})
      array->set(index, m_vm.createValue(static_cast<int32_t>(index * 10)));
   EXPECT_EQ(Layout(array), "-2:-20 -1:-10 0:0 1:10 2:20 3:30 4:40 5:50");
   for (int index = -2; index <= 5; index++)
      EXPECT_EQ(array->get(index)->getValueAsInt32(), index * 10) << index;
   // Indexes 1 to 5 move down to 0 to 4, so index 0 now gives 10 and nothing is left at 5. The
   // lowest index stays -2, so a position still differs from its index.
   array->remove(0);
   EXPECT_EQ(array->get(0)->getValueAsInt32(), 10) << "a gap-free array after a removal";
   EXPECT_EQ(array->get(5), nullptr);
   release(value);
}

TEST_F(ValueTest, DeepValueReachingItsTargetIsCopiedWithoutExhaustingTheStack)
{
   const int depth = 200000;
   OVSL_Value *target = make("array 1");
   target->onVariableSet();
   // The innermost value refers to target's own array, so the append after the loop can detect the
   // cycle only at the very bottom of the chain.
   OVSL_Value *chain = m_vm.createValue(static_cast<const OVSL_Value *>(target));
   for (int i = 0; i < depth; i++)
   {
      OVSL_Value *outer = make("array");
      outer->getValueAsArray()->append(chain);
      chain = outer;
   }
   target->getValueAsArray()->append(chain);
   uint32_t length;
   target->getValueAsString(&length);
   // The copied chain is 200000 bracket pairs around "[1]", that is 2 * depth + 3. The target adds
   // "[1, " and "]", five more.
   EXPECT_EQ(length, 2u * depth + 8) << "[1, [[...[1]...]]]";
   release(target);
}

TEST_F(ValueTest, DeepCopyKeepsSharedContainersShared)
{
   // Each level holds the level below twice: copied naively that is 2^30
   // containers.
   OVSL_Value *target = make("array 1");
   target->onVariableSet();
   OVSL_Value *level = m_vm.createValue(static_cast<const OVSL_Value *>(target));
   for (int i = 0; i < 30; i++)
   {
      // The new array gets two values that refer to one and the same array below: a second value
      // made from level, then level itself.
      OVSL_Value *outer = make("array");
      outer->getValueAsArray()->append(m_vm.createValue(static_cast<const OVSL_Value *>(level)));
      outer->getValueAsArray()->append(level);
      level = outer;
   }
   target->getValueAsArray()->append(level);
   const OVSL_Array *copy = target->getValueAsArray()->get(1)->getValueAsArray();
   // Compares addresses, not contents: both elements must still lead to one copied array. Keeping
   // that sharing is what holds the copy to about one container per level.
   EXPECT_EQ(copy->get(0)->getValueAsArray(), copy->get(1)->getValueAsArray());
   EXPECT_NE(copy->get(0)->getValueAsArray()->get(0)->getValueAsArray(), nullptr);
   release(target);
}

// Null, booleans and numbers go into the array's slots without a cell; a
// value with a name or a kept text stays a cell. Either way an element reads
// back with its exact type, text and name, the cell handed out stays the
// element's, and searches, copies and shifts see the same elements.
TEST_F(ValueTest, ElementsReadBackAlikeWhetherKeptInSlotsOrCells)
{
   OVSL_Value *value = make("array");
   OVSL_Array *array = value->getValueAsArray();
   const char *descriptions[] = {"null", "true", "false", "i32 -7", "u32 4000000000", "i64 -5000000000", "u64 18446744073709551615",
                                 "real 2.5", "str 007", "str text", "guid"};
   std::vector<std::string> expected;
   for (const char *description : descriptions)
   {
      // Described on a separate value, because asking a number for its text can leave the text
      // with it, and it would then be stored as a cell.
      OVSL_Value *probe = make(description);
      expected.push_back(Describe(probe));
      release(probe);
      array->append(make(description));
   }
   OVSL_Value *named = make("i32 5");
   named->setName("n");
   array->append(named);
   OVSL_Value *printed = make("real 1.5");
   // Called for its side effect: the number now keeps its text, so the array has to store it as a
   // cell.
   printed->getValueAsCString();
   array->append(printed);
   expected.insert(expected.end(), {"int32:5", "real:1.5"});
   EXPECT_EQ(m_vm.getLiveValueCount(), 1 + 5) << "the array and the cells of two strings, the guid, the named and the printed number";

   OVSL_Value *key = make("u64 18446744073709551615");
   // The seventh description, at position 6. The search has to compare the full unsigned 64-bit
   // value.
   EXPECT_EQ(array->positionOf(key), 6);
   release(key);
   EXPECT_EQ(array->toStringList().size(), 13);
   EXPECT_EQ(m_vm.getLiveValueCount(), 1 + 5) << "searching and listing make no cells";

   // Copied before any element is read back, so the copy is made from slots and cells alike.
   OVSL_Array copy(*array);
   for (int i = 0; i < array->size(); i++)
   {
      EXPECT_EQ(Describe(array->getByPosition(i)), expected[i]) << i;
      EXPECT_EQ(Describe(copy.getByPosition(i)), expected[i]) << i;
   }
   EXPECT_STREQ(array->get(11)->getName(), "n");
   // This is the -7. The insert at 0 moves it to index 4, and removing index 1, where the null now
   // is, brings it back to 3. The 20 stored at index 20 ends at 19 by the same removal.
   OVSL_Value *cell = array->get(3);
   array->insert(0, make("i32 1"));
   array->set(20, make("i32 20"));
   array->remove(1);
   EXPECT_EQ(array->get(3), cell) << "a cell handed out stays the element's across shifts";
   EXPECT_EQ(Layout(array), "0:1 1:true 2:false 3:-7 4:4000000000 5:-5000000000 6:18446744073709551615 7:2.5 8:007 9:text "
                            "10:0123abcd-4567-89ab-cdef-0123456789ab 11:5 12:1.5 19:20");
   release(value);
}
