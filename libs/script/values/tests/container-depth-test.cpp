// Containers nested far deeper than a thread's stack could follow by
// recursion are copied, compared and written all the same.
#include "value-copy.h"
#include "small-stack.h"
#include "vm-test-helpers.h"
#include <ovbytestream.h>

namespace
{
// Bracket pairs built by the C++ test. The script test has the same number written out in its
// loop, so the two are changed together.
const int DEEP = 60000;

// [[...[leaf]...]] with depth pairs of brackets.
OVSL_Value *NestedArrays(OVSL_ValueManager *vm, int depth, int32_t leaf)
{
   // Built from the inside out in a loop, so making the value takes no deep recursion either. The
   // result is the caller's to release.
   OVSL_Value *value = vm->createValue(leaf);
   for (int i = 0; i < depth; i++)
   {
      auto array = new OVSL_Array(vm);
      array->set(0, value);
      value = vm->createValue(array);
   }
   return value;
}
} // namespace

TEST(ContainerDepth, StorageCopiesDeepArraysAndHashMapsBothWays)
{
   RunOnSmallStack(
       []
       {
          // After the read, b and g are changed at their outermost level. The storage is then read
          // again and must still equal a and h, so neither the write nor the read may share
          // containers with the script.
          OVSL_VM *vm = CompileVM("a = [1]; h = {\"k\": 2};\n"
                                  "for (i = 0; i < 60000; i++) { a = [a]; h = {\"k\": h}; }\n"
                                  "WritePersistentStorage(\"a\", a); WritePersistentStorage(\"h\", h);\n"
                                  "b = ReadPersistentStorage(\"a\"); g = ReadPersistentStorage(\"h\");\n"
                                  "b[0] = 0; g[\"k\"] = 0;\n"
                                  "return (ReadPersistentStorage(\"a\") == a) && (ReadPersistentStorage(\"h\") == h) && (b == [0]);");
          ASSERT_NE(vm, nullptr);
          EXPECT_EQ(Outcome(vm, vm->run()), "true");
          delete vm;
       });
}

TEST(ContainerDepth, DeepArraysCompareSerializeAndMoveBetweenManagers)
{
   RunOnSmallStack(
       []
       {
          OVSL_VM vm, other;
          OVSL_Value *deep = NestedArrays(&vm, DEEP, 1);
          OVSL_Value *same = NestedArrays(&vm, DEEP, 1);
          // Differs from the others in the innermost number alone, so equals has to go down all
          // 60000 levels to tell them apart.
          OVSL_Value *otherLeaf = NestedArrays(&vm, DEEP, 2);
          EXPECT_TRUE(deep->equals(same));
          EXPECT_FALSE(deep->equals(otherLeaf));

          ByteStream stream;
          deep->serialize(stream);
          // Three bytes per array (type and count), five for the int32 leaf.
          EXPECT_EQ(stream.size(), static_cast<size_t>(DEEP) * 3 + 5);

          OVSL_Value *moved = OVSLCopyValueInto(&other, deep);
          // The moved value is compared with one built in the same manager.
          OVSL_Value *backHere = NestedArrays(&other, DEEP, 1);
          EXPECT_TRUE(moved->equals(backHere));
          // Each value goes back to the manager it belongs to: the copy was made in other, its
          // source in vm.
          other.releaseValue(moved);
          other.releaseValue(backHere);
          vm.releaseValue(deep);
          vm.releaseValue(same);
          vm.releaseValue(otherLeaf);
       });
}
