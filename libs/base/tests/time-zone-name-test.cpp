// Time zone names: only names inside the zone folder, resolved from the system database to rules
// that parse, and the rule taken from the footer of version 2 and later zone files only.
#include <gtest/gtest.h>
#include <ovtimezone.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
// The tests that resolve real names need the zone database installed on the machine.
const char ZONE_DIRECTORY[] = "/usr/share/zoneinfo";

TEST(TimeZoneName, AcceptsOnlyNamesThatStayInsideTheZoneDirectory)
{
   struct Case
   {
      // A string object rather than a literal, so that the names of 255 and 256 characters around
      // the length limit can be built in the table.
      std::string name;
      bool valid;
   } cases[] = {
       {"UTC", true},
       {"Europe/Paris", true},
       {"America/Argentina/Buenos_Aires", true},
       {"America/Port-au-Prince", true},
       {"Etc/GMT+5", true},
       {"GMT-0", true},
       {std::string(255, 'A'), true},
       {std::string(256, 'A'), false},
       {"", false},
       {"/etc/passwd", false},
       {"../etc/passwd", false},
       {"..", false},
       {"Europe/../../../etc/passwd", false},
       {"Europe/./Paris", false},
       {".hidden", false},
       {"-rf", false},
       {"Europe//Paris", false},
       {"Europe/", false},
       {"Europe/Paris|CET-1", false},
       {"Europe/Par is", false},
       {"Europe\\Paris", false},
       {"Europe/Paris\n", false},
       {"Europe/Z\xC3\xBCrich", false},
   };
   // The rows draw fine lines: a dash is accepted inside "Port-au-Prince" but not at the start of
   // "-rf", and slashes may separate parts but not leave one empty, as in "Europe//Paris" or
   // "Europe/".
   for (const auto &c : cases)
      EXPECT_EQ(IsValidTimeZoneName(c.name.c_str()), c.valid) << c.name;
   EXPECT_FALSE(IsValidTimeZoneName(nullptr));
}

TEST(TimeZoneName, ResolvesNamesFromTheSystemDatabase)
{
   struct Case
   {
      const char *name;
      // Null where the name must not resolve.
      const char *rule;
   } cases[] = {
       {"UTC", "UTC0"},
       {"Europe/Paris", "CET-1CEST,M3.5.0,M10.5.0/3"},
       {"America/New_York", "EST5EDT,M3.2.0,M11.1.0"},
       {"Asia/Kolkata", "IST-5:30"},
       {"Europe/Unknown", nullptr},
       {"Europe", nullptr},
       {"../zoneinfo/UTC", nullptr},
       {"zone.tab", nullptr},
   };
   for (const auto &c : cases)
   {
      // Filled beforehand to show that a failed call leaves the buffer of the caller as it was.
      char rule[TIME_ZONE_RULE_SIZE] = "unchanged";
      EXPECT_EQ(ResolveTimeZoneName(c.name, rule, sizeof(rule)), c.rule != nullptr) << c.name;
      EXPECT_STREQ(rule, (c.rule != nullptr) ? c.rule : "unchanged") << c.name;
   }
   char small[4];
   EXPECT_FALSE(ResolveTimeZoneName("UTC", small, sizeof(small))) << "UTC0 and its terminator need five bytes";
}

// Leap-second zones end with an empty rule; every other zone must resolve to
// a rule that parses.
TEST(TimeZoneName, EveryZoneOfTheSystemDatabaseResolvesToARuleThatParses)
{
   size_t zones = 0;
   for (const auto &entry : std::filesystem::recursive_directory_iterator(ZONE_DIRECTORY))
   {
      // The path below the folder is the zone name: /usr/share/zoneinfo/Europe/Paris gives
      // "Europe/Paris".
      std::string name = std::filesystem::relative(entry.path(), ZONE_DIRECTORY).string();
      if (!entry.is_regular_file() || (name.rfind("right/", 0) == 0))
         continue;
      std::ifstream file(entry.path(), std::ios::binary);
      char magic[4] = {};
      // The folder also holds plain tables such as zone.tab. Only files that begin with these four
      // bytes are zone files; a shorter file already fails the read.
      if (!file.read(magic, 4) || (std::string(magic, 4) != "TZif"))
         continue;
      char rule[TIME_ZONE_RULE_SIZE];
      TimeZoneRule parsed;
      // Must stop the test on failure, as rule would be parsed below without ever having been
      // filled.
      ASSERT_TRUE(ResolveTimeZoneName(name.c_str(), rule, sizeof(rule))) << name;
      EXPECT_TRUE(TimeZoneRule::parse(rule, &parsed)) << name << ": " << rule;
      zones++;
   }
   // Shows that the loop has really checked zones and not skipped its way through the folder.
   EXPECT_GT(zones, 300u);
}

// Zone files built by hand: two blocks of one type each, then the footer.
class TimeZoneFileTest : public testing::Test
{
 protected:
   std::string m_directory;

   void SetUp() override
   {
      // mkdtemp writes the final name over the six X characters, so this has to be a writable
      // array and is copied to m_directory only afterwards.
      char directory[] = "/tmp/time-zone-test.XXXXXX";
      ASSERT_NE(mkdtemp(directory), nullptr);
      m_directory = directory;
   }
   void TearDown() override { std::filesystem::remove_all(m_directory); }

   // Builds the 44 bytes that open each part of a zone file: four of magic, the version, 15
   // unused, and six counts of four bytes.
   static std::string Header(char version, uint32_t leapCount)
   {
      std::string header = std::string("TZif") + version + std::string(15, '\0');
      // In file order: no UT or standard time indicators, the leap seconds, no transitions, one
      // time type and four bytes of abbreviations. The counts must agree with what Block() writes.
      // Each is stored with its high byte first.
      for (uint32_t count : {0u, 0u, leapCount, 0u, 1u, 4u})
         header +=
             {static_cast<char>(count >> 24), static_cast<char>(count >> 16), static_cast<char>(count >> 8), static_cast<char>(count)};
      return header;
   }

   // The data that goes with Header(): a time type of six bytes, "ABC" with its terminator, and
   // the leap records. These take 8 bytes in the first block and 12 in the second, where times
   // have 64 bits, so Block(2, 12) is 6 + 4 + 24 = 34 bytes long.
   static std::string Block(uint32_t leapCount, size_t leapRecordSize)
   {
      return std::string(6, '\0') + "ABC" + '\0' + std::string(leapCount * leapRecordSize, '\0');
   }

   void write(const std::string &name, const std::string &content) const
   {
      // The stream is a temporary and closes at the end of the statement, so the file is complete
      // before it is resolved.
      std::ofstream(m_directory + "/" + name, std::ios::binary) << content;
   }

   std::string resolve(const std::string &name) const
   {
      char rule[TIME_ZONE_RULE_SIZE];
      // Failure becomes a text that is no rule, so a single comparison covers both outcomes.
      return ResolveTimeZoneNameInDirectory(m_directory.c_str(), name.c_str(), rule, sizeof(rule)) ? rule : "<none>";
   }
};

TEST_F(TimeZoneFileTest, TakesTheFooterOfVersionTwoAndLaterFilesOnly)
{
   // The first part keeps the old layout with 8-byte leap records whatever the version. A reader
   // has to skip 44 + 26 bytes to reach the second header, and 44 + 34 more to reach the footer at
   // byte 148.
   auto zone = [](char version, const std::string &secondHeaderAndBlock, const std::string &footer)
   { return Header(version, 2) + Block(2, 8) + secondHeaderAndBlock + footer; };
   const std::string secondPart = Header('2', 2) + Block(2, 12);
   struct Case
   {
      const char *name;
      std::string content;
      const char *rule;
   } cases[] = {
       {"Version2", zone('2', secondPart, "\nABC0\n"), "ABC0"},
       {"Version4", zone('4', Header('4', 2) + Block(2, 12), "\nABC-1\n"), "ABC-1"},
       {"Version1", zone('\0', "", "\nABC0\n"), "<none>"},
       {"EmptyRule", zone('2', secondPart, "\n\n"), "<none>"},
       {"Unterminated", zone('2', secondPart, "\nABC0"), "<none>"},
       {"ControlCharacter", zone('2', secondPart, "\nABC0\t\n"), "<none>"},
       {"BlockCutShort", zone('2', Header('2', 2) + Block(1, 12), "\nABC0\n"), "<none>"},
       {"LeapCountBeyondFile", zone('2', Header('2', 0x7FFFFFFF), "\nABC0\n"), "<none>"},
       {"NoSecondHeader", zone('2', "", ""), "<none>"},
       {"NotTzif", "XXXX2" + std::string(100, '\0'), "<none>"},
       {"Empty", "", "<none>"},
   };
   // Two rows have counts that disagree with the data. "BlockCutShort" announces two leap records
   // and holds one, so the footer would be looked for 12 bytes too far on. In
   // "LeapCountBeyondFile" the records would take 25769803764 bytes, a size that does not fit 32
   // bits.
   for (const auto &c : cases)
   {
      write(c.name, c.content);
      EXPECT_EQ(resolve(c.name), c.rule) << c.name;
   }
}
} // namespace
