// The MIB compiler against net-snmp's own reading of the same files: the
// MIBs Debian packages with net-snmp (with small stand-ins of the SMI base
// modules they import) are compiled, the saved file is loaded back through
// the SNMP library, and every object's OID, type, access, status, display
// hint and enumeration must equal what snmptranslate shows, or be listed
// below with the reason. The same MIBs also pin the compiled file's bytes.
#include "child-process.h"
#include "compiled-mib-folder.h"
#include "wide-text.h"

#include <ovsnmp-mib.h>
#include <ovunicode.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
// One object as both sides can describe it: CollectTree fills it from the compiled tree,
// ParseDescriptions from the text of snmptranslate. ExpectSame then compares the two field by
// field, so a default must mean the same on both sides.
struct ObjectFacts
{
   std::string oid;
   std::string name;
   // 0 on the snmptranslate side means that no SYNTAX was shown, and ExpectSame then leaves the
   // type out.
   int type = 0;
   int access = 0;
   int status = -1; // -1: not shown
   std::string hint;
   std::string values;
};

// One mismatch between the two readings. Codes are kept as decimal text so that numbers and
// strings fit into the same list.
struct Difference
{
   std::string object;
   std::string what;
   std::string ours;
   std::string theirs;
};

// Known differences, each with the reason; anything else fails the test.
struct ExplainedDifference
{
   const char *what;
   const char *ours;
   const char *theirs;
   const char *reason;
};

// An entry names no object: it excuses every object with the same pair of codes. The codes are the
// decimal text ExpectSame makes with std::to_string, so renumbering the types would turn these
// into unexplained differences.
const ExplainedDifference s_explained[] = {
   { "type", "14", "16", "IpAddress written in a SYNTAX clause is one of the octet-string forms; 16 is the code of the SMI's own definition" },
   { "type", "14", "15", "Opaque written in a SYNTAX clause is one of the octet-string forms; 15 is the code of the SMI's own definition" },
};

// Returns the reason of the first entry whose field name and both values equal those of the
// difference, or null, which makes the test list it as unexplained. The comparisons are by
// content, as one side is a std::string.
const char *Explanation(const Difference &difference)
{
   for (const ExplainedDifference &known : s_explained)
      if ((difference.what == known.what) && (difference.ours == known.ours) && (difference.theirs == known.theirs))
         return known.reason;
   return nullptr;
}

// Walks the tree depth first and files each descendant under its OID. The node passed in is not
// recorded itself, so the nameless root stays out of the map. If two nodes shared an OID, the one
// visited later would replace the other.
void CollectTree(const SNMP_MIBObject *node, std::map<std::string, ObjectFacts> *objects)
{
   for (const SNMP_MIBObject *child = node->getFirstChild(); child != nullptr; child = child->getNext())
   {
      ObjectFacts facts;
      facts.oid = NarrowText(child->getFullOIDAsText().cstr());
      facts.name = NarrowText(child->getName());
      facts.type = child->getType();
      facts.access = child->getAccess();
      facts.status = child->getStatus();
      facts.hint = NarrowText(child->getDisplayHint());
      facts.values = NarrowText(child->getNamedValues());
      (*objects)[facts.oid] = facts;
      CollectTree(child, objects);
   }
}

// Compares by prefix, so that a range or an enumeration after the type name does not matter:
// "OCTET STRING (0..255)" gives the octet-string code. The first fitting entry wins, so a name
// that begins with another entry's name would have to stand before it.
int TypeCode(const std::string &syntax)
{
   // BITS has the octet-string code because that is what the compiler saves for it; testFlags in
   // the fixtures test expects the same.
   static const std::vector<std::pair<std::string, int>> codes = {
      { "OCTET STRING", MIB_TYPE_OCTETSTR }, { "OBJECT IDENTIFIER", MIB_TYPE_OBJID }, { "INTEGER", MIB_TYPE_INTEGER },
      { "Integer32", MIB_TYPE_INTEGER32 },   { "Unsigned32", MIB_TYPE_UNSIGNED32 },   { "UNSIGNED32", MIB_TYPE_UNSIGNED32 },
      { "Counter32", MIB_TYPE_COUNTER32 },   { "Counter64", MIB_TYPE_COUNTER64 },     { "Gauge32", MIB_TYPE_GAUGE32 },
      { "TimeTicks", MIB_TYPE_TIMETICKS },   { "IpAddress", MIB_TYPE_IPADDR },        { "Opaque", MIB_TYPE_OPAQUE },
      { "BITS", MIB_TYPE_OCTETSTR },
   };
   for (const auto &[prefix, code] : codes)
      if (syntax.compare(0, prefix.size(), prefix) == 0)
         return code;
   // Differs from 0, which ExpectSame skips, and from -1, which the compiler saves for an
   // unresolved type. A syntax unknown to the table therefore shows up as a type difference.
   return -100;
}

// The code is the position in the list plus one: "read-only" gives 1 and "read-create" 6. The
// order must follow the library's access codes, and the loop's bound must follow the length of the
// list. Other text gives 0, the same as an object without an access clause.
int AccessCode(const std::string &text)
{
   static const char *names[] = { "read-only", "read-write", "write-only", "not-accessible", "accessible-for-notify", "read-create" };
   for (int i = 0; i < 6; i++)
      if (text == names[i])
         return i + 1;
   return 0;
}

// Works like AccessCode, from "mandatory" as 1 to "current" as 5. Unknown text gives 0 and not -1,
// so it is still compared.
int StatusCode(const std::string &text)
{
   static const char *names[] = { "mandatory", "optional", "obsolete", "deprecated", "current" };
   for (int i = 0; i < 5; i++)
      if (text == names[i])
         return i + 1;
   return 0;
}

// One block of "snmptranslate -Td -On" per object.
std::map<std::string, ObjectFacts> ParseDescriptions(const std::string &text)
{
   std::map<std::string, ObjectFacts> objects;
   std::istringstream lines(text);
   std::string line;
   ObjectFacts *current = nullptr;
   bool hasSyntax = false;
   while (std::getline(lines, line))
   {
      if (!line.empty() && (line[0] == '.'))
      {
         // A line that starts with a dot opens the next object. The pointer stays valid while
         // further objects are added, because a std::map does not move its elements.
         current = &objects[line.substr(1)];
         current->oid = line.substr(1);
         hasSyntax = false;
         continue;
      }
      if (current == nullptr)
         continue;
      // Each pattern must fit the whole line, and the first that fits takes it. The two-word
      // pattern comes last and counts once per object: "sysDescr OBJECT-TYPE" gives the name
      // sysDescr, and later lines of that shape leave it alone.
      std::smatch match;
      if (std::regex_match(line, match, std::regex("  SYNTAX\t(.*?) ?")))
      {
         std::string syntax = match[1];
         current->type = TypeCode(syntax);
         hasSyntax = true;
         size_t open = syntax.find('{');
         // Keeps what stands between the braces. In "INTEGER {up(1), down(2)}" they are at 8 and
         // 23, so the 14 characters "up(1), down(2)" remain, the form in which the compiler saves
         // named values.
         if (open != std::string::npos)
            current->values = syntax.substr(open + 1, syntax.rfind('}') - open - 1);
      }
      else if (std::regex_match(line, match, std::regex("  (MAX-)?ACCESS\t(.*)")))
         current->access = AccessCode(match[2]);
      else if (std::regex_match(line, match, std::regex("  STATUS\t(.*)")))
         current->status = StatusCode(match[1]);
      else if (std::regex_match(line, match, std::regex("  DISPLAY-HINT\t\"(.*)\"")))
         current->hint = match[1];
      else if (std::regex_match(line, match, std::regex("(\\S+) (\\S+)")) && (current->name.empty()))
         current->name = match[1];
      (void)hasSyntax;
   }
   return objects;
}

class MibComparison : public testing::Test
{
 protected:
   std::string m_folder;

   void SetUp() override
   {
      char folder[] = "/tmp/ovmibc-compare.XXXXXX";
      // mkdtemp writes the unique name into its argument, which is why the template is a local
      // array and not a string literal.
      m_folder = mkdtemp(folder);
      std::filesystem::create_directory(m_folder + "/mibs");
      std::filesystem::create_directory(m_folder + "/state");
      // Both sources go into one flat folder, so that the compiler and snmptranslate read the same
      // files. copy_file throws when the target exists, so a file name may occur in only one of
      // the sources. OVMIBC_BASE_MIBS must be set.
      for (const std::string &source : { std::string("/usr/share/snmp/mibs"), std::string(getenv("OVMIBC_BASE_MIBS")) })
         for (const auto &entry : std::filesystem::directory_iterator(source))
            std::filesystem::copy_file(entry.path(), m_folder + "/mibs/" + entry.path().filename().string());
   }

   void TearDown() override { std::filesystem::remove_all(m_folder); }

   // Runs snmptranslate with every module of the copied folder loaded; the caller's options follow
   // those that select the modules.
   ChildResult translate(std::vector<std::string> args)
   {
      std::vector<std::string> all = { "-m", "ALL", "-M", m_folder + "/mibs" };
      all.insert(all.end(), args.begin(), args.end());
      // Pointing net-snmp's configuration and persistent data at the empty state folder keeps the
      // settings of the machine out of the result.
      return RunChild("/usr/bin/snmptranslate", all, "", { { "SNMPCONFPATH", m_folder + "/state" }, { "SNMP_PERSISTENT_DIR", m_folder + "/state" } });
   }
};

// Adds the mismatches to the list instead of failing at once, so that one run of the test shows
// them all.
void ExpectSame(const ObjectFacts &ours, const ObjectFacts &theirs, std::vector<Difference> *differences)
{
   auto check = [&](const char *what, const std::string &a, const std::string &b) {
      if (a != b)
         differences->push_back({ theirs.name, what, a, b });
   };
   // snmptranslate shows SYNTAX and STATUS only for some macros.
   if (theirs.type != 0)
      check("type", std::to_string(ours.type), std::to_string(theirs.type));
   // Needs no guard: an object without an access clause has 0 on both sides.
   check("access", std::to_string(ours.access), std::to_string(theirs.access));
   if (theirs.status != -1)
      check("status", std::to_string(ours.status), std::to_string(theirs.status));
   check("hint", ours.hint, theirs.hint);
   check("values", ours.values, theirs.values);
}
}

TEST_F(MibComparison, EveryObjectMatchesNetSnmpsReading)
{
   std::unique_ptr<SNMP_MIBObject> root = CompileMibFolder(m_folder + "/mibs", m_folder + "/test.cmib");
   ASSERT_NE(root, nullptr);
   std::map<std::string, ObjectFacts> ours;
   CollectTree(root.get(), &ours);

   ChildResult names = translate({ "-Tz" });
   ASSERT_EQ(names.exitCode, 0) << names.errors;
   // Modules that net-snmp cannot load are reported as text on the error output, so the exit code
   // is not the only thing checked.
   EXPECT_EQ(names.errors.find("Cannot"), std::string::npos) << names.errors;
   std::vector<Difference> differences;
   std::vector<std::string> oids;
   std::regex line("\"([^\"]+)\"\\s+\"([0-9.]+)\"");
   std::istringstream lines(names.output);
   std::string text;
   while (std::getline(lines, text))
   {
      std::smatch match;
      if (!std::regex_match(text, match, line))
         continue;
      oids.push_back(match[2]);
      auto found = ours.find(match[2]);
      if (found == ours.end())
         differences.push_back({ match[1], "OID", "", match[2] });
      else if (found->second.name != match[1])
         differences.push_back({ match[1], "name", found->second.name, match[1] });
   }
   // Keeps the test from passing on nothing, for instance when the listing is empty or its lines
   // no longer fit the pattern.
   ASSERT_GT(oids.size(), 400u);

   // All objects are asked for in one run, as each run loads every MIB again. With -On the blocks
   // start with the numeric OID and its leading dot, which ParseDescriptions takes as the start of
   // an object.
   ChildResult details = translate([&] {
      std::vector<std::string> args = { "-Td", "-On" };
      for (const std::string &oid : oids)
         args.push_back("." + oid);
      return args;
   }());
   ASSERT_EQ(details.exitCode, 0) << details.errors;
   std::map<std::string, ObjectFacts> theirs = ParseDescriptions(details.output);
   // An OID missing on our side is already in the list. Without the count, ours[oid] would insert
   // an empty object and add a row of differences that follow from the first.
   for (const std::string &oid : oids)
      if (ours.count(oid) > 0)
         ExpectSame(ours[oid], theirs[oid], &differences);

   std::string explained, unexplained;
   for (const Difference &difference : differences)
   {
      const char *reason = Explanation(difference);
      std::string line = difference.object + " " + difference.what + ": ours \"" + difference.ours + "\", snmptranslate \"" + difference.theirs + "\"";
      if (reason != nullptr)
         explained += line + " (" + reason + ")\n";
      else
         unexplained += line + "\n";
   }
   std::cout << oids.size() << " objects compared; explained differences:\n" << explained;
   EXPECT_EQ(unexplained, "") << "unexplained differences";
}

// The server and its clients read the compiled file, and they walk the tree
// in the file's order, so the bytes of the records after the header (whose
// build time changes every run) must not change with the compiler's inner
// workings. A change of the MIBs Debian ships changes them too.
TEST_F(MibComparison, CompiledRecordsOfTheStandardMibsKeepTheirBytes)
{
   std::string compiled = m_folder + "/uncompressed.cmib";
   // The records are saved uncompressed, so the checksum covers the compiler's own bytes and not
   // those zlib makes of them.
   ChildResult run = RunChild(ProgramPath("OVMIBC_PROGRAM"), { "-m", "-u", "-e", "txt", "-d", m_folder + "/mibs", "-o", compiled });
   ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;

   std::ifstream file(compiled, std::ios::binary);
   std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   const size_t headerSize = 24;
   ASSERT_GT(bytes.size(), headerSize);
   std::string records = bytes.substr(headerSize);
   // The size is checked apart from the checksum to tell records that grew or shrank from values
   // that changed in place. Both numbers belong to one set of MIB files.
   EXPECT_EQ(records.size(), 53062u);
   EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef *>(records.data()), static_cast<uInt>(records.size())), 0xE6DF2035u);
}
