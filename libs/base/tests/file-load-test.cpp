// Whole files read as one text: every byte kept, and null for a file that cannot be read.
#include "temp-folder.h"

#include <ovfileio.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <fstream>

TEST(LoadFileAsUTF8String, ReadsTheWholeFileOrNothing)
{
   TempFolder folder("file-load-test");
   std::string big(100000, 'x');
   big += "Störung\r\n";
   std::ofstream(folder.file("t.txt"), std::ios::binary) << big;
   char *text = LoadFileAsUTF8String(String(folder.file("t.txt").c_str()).cstr());
   ASSERT_NE(text, nullptr);
   EXPECT_EQ(std::string(text), big);
   MemFree(text);
   EXPECT_EQ(LoadFileAsUTF8String(String(folder.file("missing").c_str()).cstr()), nullptr);
   EXPECT_EQ(LoadFileAsUTF8String(String(folder.path().c_str()).cstr()), nullptr);
}
