// The VM-private storage: entries come and go, and values are copies.
#include "vm-test-helpers.h"

TEST(LocalStorage, WriteReadRemove)
{
   OVSL_VM vm;
   OVSL_Storage *storage = vm.getStorage();
   OVSL_Value *never = storage->read(L"never", &vm);
   // A name never written reads as a null value, not as a null pointer, so the result can be used
   // and must be released like any other.
   ASSERT_NE(never, nullptr);
   EXPECT_TRUE(never->isNull());
   vm.releaseValue(never);

   OVSL_Value *value = vm.createValue(static_cast<int32_t>(5));
   storage->write(L"x", value);
   // The original is released before the read, so the 5 found below comes from the storage's own
   // copy.
   vm.releaseValue(value);
   OVSL_Value *read = storage->read(L"x", &vm);
   EXPECT_EQ(read->getValueAsInt32(), 5);
   vm.releaseValue(read);

   OVSL_Value *null = vm.createValue();
   storage->write(L"x", null);
   vm.releaseValue(null);
   read = storage->read(L"x", &vm);
   EXPECT_TRUE(read->isNull());
   vm.releaseValue(read);

   storage->write(L"y", vm.createValue(L"kept"));
   // A null pointer clears an entry just as a null value does.
   storage->write(L"y", nullptr);
   read = storage->read(L"y", &vm);
   EXPECT_TRUE(read->isNull());
   vm.releaseValue(read);
}

TEST(LocalStorage, ValuesAreCopiedBothWays)
{
   OVSL_VM vm;
   OVSL_Storage *storage = vm.getStorage();
   auto array = new OVSL_Array(&vm);
   array->set(0, vm.createValue(static_cast<int32_t>(1)));
   OVSL_Value *written = vm.createValue(array);
   storage->write(L"list", written);
   // Changes the original after the write; the stored list must stay [1].
   array->append(vm.createValue(static_cast<int32_t>(2)));
   vm.releaseValue(written);

   OVSL_Value *read = storage->read(L"list", &vm);
   EXPECT_EQ(Narrow(read->getValueAsCString()), "[1]");
   // The read result is a copy as well, so appending 3 to it does not reach the storage.
   read->getValueAsArray()->append(vm.createValue(static_cast<int32_t>(3)));
   vm.releaseValue(read);

   read = storage->read(L"list", &vm);
   EXPECT_EQ(Narrow(read->getValueAsCString()), "[1]");
   vm.releaseValue(read);
}

TEST(LocalStorage, AGivenStorageStaysTheCallers)
{
   OVSL_VM owner;
   // Declared outside the block so that it outlives the VM using it.
   OVSL_LocalStorage shared(&owner);
   {
      OVSL_VM vm(nullptr, &shared);
      EXPECT_EQ(vm.getStorage(), &shared);
      // Null switches the VM back to its own private storage.
      vm.setStorage(nullptr);
      EXPECT_NE(vm.getStorage(), &shared);
      // Put back so that the VM is destroyed while using the shared storage; the read below needs
      // it to have survived.
      vm.setStorage(&shared);
   }
   OVSL_Value *read = shared.read(L"x", &owner);
   EXPECT_TRUE(read->isNull());
   owner.releaseValue(read);
}
