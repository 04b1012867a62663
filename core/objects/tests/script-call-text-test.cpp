// The texts of library script calls: entry points cut from script names,
// and argument lists with quoting, escapes, nesting and their errors, with
// the cursor left where each list ended.
#include <ovcore-objects-script-call.h>

#include <ovsl-array.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Strings in quotes, arrays in brackets, so a number parsed as a number or
// an array flattened shows.
std::wstring Shown(OVSL_Value *value)
{
   if (value->isArray())
   {
      // Elements go through this function again, so a list inside a list keeps its own brackets:
      // %(2, 3) shows as ['2','3'].
      OVSL_Array *array = value->getValueAsArray();
      std::wstring text = L"[";
      for (int i = 0; i < array->size(); i++)
         text += ((i > 0) ? L"," : L"") + Shown(array->get(i));
      return text + L"]";
   }
   return value->isString() ? L"'" + std::wstring(value->getValueAsCString()) + L"'" : L"<not a string>";
}

struct Parsed
{
   bool success;
   std::wstring values; // each shown, separated by spaces
   std::wstring rest;   // the text from the cursor on
};

// The values belong to a VM that ends with this call, so they are turned into text and released
// before it returns, and the result holds nothing of the VM.
Parsed Parse(const wchar_t *text, bool inBrackets)
{
   OVSL_VM vm;
   // The parser moves a writable pointer, so it gets a copy of the literal.
   std::wstring buffer(text);
   wchar_t *cursor = buffer.data();
   std::vector<OVSL_Value *> values;
   // Members in braces are initialised from left to right: the parse has already moved the cursor
   // when the last member copies the text from there on.
   Parsed parsed{ParseValueList(&vm, &cursor, values, inBrackets), L"", cursor};
   for (OVSL_Value *value : values)
   {
      parsed.values += (parsed.values.empty() ? L"" : L" ") + Shown(value);
      vm.releaseValue(value);
   }
   return parsed;
}
} // namespace

// The first separator of either kind decides, so "a/b.c" gives "a" and "b.c" with the dot kept.
// Blanks around both halves are dropped, and without a separator the entry point is empty.
TEST(ScriptCallText, EntryPointsAreCutAtTheFirstDotOrSlash)
{
   struct
   {
      const wchar_t *text;
      const wchar_t *name;
      const char *entryPoint;
   } cases[] = {
       {L"lib.check ", L"lib", "check"},
       {L" lib ", L"lib", ""},
       {L"a/b.c", L"a", "b.c"},
       {L"lib . entry", L"lib", "entry"},
       {L"lib.", L"lib", ""},
   };
   for (const auto &c : cases)
   {
      std::wstring buffer(c.text);
      char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
      EXPECT_STREQ(ExtractScriptEntryPoint(buffer.data(), entryPoint), c.name) << c.text;
      EXPECT_STREQ(entryPoint, c.entryPoint) << c.text;
   }
}

TEST(ScriptCallText, ALongEntryPointIsCutOnACharacterBoundary)
{
   // In UTF-8 the accented letter would take bytes 126 and 127 of the entry point. It is dropped
   // whole along with the text after it, which leaves the 125 letters.
   std::wstring buffer = L"lib." + std::wstring(125, L'e') + L"\u00e9tail";
   char entryPoint[SCRIPT_ENTRY_POINT_SIZE];
   ExtractScriptEntryPoint(buffer.data(), entryPoint);
   EXPECT_EQ(std::string(entryPoint), std::string(125, 'e')) << "the two bytes of the accented letter do not fit in 126";
}

// An empty list has no values, but a gap between commas is an empty string. Unquoted text before a
// quote or %( is dropped, while anything but blanks after a quoted value is an error. A list may
// end with the text, a quoted string may not. The cursor stops on the closing bracket, not behind
// it.
TEST(ScriptCallText, ListsFollowTheGrammar)
{
   struct
   {
      const wchar_t *text;
      bool inBrackets;
      bool success;
      const wchar_t *values;
      const wchar_t *rest;
   } cases[] = {
       {L"(1, \"a, b\", %(2, 3))", true, true, L"'1' 'a, b' ['2','3']", L")"},
       {L"()", true, true, L"", L")"},
       {L"(  )tail", true, true, L"", L")tail"},
       {L"", false, true, L"", L""},
       {L"(%(), 5)", true, true, L"[] '5'", L")"},
       {L"(\"a\\tb\", \"q\\\"\\n\\\\\")", true, true, L"'a\tb' 'q\"\n\\'", L")"},
       {L" x y , z ", false, true, L"'x y' 'z'", L""},
       {L"a, b) c", false, true, L"'a' 'b'", L") c"},
       {L"(a,,b,)", true, true, L"'a' '' 'b' ''", L")"},
       {L"(pre\"q\")", true, true, L"'q'", L")"},
       {L"(pre%(1))", true, true, L"['1']", L")"},
       {L"(\"a\"  , b)", true, true, L"'a' 'b'", L")"},
       {L"(1, 2", true, true, L"'1' '2'", L""},
       {L"(%(1, %(2)", true, true, L"['1',['2']]", L""},
       {L"(\"unclosed)", true, false, L"", L""},
       {L"(\"ends in \\", true, false, L"", L""},
       {L"(\"a\" b)", true, false, L"", L""},
       {L"(\"a\"\"b\")", true, false, L"", L""},
       {L"(\"a\" %(1))", true, false, L"", L""},
       {L"(\"a\" \\)", true, false, L"", L""},
       {L"(1, %(\"x)", true, false, L"", L""},
   };
   for (const auto &c : cases)
   {
      Parsed parsed = Parse(c.text, c.inBrackets);
      EXPECT_EQ(parsed.success, c.success) << c.text;
      // Compared after failures too: "(1, %("x)" has already passed a good first value and must
      // still return none.
      EXPECT_EQ(parsed.values, c.values) << c.text;
      if (c.success)
      {
         EXPECT_EQ(parsed.rest, c.rest) << c.text;
      }
   }
}

TEST(ScriptCallText, ListsNestAtMost32Levels)
{
   // The outer bracket counts as the first level, so two levels give "(%(x))" and 32 levels show
   // 31 array brackets before the quote of the value.
   auto nested = [](int levels) {
      std::wstring text = L"(";
      for (int i = 1; i < levels; i++)
         text += L"%(";
      text += L"x";
      return text + std::wstring(levels, L')');
   };
   Parsed deepest = Parse(nested(32).c_str(), true);
   EXPECT_TRUE(deepest.success);
   EXPECT_EQ(deepest.values.substr(0, 32), std::wstring(31, L'[') + L"'");
   Parsed tooDeep = Parse(nested(33).c_str(), true);
   EXPECT_FALSE(tooDeep.success);
   EXPECT_EQ(tooDeep.values, L"");
   std::wstring hostile = L"(";
   for (int i = 0; i < 100000; i++)
      hostile += L"%(";
   EXPECT_FALSE(Parse(hostile.c_str(), true).success) << "refused long before the stack runs out";
}
