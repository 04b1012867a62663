// Option parsing as the programs use it: the server's long and short options, and a tool's
// short options mixed with operands up to "--".
#include <gtest/gtest.h>
#include "ovgetopt.h"

#include <string>
#include <vector>

namespace
{
// Runs a full parse and records each option as "<code>[=<argument>]".
std::vector<std::string> Parse(std::vector<const char *> args, const char *shortOptions, const OV_LONG_OPTION *longOptions,
                               std::vector<std::string> *operands = nullptr)
{
   std::vector<char *> argv;
   // The parser takes non-const strings, so it gets pointers into these copies. The vector must
   // not change size afterwards, or the pointers in argv would dangle.
   std::vector<std::string> storage(args.begin(), args.end());
   for (std::string &s : storage)
      argv.push_back(s.data());
   argv.push_back(nullptr);

   // The parser keeps its position in globals. Zero makes it start afresh, so one parse does not
   // continue in the argument list of the one before.
   optind = 0;
   // Unknown options are passed on purpose, and this keeps the parser from printing messages about
   // them.
   opterr = 0;
   std::vector<std::string> seen;
   int c;
   while ((c = (longOptions != nullptr) ? getopt_longA(static_cast<int>(args.size()), argv.data(), shortOptions, longOptions, nullptr)
                                        : getoptA(static_cast<int>(args.size()), argv.data(), shortOptions)) != -1)
   {
      std::string entry(1, static_cast<char>(c));
      // optarg is null for an option without an argument, so a flag is recorded as "q" and an
      // option with a value as "D=3".
      if (optarg != nullptr)
         entry += "=" + std::string(optarg);
      seen.push_back(entry);
   }
   if (operands != nullptr)
      for (int i = optind; i < static_cast<int>(args.size()); i++)
         operands->push_back(argv[i]);
   return seen;
}
} // namespace

TEST(Getopt, LongAndShortOptionsOfTheServer)
{
   // A long option returns the code in its last field, so --debug=3 and -D 5 are both recorded as
   // D. The codes '!' and '@' are absent from the short option string, which leaves those two
   // reachable by their long names only.
   static const OV_LONG_OPTION options[] = {
      {"config", required_argument, nullptr, 'c'},
      {"debug", required_argument, nullptr, 'D'},
      {"quiet", no_argument, nullptr, 'q'},
      {"check-service", no_argument, nullptr, '!'},
      {"dump-dir", required_argument, nullptr, '@'},
      {nullptr, 0, nullptr, 0},
   };
   // A colon means that the letter before it needs an argument. It may be attached, so -Dx gives
   // D=x, but a final -D has none and yields '?', just like an unknown option.
   const char *shortOptions = "A:c:CdD:eGhIlL:mMP:qRsSt:Tv";

   struct Case
   {
      std::vector<const char *> args;
      std::vector<std::string> expected;
   } cases[] = {
      {{"orvaned", "--quiet", "-d"}, {"q", "d"}},
      {{"orvaned", "-c", "/etc/o.conf", "--debug=3", "-D", "5"}, {"c=/etc/o.conf", "D=3", "D=5"}},
      {{"orvaned", "--config", "a b.conf", "--check-service"}, {"c=a b.conf", "!"}},
      {{"orvaned", "--dump-dir", "/tmp/d/", "-x", "--bogus"}, {"@=/tmp/d/", "?", "?"}},
      {{"orvaned", "-Dx"}, {"D=x"}},
      {{"orvaned", "-D"}, {"?"}},
   };
   for (const auto &c : cases)
      EXPECT_EQ(Parse(c.args, shortOptions, options), c.expected) << c.args[1];
}

TEST(Getopt, ShortOptionsAndOperands)
{
   std::vector<std::string> operands;
   // The parser moves operands behind the options, so -f is still found after "check". "--" ends
   // the options and is dropped, which leaves "-notanoption" as an operand.
   auto seen = Parse({"ovdbmgr", "-c", "x.conf", "check", "-f", "--", "-notanoption"}, "c:C:fq", nullptr, &operands);
   EXPECT_EQ(seen, (std::vector<std::string>{"c=x.conf", "f"})) << "options after the command word are read too";
   EXPECT_EQ(operands, (std::vector<std::string>{"check", "-notanoption"}));
}
