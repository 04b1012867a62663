// Shared strings: a null one reads as empty, and copies share one text.
#include <gtest/gtest.h>
#include "ovsharedstring.h"

TEST(SharedString, NullReadsAsEmptyAndCopiesShareText)
{
   SharedString none;
   EXPECT_TRUE(none.isNull());
   EXPECT_TRUE(none.isEmpty());
   EXPECT_STREQ(none.cstr(), L"");
   EXPECT_TRUE(none.str().isEmpty());
   EXPECT_TRUE(SharedString(static_cast<const wchar_t *>(nullptr)).isNull());

   SharedString empty(L"");
   EXPECT_FALSE(empty.isNull());
   EXPECT_TRUE(empty.isEmpty());
   EXPECT_TRUE(empty.equals(nullptr));

   SharedString alias(String(L"core-router"));
   SharedString copy = alias;
   EXPECT_EQ(copy.cstr(), alias.cstr()); // one text, not a copy
   alias = L"edge-router";                 // replaced as a whole
   EXPECT_STREQ(copy, L"core-router");
   EXPECT_TRUE(alias.equals(L"edge-router"));
   EXPECT_EQ(alias.length(), 11u);
}
