// Error texts and how a VM reports an error.
#include "vm-test-helpers.h"
#include <jansson.h>

// Rows 0, 46 and -1 check that a code without a text of its own gets the fallback text. Row 46
// sits directly behind the last code with a text, so giving 46 a meaning makes this test fail
// until the row moves on.
TEST(VMError, StandardTexts)
{
   struct Case
   {
      int code;
      const char *text;
   } cases[] = {
      {0, "Unknown error code"},
      {1, "Data stack underflow"},
      {11, "Function not found"},
      {22, "Variable already exist"},
      {32, "Execution aborted"},
      {41, "Cannot create iterator on non-iterable value"},
      {42, "Regular expression match limit reached"},
      {43, "Array index out of range"},
      {44, "Value nested too deeply to convert to JSON"},
      {45, "Formatted time text too long"},
      {46, "Unknown error code"},
      {-1, "Unknown error code"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Narrow(OVSLGetErrorMessage(c.code)), c.text) << c.code;
}

// The rows fix which text wins. A non-empty custom text replaces the whole message, while a null
// or empty one gives the composed form with code, line and standard text. The assertion message
// goes into parentheses for code 3 only, and only when it is not empty: with code 5, "ignored"
// leaves no trace.
TEST(VMError, ErrorTextForms)
{
   struct Case
   {
      int code;
      int line;
      const wchar_t *text;
      const wchar_t *assertMessage;
      const char *expected;
   } cases[] = {
      {11, 12, nullptr, nullptr, "Error 11 in line 12: Function not found"},
      {99, 4, nullptr, nullptr, "Error 99 in line 4: Unknown error code"},
      {32, 3, L"custom", nullptr, "custom"},
      {32, 3, L"", nullptr, "Error 32 in line 3: Execution aborted"},
      {3, 7, nullptr, L"x must be positive", "Error 3 in line 7: Assertion failed (x must be positive)"},
      {3, 7, nullptr, L"", "Error 3 in line 7: Assertion failed"},
      {5, 2, nullptr, L"ignored", "Error 5 in line 2: Invalid operation with NULL value"},
   };
   for (const Case &c : cases)
   {
      // Each row gets its own VM, so an assertion message set for one row cannot show up in the
      // next.
      OVSL_VM vm;
      vm.setAssertMessage(c.assertMessage);
      vm.error(c.code, c.line, c.text);
      EXPECT_EQ(vm.getErrorCode(), c.code);
      EXPECT_EQ(vm.getErrorLine(), c.line);
      EXPECT_EQ(Narrow(vm.getErrorText()), c.expected);
      EXPECT_EQ(vm.getErrorModule(), nullptr);
   }
}

TEST(VMError, LongAssertionMessageIsCut)
{
   OVSL_VM vm;
   std::wstring message(5000, L'm');
   vm.setAssertMessage(message.c_str());
   vm.error(OVSL_ERR_ASSERTION_FAILED, 1);
   std::string text = Narrow(vm.getErrorText());
   // The 5000 letters alone exceed the limit, so the text must end at exactly OVSL_MAX_ERROR_TEXT
   // characters. The text is plain ASCII, so bytes in the narrow string equal characters.
   EXPECT_EQ(text.size(), static_cast<size_t>(OVSL_MAX_ERROR_TEXT));
   EXPECT_EQ(text.rfind("Error 3 in line 1: Assertion failed (mmm", 0), 0u);
}

TEST(VMError, JsonForm)
{
   OVSL_VM vm;
   // Before any error the key "message" must exist and hold a JSON null; json_is_null() is false
   // for a missing key. json_object_get() lends its reference, so only the object itself is
   // released.
   json_t *json = vm.getErrorJson();
   EXPECT_TRUE(json_is_null(json_object_get(json, "message")));
   json_decref(json);

   vm.error(16, 4);
   json = vm.getErrorJson();
   // Sorted keys give the dump a fixed order, which the comparison of the whole string needs. It
   // also shows that no "module" key appears for an error outside a module.
   char *text = json_dumps(json, JSON_SORT_KEYS);
   EXPECT_STREQ(text, "{\"code\": 16, \"lineNumber\": 4, \"message\": \"Error 16 in line 4: Requested module not found or cannot be loaded\"}");
   free(text);
   json_decref(json);
}

namespace
{
// A folder with one module file, removed with the fixture.
class VMErrorInModule : public ::testing::Test
{
 protected:
   std::string m_folder;

   void SetUp() override
   {
      // mkdtemp() writes the final name over the X characters, so the pattern has to be a writable
      // array and is copied to m_folder only afterwards.
      char pattern[] = "/tmp/ovsl-vm-error-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      m_folder = pattern;
      FILE *fp = fopen((m_folder + "/faulty.ovsl").c_str(), "w");
      ASSERT_NE(fp, nullptr);
      fputs("function fail()\n{\n   return missing();\n}\n", fp);
      fclose(fp);
   }

   void TearDown() override
   {
      // rmdir() removes only an empty folder, so the file has to go first.
      remove((m_folder + "/faulty.ovsl").c_str());
      rmdir(m_folder.c_str());
   }
};
} // namespace

TEST_F(VMErrorInModule, TextModuleAndJsonNameTheModule)
{
   auto env = new OVSL_Environment();
   // Imports are resolved while the VM is created, so the folder must be set before CompileVM().
   env->setModuleFolder(m_folder.c_str());
   OVSL_VM *vm = CompileVM("import faulty;\nreturn fail();", env);
   ASSERT_NE(vm, nullptr);
   EXPECT_FALSE(vm->run());
   EXPECT_EQ(Narrow(vm->getErrorText()), "Error 11 in module faulty line 3: Function not found");
   ASSERT_NE(vm->getErrorModule(), nullptr);
   EXPECT_EQ(Narrow(vm->getErrorModule()), "faulty");
   json_t *json = vm->getErrorJson();
   EXPECT_STREQ(json_string_value(json_object_get(json, "module")), "faulty");
   EXPECT_EQ(json_integer_value(json_object_get(json, "lineNumber")), 3);
   json_decref(json);
   delete vm;
}
