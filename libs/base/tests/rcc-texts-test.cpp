// Result code texts: the ones operators read most, a number no code has, and
// every number the code header names has a text of its own.
#include <gtest/gtest.h>
#include <ovrcc.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

TEST(ResultCodeTexts, EachCodeHasItsOwnText)
{
   struct Case
   {
      uint32_t code;
      const wchar_t *text;
   };
   const Case cases[] = {
       {RCC_ACCESS_DENIED, L"Access denied"},
       {RCC_AI_REQUEST_FAILED, L"AI request failed"},
       {RCC_NOT_IMPLEMENTED, L"Command not implemented"},
       {RCC_INTERNAL_ERROR, L"Internal error"},
       {RCC_INVALID_SCRIPT_NAME, L"Invalid script name"},
       {RCC_ACCOUNT_DISABLED, L"Account disabled"},
       {RCC_NO_GRACE_LOGINS, L"No grace logins left"},
       {RCC_RESOURCE_NOT_AVAILABLE, L"Server initialization is not completed yet"},
       {RCC_INVALID_MAPPING_TABLE_ID, L"Invalid mapping table ID"},
       {RCC_SCRIPT_COMPILATION_ERROR, L"Script compilation error"},
       {RCC_SCRIPT_EXECUTION_ERROR, L"Script execution error"},
       {RCC_STANDBY_NODE, L"Server is a cluster node in standby role"},
       {RCC_TOOL_DISABLED, L"Object tool is disabled"},
       {32, L"Unknown error"},
       {0xFFFFFFFF, L"Unknown error"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(ResultCodeToText(c.code), c.text) << c.code;
}

// A code added to the header without a text would show as unknown.
TEST(ResultCodeTexts, EveryNumberOfTheHeaderHasAText)
{
   std::ifstream header(RESULT_CODES_HEADER);
   ASSERT_TRUE(header.is_open()) << RESULT_CODES_HEADER;
   const std::regex definition(R"(^#define (RCC_\w+)\s+(\d+)\s*$)");
   std::map<uint32_t, std::string> names;
   for (std::string line; std::getline(header, line);)
   {
      std::smatch match;
      if (std::regex_match(line, match, definition))
         names.emplace(static_cast<uint32_t>(std::stoul(match[2])), match[1]);
   }
   ASSERT_GT(names.size(), 150u);
   for (const auto &[code, name] : names)
      EXPECT_STRNE(ResultCodeToText(code), L"Unknown error") << name << " (" << code << ")";
}
