// The table classes seen from native code: the debug-log output of trace,
// and a table shared between a native holder and script objects.
#include "vm-test-helpers.h"
#include <ovlog.h>
#include <ovsl-table.h>
#include <cstdarg>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
struct DebugLine
{
   std::wstring tag;
   std::wstring text;

   bool operator==(const DebugLine &other) const { return tag == other.tag && text == other.text; }
};

std::vector<DebugLine> s_debugLines;

void RecordDebugLine(const wchar_t *tag, const wchar_t *format, va_list args)
{
   wchar_t text[1024];
   vswprintf(text, 1024, format, args);
   s_debugLines.push_back({(tag != nullptr) ? tag : L"", text});
}

// Debug lines of the tags "ovsl.trace" and "table.test" up to level 5 are recorded.
class TableTraceTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      s_debugLines.clear();
      ovlog_set_debug_level_tag(L"ovsl.trace", 5);
      ovlog_set_debug_level_tag(L"table.test", 5);
      ovlog_set_debug_writer(RecordDebugLine);
   }

   void TearDown() override
   {
      ovlog_set_debug_writer(nullptr);
      ovlog_set_debug_level_tag(L"ovsl.trace", -1);
      ovlog_set_debug_level_tag(L"table.test", -1);
   }
};

std::string RunScript(const char *source)
{
   OVSL_VM *vm = CompileVM(source);
   if (vm == nullptr)
      return "(no VM)";
   std::string outcome = Outcome(vm, vm->run());
   delete vm;
   return outcome;
}

const char TRACED_TABLE[] = "t = new Table(); t.addColumn(\"name\"); t.addColumn(\"value\");"
                            "t.addRow(); t.set(0, 0, \"a\"); t.set(0, 1, 1); t.addRow(); t.set(1, 0, \"b\");";
} // namespace

TEST_F(TableTraceTest, WritesDelimitedLinesUnderTheTag)
{
   struct Case
   {
      const char *call;
      std::vector<DebugLine> lines;
   };
   const Case cases[] = {
       {"t.trace(null, 5);", {{L"ovsl.trace", L"name,value"}, {L"ovsl.trace", L"a,1"}, {L"ovsl.trace", L"b,"}}},
       {"t.trace(\"table.test\", 1, \"> \", false, \";x\");", {{L"table.test", L"> a;1"}, {L"table.test", L"> b;"}}},
       {"t.trace(\"table.test\", 2, \"\", 1, \"\");", {{L"table.test", L"name,value"}, {L"table.test", L"a,1"}, {L"table.test", L"b,"}}},
       {"t.trace(\"table.test\", 6);", {}},
   };
   for (const Case &c : cases)
   {
      s_debugLines.clear();
      EXPECT_EQ(RunScript((std::string(TRACED_TABLE) + c.call + " return 0;").c_str()), "0") << c.call;
      EXPECT_EQ(s_debugLines, c.lines) << c.call;
   }
}

// A table handed to a script stays the holder's: script changes show in it,
// and it outlives every script object made on it.
TEST(TableSharing, NativeHolderAndScriptObjectsShareOneTable)
{
   auto table = std::make_shared<Table>();
   table->addColumn(L"name");
   table->addRow();
   table->setAt(0, 0, L"before");
   OVSL_VM *vm = CompileVM("function main(t) { r = t.rows[0]; t.addRow(); r.set(\"name\", \"after\"); return t.rowCount; }");
   ASSERT_NE(vm, nullptr);
   OVSL_Value *argument = OVSL_TableClass::createValue(vm, table);
   EXPECT_EQ(table.use_count(), 2);
   ASSERT_TRUE(vm->run(1, &argument)) << vm->getErrorText();
   EXPECT_EQ(Outcome(vm, true), "2");
   delete vm;
   EXPECT_EQ(table.use_count(), 1);
   EXPECT_EQ(table->getNumRows(), 2);
   EXPECT_STREQ(table->getAsString(0, 0), L"after");
}
