// Code-to-text tables looked up both ways: the first row of a code wins, texts match without
// case, and the default stands for what a table lacks.
#include <gtest/gtest.h>
#include "ovtext.h"

TEST(TextCodes, LookupBothWays)
{
   static const CodeLookupElement names[] = {{0, L"int32"}, {4, L"string"}, {5, L"float"}, {4, L"text"}, {0, nullptr}};
   EXPECT_STREQ(CodeToText(4, names, L"int32"), L"string"); // first row wins
   EXPECT_STREQ(CodeToText(9, names, L"int32"), L"int32");
   EXPECT_EQ(CodeToText(9, names, nullptr), nullptr);
   EXPECT_EQ(CodeFromText(L"FLOAT", names, -1), 5);
   EXPECT_EQ(CodeFromText(L"text", names, -1), 4);
   EXPECT_EQ(CodeFromText(L"double", names, -1), -1);
   EXPECT_EQ(CodeFromText(nullptr, names, -1), -1);
}
