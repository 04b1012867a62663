// The GUID tool: a new GUID on each run, the option without a line end, help, version and
// unknown options.
#include "child-process.h"
#include <gtest/gtest.h>
#include <regex>

// Accepts lower-case hexadecimal digits only. The tests use regex_match, which must fit the whole
// string, so an upper-case digit, braces around the GUID or a stray line end fail them.
static const std::regex GUID_FORMAT("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

TEST(GenGuid, PrintsANewGuidOnEachRun)
{
   ChildResult first = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {});
   ChildResult second = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {});
   ASSERT_EQ(first.exitCode, 0);
   // 32 digits and 4 hyphens make 36 characters, and the line end makes 37. The size is asserted
   // because output[36] and substr(0, 36) below rely on it.
   ASSERT_EQ(first.output.size(), 37u);
   EXPECT_EQ(first.output[36], '\n');
   EXPECT_TRUE(std::regex_match(first.output.substr(0, 36), GUID_FORMAT)) << first.output;
   EXPECT_NE(first.output, second.output);
}

TEST(GenGuid, NoNewLineOption)
{
   ChildResult result = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {"-n"});
   EXPECT_EQ(result.exitCode, 0);
   // Nothing is cut off before the match here, so a line end left in place would fail it.
   EXPECT_TRUE(std::regex_match(result.output, GUID_FORMAT)) << result.output;
}

TEST(GenGuid, HelpVersionAndUnknownOption)
{
   ChildResult help = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {"-h"});
   EXPECT_EQ(help.exitCode, 0);
   EXPECT_EQ(help.output, "Usage: ovgenguid [<options>]\n"
                          "Valid options are:\n"
                          "   -h           : Display help and exit.\n"
                          "   -n           : Do not add newline.\n"
                          "   -v           : Display version and exit.\n");

   ChildResult version = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {"-v"});
   EXPECT_EQ(version.exitCode, 0);
   // The expected version comes from the environment, so ORVANE_VERSION must be set for whoever
   // runs this test.
   EXPECT_EQ(version.output, std::string("Orvane GUID Generation Tool Version ") + getenv("ORVANE_VERSION") + "\n");

   ChildResult unknown = RunChild(ProgramPath("OVGENGUID_PROGRAM"), {"-x"});
   EXPECT_EQ(unknown.exitCode, 1);
   EXPECT_EQ(unknown.output, "");
   EXPECT_NE(unknown.errors.find("invalid option"), std::string::npos) << unknown.errors;
}
