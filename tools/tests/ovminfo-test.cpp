// The module information tool: metadata and entry points, server modules, larger records, the
// failures with their exit codes, and which file names and extensions it takes.
#include "child-process.h"
#include <gtest/gtest.h>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
// The expected banner, including the empty line that ends it. Version and build tag come from the
// environment of the test run, so both variables must be set there.
std::string Banner()
{
   return std::string("Orvane Module Info Tool Version ") + getenv("ORVANE_VERSION") + " Build " + getenv("ORVANE_BUILD_TAG") + "\n\n";
}

// The full path serves twice: as the tool's argument and, in PrintsMetadataAndEntryPoints, as the
// text expected after "Module:".
std::string Module(const std::string &name)
{
   return ProgramPath("TOOL_TEST_MODULES") + "/" + name;
}

ChildResult ModuleInfo(const std::vector<std::string> &args)
{
   return RunChild(ProgramPath("OVMINFO_PROGRAM"), args);
}

// Copies of the test module under other names, in a folder of their own.
class ModuleCopies : public testing::Test
{
 protected:
   fs::path m_folder;

   void SetUp() override
   {
      // The process id separates test processes running at the same time. Tests within one process
      // get the same path, so TearDown has to empty it: a file left behind would make copy() throw
      // in the next test that uses its name.
      m_folder = fs::temp_directory_path() / ("ovminfo-test-" + std::to_string(getpid()));
      fs::create_directories(m_folder);
   }
   void TearDown() override { fs::remove_all(m_folder); }

   // copy_file without options throws when the target exists, so a test may use each name once.
   // Names that differ just in case, such as windows.dll and WINDOWS.DLL, need a file system that
   // tells them apart.
   std::string copy(const std::string &name)
   {
      fs::copy_file(Module("info.ovm"), m_folder / name);
      return (m_folder / name).string();
   }
};
} // namespace

TEST(ModuleInfo, PrintsMetadataAndEntryPoints)
{
   std::string version = getenv("ORVANE_VERSION");
   std::string tag = getenv("ORVANE_BUILD_TAG");
   ChildResult result = ModuleInfo({Module("info.ovm")});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   // The whole output is compared, so an added, missing or reordered line fails here. The compiler
   // line expects __VERSION__ of this test, which holds as long as the test and info.ovm are built
   // with the same compiler.
   EXPECT_EQ(result.output, Banner() + "Module:         " + Module("info.ovm") +
                                "\n"
                                "Name:           TESTINFO\n"
                                "Vendor:         Orvane Test Vendor\n"
                                "Version:        " +
                                version +
                                "\n"
                                "Build tag:      " +
                                tag +
                                "\n"
                                "Core version:   " +
                                version +
                                "\n"
                                "Core build tag: " +
                                tag +
                                "\n"
                                "Compiler:       " __VERSION__ "\n"
                                "UNICODE build:  yes\n"
                                "\nEntry points:\n"
                                "   OVM_Register         : yes\n"
                                "   OVM_CheckDB          : yes\n"
                                "   OVM_CheckDBVersion   : no\n"
                                "   OVM_UpgradeDB        : no\n"
                                "   OVM_GetTables        : no\n"
                                "   OVM_GetSchemaPrefix  : yes\n");
}

// A module the server itself loads: its descriptor comes from OVM_Register,
// which the tool reports but does not call.
TEST(ModuleInfo, ServerModule)
{
   // The path is given without an extension, and the expected "Module:" line shows it with .ovm
   // added.
   std::string module = ProgramPath("SERVER_TEST_MODULES") + "/TESTMOD";
   ChildResult result = ModuleInfo({module});
   EXPECT_EQ(result.exitCode, 0) << result.output;
   EXPECT_NE(result.output.find(Banner() + "Module:         " + module +
                                ".ovm\n"
                                "Name:           TESTMOD\n"
                                "Vendor:         Orvane Test Vendor\n"),
             std::string::npos)
       << result.output;
   // Checks the start of the table, through the second row; the rows after it may change without
   // failing this test.
   EXPECT_NE(result.output.find("\nEntry points:\n"
                                "   OVM_Register         : yes\n"
                                "   OVM_CheckDB          : no\n"),
             std::string::npos)
       << result.output;
}

TEST(ModuleInfo, LargerRecordWarnsAndShowsKnownFields)
{
   ChildResult result = ModuleInfo({Module("large-metadata.ovm")});
   EXPECT_EQ(result.exitCode, 0);
   // The first number is the size of the module's record and the second the size expected: 600 is
   // 16 bytes more than 584. The difference gives a warning and the exit code stays 0. A change to
   // the record's layout that alters its size has to be carried over to this text.
   EXPECT_NE(result.output.find(Banner() + "WARNING: module metadata size is different from what is expected by server (600/584)\n\n"
                                           "Module:"),
             std::string::npos)
       << result.output;
   // These values belong to the module's own record. A core version of 9.9.9 shows that the tool
   // prints what the record says and not the version it was built with.
   EXPECT_NE(result.output.find("Name:           LARGER\n"
                                "Vendor:         Vendor\n"
                                "Version:        1.2.3\n"
                                "Build tag:      module-tag\n"
                                "Core version:   9.9.9\n"
                                "Core build tag: core-tag\n"
                                "Compiler:       compiler\n"
                                "UNICODE build:  no\n"),
             std::string::npos)
       << result.output;
}

TEST(ModuleInfo, Failures)
{
   // The exit code tells the stages apart: 1 for a wrong command line, 2 for a module that cannot
   // be loaded, 3 for one that loads but has no metadata.
   struct Case
   {
      std::vector<std::string> args;
      int exitCode;
      // For codes 2 and 3 this stops at the opening parenthesis, so the detail that follows is not
      // pinned down.
      std::string outputStart;
   } cases[] = {
       {{}, 1, Banner() + "Usage: ovminfo <module>\n"},
       {{Module("info.ovm"), Module("info.ovm")}, 1, Banner() + "Usage: ovminfo <module>\n"},
       {{"-x", Module("info.ovm")}, 1, Banner()},
       {{Module("missing.ovm")}, 2, Banner() + "Cannot load module ("},
       {{Module("no-metadata.ovm")}, 3, Banner() + "Cannot locate module metadata ("},
   };
   for (const Case &c : cases)
   {
      ChildResult result = ModuleInfo(c.args);
      EXPECT_EQ(result.exitCode, c.exitCode) << testing::PrintToString(c.args);
      // substr shortens the count to what is there, so output shorter than the expected start
      // compares as different instead of throwing.
      EXPECT_EQ(result.output.substr(0, c.outputStart.size()), c.outputStart) << result.output;
      // Usage errors have no variable part and must match to the end. For "-x" this means that
      // nothing follows the banner in the captured output, not even the usage line.
      if (c.exitCode == 1)
      {
         EXPECT_EQ(result.output, c.outputStart);
      }
   }
}

TEST_F(ModuleCopies, ExtensionRules)
{
   std::string folder = m_folder.string() + "/";
   // The copies are the files the tool is meant to end up with. There is no "plain" and no
   // "library.so" in the folder, so those two arguments succeed only if .ovm is added.
   copy("plain.ovm");
   copy("Upper.OVM");
   copy("windows.dll");
   copy("WINDOWS.DLL");
   copy("library.so.ovm");
   // The names the server's module loader maps the same way.
   struct Case
   {
      std::string argument;
      // The path the tool should report. "plain" becomes "plain.ovm", and "library.so" becomes
      // "library.so.ovm" because .so does not count as a module extension. .ovm and .dll are kept
      // as given, in upper case too.
      std::string used;
   } cases[] = {
       {folder + "plain", folder + "plain.ovm"},
       {folder + "Upper.OVM", folder + "Upper.OVM"},
       {folder + "windows.dll", folder + "windows.dll"},
       {folder + "WINDOWS.DLL", folder + "WINDOWS.DLL"},
       {folder + "library.so", folder + "library.so.ovm"},
   };
   for (const Case &c : cases)
   {
      ChildResult result = ModuleInfo({c.argument});
      EXPECT_EQ(result.exitCode, 0) << c.argument << "\n" << result.output;
      // The line break at the end of the search text matters: without it "windows.dll.ovm" would
      // also pass for "windows.dll".
      EXPECT_NE(result.output.find("Module:         " + c.used + "\n"), std::string::npos) << result.output;
   }
}

// The name "so" has two characters, fewer than the four of ".ovm", so it covers an argument too
// short to hold an extension.
TEST_F(ModuleCopies, ShortBareNameIsTheFileInTheCurrentFolder)
{
   copy("so.ovm");
   fs::path saved = fs::current_path();
   // The child inherits the current folder, which is how the bare name reaches the copy. It
   // belongs to the whole process, so it is set back before the checks and before TearDown deletes
   // m_folder.
   fs::current_path(m_folder);
   ChildResult result = ModuleInfo({"so"});
   fs::current_path(saved);
   EXPECT_EQ(result.exitCode, 0) << result.output;
   // The name is reported as a relative one: .ovm is added, but no folder is put in front.
   EXPECT_NE(result.output.find("Module:         so.ovm\n"), std::string::npos) << result.output;
}
