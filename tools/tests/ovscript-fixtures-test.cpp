// Script fixtures as data: every <name>.ovsl in the fixture folder is run
// through ovscript and its output (banner left out) compared with the
// expectation files beside it:
//   <name>.listing  "ovscript -c -d" succeeds with this output; the program
//                   written with -o and read back with -b lists the same
//   <name>.error    "ovscript -c -d" fails (exit code 1) with this output
//   <name>.v5       "ovscript -5" prints this conversion
//   <name>.run      "ovscript <options> <name>.ovsl <arguments>" run in the
//                   fixture folder (so imports find their module files there)
//                   prints this, followed by a line "[exit N]" with its exit
//                   code and, when anything went to standard error, a line
//                   "[stderr]" and that text
// A first source line "// ovscript: <options> [-- <arguments>]" adds options
// to the -c -d run or gives the options and script arguments of a run.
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
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
enum class Expectation
{
   LISTING,
   ERROR,
   CONVERSION,
   RUN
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
   {".listing", Expectation::LISTING}, {".error", Expectation::ERROR}, {".v5", Expectation::CONVERSION}, {".run", Expectation::RUN}};

const char OPTIONS_DIRECTIVE[] = "// ovscript:";
const char ARGUMENTS_SEPARATOR[] = "--";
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

struct Directive
{
   std::vector<std::string> options;
   std::vector<std::string> arguments;
};

Directive ReadDirective(const fs::path &source)
{
   std::ifstream in(source);
   std::string firstLine;
   std::getline(in, firstLine);
   Directive directive;
   if (firstLine.rfind(OPTIONS_DIRECTIVE, 0) != 0)
      return directive;
   std::vector<std::string> *target = &directive.options;
   for (const std::string &word : SplitWords(firstLine.substr(sizeof(OPTIONS_DIRECTIVE) - 1)))
   {
      if (word == ARGUMENTS_SEPARATOR && target == &directive.options)
         target = &directive.arguments;
      else
         target->push_back(word);
   }
   return directive;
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

ChildResult RunScriptHost(const std::vector<std::string> &args, const std::string &workingDirectory = "")
{
   return RunChild(ProgramPath("OVSCRIPT_PROGRAM"), args, "", {}, workingDirectory);
}

std::string RunTranscript(const ChildResult &result)
{
   std::string transcript = WithoutBanner(result.output) + "[exit " + std::to_string(result.exitCode) + "]\n";
   if (!result.errors.empty())
      transcript += "[stderr]\n" + result.errors;
   return transcript;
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
      // The process id keeps runs from other build trees off this file.
      fs::path compiled = fs::path(testing::TempDir()) / (source.stem().string() + "-" + std::to_string(getpid()) + ".ovo");
      ChildResult write = RunScriptHost({"-c", "-o", compiled.string(), source.string()});
      ASSERT_EQ(write.exitCode, 0) << write.output;

      ChildResult fromSource = RunScriptHost({"-c", "-d", source.string()});
      ChildResult fromFile = RunScriptHost({"-b", "-c", "-d", compiled.string()});
      fs::remove(compiled);
      ASSERT_EQ(fromFile.exitCode, 0) << fromFile.output;
      EXPECT_EQ(WithoutWarnings(WithoutBanner(fromSource.output)), WithoutBanner(fromFile.output)) << "round trip of " << source.string();
   }

   void checkCompilerOutput(const Fixture &fixture, const std::vector<std::string> &args)
   {
      ChildResult result = RunScriptHost(args);
      // A run that ends otherwise (a crash) must not become an expectation.
      ASSERT_EQ(result.exitCode, (fixture.kind == Expectation::ERROR) ? 1 : 0) << result.output;
      compare(fixture.expected, WithoutBanner(result.output));
   }

   // Runs the script from its own folder by its bare name, so file names in
   // messages and imports of neighbouring module files do not depend on
   // where the sources are checked out.
   void checkRun(const Fixture &fixture)
   {
      Directive directive = ReadDirective(fixture.source);
      std::vector<std::string> args = directive.options;
      args.push_back(fixture.source.filename().string());
      args.insert(args.end(), directive.arguments.begin(), directive.arguments.end());

      ChildResult result = RunScriptHost(args, fixture.source.parent_path().string());
      ASSERT_GE(result.exitCode, 0) << "crashed: " << result.output << result.errors;
      compare(fixture.expected, RunTranscript(result));
   }
};
} // namespace

TEST_P(ScriptFixture, MatchesExpectation)
{
   const Fixture &fixture = GetParam();
   switch (fixture.kind)
   {
      case Expectation::RUN:
         checkRun(fixture);
         break;
      case Expectation::CONVERSION:
         checkCompilerOutput(fixture, {"-5", fixture.source.string()});
         break;
      default:
      {
         Directive directive = ReadDirective(fixture.source);
         std::vector<std::string> args = {"-c", "-d"};
         args.insert(args.end(), directive.options.begin(), directive.options.end());
         args.push_back(fixture.source.string());
         checkCompilerOutput(fixture, args);
         if (fixture.kind == Expectation::LISTING)
            checkRoundTrip(fixture.source);
         break;
      }
   }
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
