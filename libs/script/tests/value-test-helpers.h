// Test helpers: values built from short descriptions, and a value's type and
// string form as one comparable text.
//
// Descriptions: "null", "true", "false", "i32 N", "u32 N", "i64 N", "u64 N",
// "real X", "str TEXT" (a string, so number recognition runs on TEXT),
// "array A,B,..." (int32 elements at indexes 0..n-1; "array" alone is empty),
// "hashmap" (empty), "guid", "object", "iterator".
#pragma once

#include <gtest/gtest.h>
#include <ovsl.h>
#include <string>

class TestClass : public OVSL_Class
{
 public:
   TestClass() { setName(L"TestClass"); }
};

inline TestClass *TheTestClass()
{
   static TestClass testClass;
   return &testClass;
}

inline OVSL_Value *MakeValue(OVSL_ValueManager *vm, const std::string &description)
{
   size_t blank = description.find(' ');
   std::string kind = description.substr(0, blank);
   std::string arg = (blank == std::string::npos) ? "" : description.substr(blank + 1);
   if (kind == "null")
      return vm->createValue();
   if (kind == "true" || kind == "false")
      return vm->createValue(kind == "true");
   if (kind == "i32")
      return vm->createValue(static_cast<int32_t>(std::stol(arg)));
   if (kind == "u32")
      return vm->createValue(static_cast<uint32_t>(std::stoul(arg)));
   if (kind == "i64")
      return vm->createValue(static_cast<int64_t>(std::stoll(arg)));
   if (kind == "u64")
      return vm->createValue(static_cast<uint64_t>(std::stoull(arg)));
   if (kind == "real")
      return vm->createValue(std::stod(arg));
   if (kind == "str")
      return vm->createValue(arg.c_str());
   if (kind == "guid")
      return vm->createValue(uuid::parseA("0123abcd-4567-89ab-cdef-0123456789ab"));
   if (kind == "hashmap")
      return vm->createValue(new OVSL_HashMap(vm));
   if (kind == "object")
      return vm->createValue(new OVSL_Object(nullptr, TheTestClass(), nullptr));
   if (kind == "iterator")
      return vm->createValue(new OVSL_Iterator(nullptr, OVSL_Identifier("i"), static_cast<OVSL_Array *>(nullptr)));
   if (kind == "array")
   {
      auto array = new OVSL_Array(vm);
      size_t start = 0;
      while (start < arg.size())
      {
         size_t comma = arg.find(',', start);
         std::string element = arg.substr(start, comma - start);
         array->append(vm->createValue(static_cast<int32_t>(std::stol(element))));
         start = (comma == std::string::npos) ? arg.size() : comma + 1;
      }
      return vm->createValue(array);
   }
   ADD_FAILURE() << "unknown value description " << description;
   return vm->createValue();
}

// "type:text", e.g. "int64:8" or "boolean:true".
inline std::string Describe(OVSL_Value *value)
{
   return std::string(value->getTypeName()) + ":" + value->getValueAsMBString();
}

// A manager that fails the test when values were not given back.
class ValueTest : public ::testing::Test
{
 protected:
   OVSL_ValueManager m_vm;

   void TearDown() override { EXPECT_EQ(m_vm.getLiveValueCount(), 0) << "values leaked"; }

   OVSL_Value *make(const std::string &description) { return MakeValue(&m_vm, description); }
   void release(OVSL_Value *value) { m_vm.releaseValue(value); }
};
