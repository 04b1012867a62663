// Script fixtures as data: every <name>.ovsl in the fixture folder is run
// through ovscript and its output (banner left out) compared with the
// expectation files beside it:
//   <name>.listing  "ovscript -c -d" succeeds with this output; the program
//                   written with -o and read back with -b lists the same
//   <name>.error    "ovscript -c -d" fails (exit code 1) with this output
//   <name>.v5       "ovscript -5" prints this conversion
// A first source line "// ovscript: <options>" adds options to the -c -d run.
// With OVSL_FIXTURES_UPDATE=1 the expectation files are rewritten from the
// actual output instead (scripts/update-script-fixtures.sh).
#include "child-process.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{
enum class Expectation
{
   LISTING,
   ERROR,
   CONVERSION
};

struct Fixture
{
   std::string name;
   fs::path source;
   fs::path expected;
   Expectation kind;
};

// Test names and failure messages show the fixture, not its bytes.
void PrintTo(const Fixture &fixture, std::ostream *os)
{
   *os << fixture.name;
}

struct ExpectationKind
{
   const char *extension;
   Expectation kind;
};

const ExpectationKind EXPECTATION_KINDS[] = {
   {".listing", Expectation::LISTING}, {".error", Expectation::ERROR}, {".v5", Expectation::CONVERSION}};

const char OPTIONS_DIRECTIVE[] = "// ovscript:";
const char BANNER_START[] = "Orvane Scripting Host  Version ";
const char WARNING_START[] = "Compilation warning in line ";

std::string ReadFile(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream content;
   content << in.rdbuf();
   return content.str();
}

void WriteFile(const fs::path &path, const std::string &content)
{
   std::ofstream out(path, std::ios::binary | std::ios::trunc);
   out << content;
}

std::vector<Fixture> DiscoverFixtures()
{
   std::vector<Fixture> fixtures;
   const char *folder = getenv("OVSL_FIXTURE_DIR");
   if (folder == nullptr || !fs::is_directory(folder))
      return fixtures;
   for (const fs::directory_entry &entry : fs::directory_iterator(folder))
   {
      if (entry.path().extension() != ".ovsl")
         continue;
      for (const ExpectationKind &kind : EXPECTATION_KINDS)
      {
         fs::path expected = fs::path(entry.path()).replace_extension(kind.extension);
         if (fs::exists(expected))
            fixtures.push_back({entry.path().stem().string() + kind.extension, entry.path(), expected, kind.kind});
      }
   }
   std::sort(fixtures.begin(), fixtures.end(), [](const Fixture &a, const Fixture &b) { return a.name < b.name; });
   return fixtures;
}

std::vector<std::string> SplitWords(const std::string &text)
{
   std::vector<std::string> words;
   std::istringstream in(text);
   std::string word;
   while (in >> word)
      words.push_back(word);
   return words;
}

std::vector<std::string> ExtraOptions(const fs::path &source)
{
   std::ifstream in(source);
   std::string firstLine;
   std::getline(in, firstLine);
   if (firstLine.rfind(OPTIONS_DIRECTIVE, 0) != 0)
      return {};
   return SplitWords(firstLine.substr(sizeof(OPTIONS_DIRECTIVE) - 1));
}

// The output after the banner (two lines and an empty one).
std::string WithoutBanner(const std::string &output)
{
   EXPECT_EQ(output.rfind(BANNER_START, 0), 0u) << output;
   size_t end = output.find("\n\n");
   return (end != std::string::npos) ? output.substr(end + 2) : output;
}

std::string WithoutWarnings(const std::string &output)
{
   std::istringstream in(output);
   std::string result, line;
   while (std::getline(in, line))
   {
      if (line.rfind(WARNING_START, 0) != 0)
         result += line + "\n";
   }
   return result;
}

ChildResult RunScriptHost(const std::vector<std::string> &args)
{
   return RunChild(ProgramPath("OVSCRIPT_PROGRAM"), args);
}

bool UpdateRequested()
{
   const char *update = getenv("OVSL_FIXTURES_UPDATE");
   return update != nullptr && strcmp(update, "1") == 0;
}

class ScriptFixture : public testing::TestWithParam<Fixture>
{
protected:
   void compare(const fs::path &expectedFile, const std::string &actual)
   {
      if (UpdateRequested())
         WriteFile(expectedFile, actual);
      else
         EXPECT_EQ(ReadFile(expectedFile), actual) << "fixture " << expectedFile.string();
   }

   void checkRoundTrip(const fs::path &source)
   {
      fs::path compiled = fs::path(testing::TempDir()) / (source.stem().string() + ".ovo");
      ChildResult write = RunScriptHost({"-c", "-o", compiled.string(), source.string()});
      ASSERT_EQ(write.exitCode, 0) << write.output;

      ChildResult fromSource = RunScriptHost({"-c", "-d", source.string()});
      ChildResult fromFile = RunScriptHost({"-b", "-c", "-d", compiled.string()});
      fs::remove(compiled);
      ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
      EXPECT_EQ(WithoutWarnings(WithoutBanner(fromSource.output)), WithoutBanner(fromFile.output)) << "round trip of " << source.string();
   }
};
} // namespace

TEST_P(ScriptFixture, MatchesExpectation)
{
   const Fixture &fixture = GetParam();
   std::vector<std::string> args;
   if (fixture.kind == Expectation::CONVERSION)
   {
      args = {"-5"};
   }
   else
   {
      args = {"-c", "-d"};
      for (const std::string &option : ExtraOptions(fixture.source))
         args.push_back(option);
   }
   args.push_back(fixture.source.string());

   ChildResult result = RunScriptHost(args);
   // A run that ends otherwise (a crash) must not become an expectation.
   ASSERT_EQ(result.exitCode, (fixture.kind == Expectation::ERROR) ? 1 : 0) << result.output;
   compare(fixture.expected, WithoutBanner(result.output));
   if (fixture.kind == Expectation::LISTING)
      checkRoundTrip(fixture.source);
}

static std::string FixtureTestName(const testing::TestParamInfo<Fixture> &info)
{
   std::string name = info.param.name;
   std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
   return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptFixture, testing::ValuesIn(DiscoverFixtures()), FixtureTestName);

// A source without any expectation file would be skipped silently.
TEST(ScriptFixtures, EverySourceHasAnExpectation)
{
   const char *folder = getenv("OVSL_FIXTURE_DIR");
   ASSERT_NE(folder, nullptr);
   ASSERT_TRUE(fs::is_directory(folder)) << folder;
   int sources = 0;
   for (const fs::directory_entry &entry : fs::directory_iterator(folder))
   {
      if (entry.path().extension() != ".ovsl")
         continue;
      sources++;
      bool hasExpectation = std::any_of(std::begin(EXPECTATION_KINDS), std::end(EXPECTATION_KINDS), [&entry](const ExpectationKind &kind) {
         return fs::exists(fs::path(entry.path()).replace_extension(kind.extension));
      });
      EXPECT_TRUE(hasExpectation) << entry.path().string();
   }
   EXPECT_GT(sources, 0);
}
