// Object class names: each code gives its name in both widths, names give their code without regard
// to case, an object names its own class, and the status texts.
#include "netobj-test-object.h"

#include <ovcore-events.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Checks the mapping between class codes and names in both directions, then the texts of the
// statuses. The two mapping tests walk tables of code and name pairs; each name is written once as
// wide text and narrowed in the loop for the char variant, so both widths are held to the same
// table.
struct ClassNameCase
{
   int code;
   const wchar_t *name;
};

TEST(NetObjClassNames, CodesGiveTheirNameInBothWidths)
{
   // The last two codes have no name of their own and must give the fallback Custom.
   const ClassNameCase cases[] = {
       {OBJECT_GENERIC, L"Generic"},
       {OBJECT_NODE, L"Node"},
       {OBJECT_BUSINESSSERVICEPROTOTYPE, L"BusinessServiceProto"},
       {OBJECT_REPORT, L"Report"},
       {OBJECT_ROOM, L"Room"},
       {46, L"Custom"},
       {-1, L"Custom"},
   };
   for (const ClassNameCase &c : cases)
   {
      EXPECT_STREQ(NetObj::getObjectClassNameW(c.code), c.name) << c.code;
      // Copying character by character is exact here because the names are plain ASCII.
      std::wstring wide(c.name);
      EXPECT_EQ(std::string(NetObj::getObjectClassNameA(c.code)), std::string(wide.begin(), wide.end())) << c.code;
   }
}

TEST(NetObjClassNames, NamesGiveTheirCodeWithoutRegardToCase)
{
   // An unknown name falls back to OBJECT_GENERIC, and so does Custom: the fallback name does not
   // lead back to the code it came from.
   const ClassNameCase cases[] = {
       {OBJECT_NODE, L"node"},
       {OBJECT_ROOM, L"ROOM"},
       {OBJECT_BUSINESSSERVICEPROTOTYPE, L"businessserviceproto"},
       {OBJECT_GENERIC, L"Generic"},
       {OBJECT_GENERIC, L"NoSuchClass"},
       {OBJECT_GENERIC, L"Custom"},
   };
   for (const ClassNameCase &c : cases)
   {
      EXPECT_EQ(NetObj::getObjectClassByNameW(c.name), c.code) << c.name;
      std::wstring wide(c.name);
      EXPECT_EQ(NetObj::getObjectClassByNameA(std::string(wide.begin(), wide.end()).c_str()), c.code) << c.name;
   }
   EXPECT_EQ(NetObj::getObjectClassByNameW(nullptr), OBJECT_GENERIC);
   EXPECT_EQ(NetObj::getObjectClassByNameA(nullptr), OBJECT_GENERIC);
}

TEST(NetObjClassNames, AnObjectNamesItsOwnClass)
{
   // The C++ type is TestObject, so the name can only come from the class code.
   TestObject zone(1, L"zone", OBJECT_ZONE);
   EXPECT_STREQ(zone.getObjectClassNameW(), L"Zone");
   EXPECT_STREQ(zone.getObjectClassNameA(), "Zone");
}
TEST(NetObjStatusTexts, StatusesAreNamedInCapitalsOrCapitalised)
{
   EXPECT_STREQ(GetStatusAsText(STATUS_NORMAL, true), L"NORMAL");
   EXPECT_STREQ(GetStatusAsText(STATUS_TESTING, true), L"TESTING");
   EXPECT_STREQ(GetStatusAsText(STATUS_UNMANAGED, false), L"Unmanaged");
   // One past STATUS_TESTING and -1 try both ends of the range; the fallback text follows the
   // capitals flag too.
   EXPECT_STREQ(GetStatusAsText(STATUS_TESTING + 1, false), L"Unknown");
   EXPECT_STREQ(GetStatusAsText(-1, true), L"UNKNOWN");
}
} // namespace
