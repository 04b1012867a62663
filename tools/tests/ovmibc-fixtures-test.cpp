// The MIB compiler on small modules written for each case: the constructs
// of the grammar and what they put into the saved tree, the tolerated
// faults, parser errors with their lines (checked against smilint, which
// tells a fault of the input from one of our parser), resolution faults
// and cycles, files that cannot be read, with and without -a.
#include "child-process.h"
#include "wide-text.h"

#include <ovversion.h>
#include <ovsnmp-mib.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

namespace
{
// One object of the saved tree. Collect and the table of expected objects fill it by position, so
// the order of the fields matters: status stands before access, and as both are int, a swap would
// compile unnoticed.
struct Node
{
   std::string name;
   // A MIB_TYPE code, 0 where the object has none, or -1 where its data type could not be
   // resolved.
   int type;
   int status;
   int access;
   std::string convention;
   std::string hint;
   std::string index;
   std::string values;
   std::string description;
};

// Copies every descendant of the node into the map under its dotted OID, depth first. The copies
// hold their own text, so compile() can delete the library's tree afterwards.
void Collect(const SNMP_MIBObject *node, std::map<std::string, Node> *nodes)
{
   for (const SNMP_MIBObject *child = node->getFirstChild(); child != nullptr; child = child->getNext())
   {
      (*nodes)[NarrowText(child->getFullOIDAsText().cstr())] = { NarrowText(child->getName()),
                                                             child->getType(),
                                                             child->getStatus(),
                                                             child->getAccess(),
                                                             NarrowText(child->getTextualConvention()),
                                                             NarrowText(child->getDisplayHint()),
                                                             NarrowText(child->getIndex()),
                                                             NarrowText(child->getNamedValues()),
                                                             NarrowText(child->getDescription()) };
      Collect(child, nodes);
   }
}

// The SMI's base module as far as these fixtures need it.
const char *SMI = R"(SNMPv2-SMI DEFINITIONS ::= BEGIN
internet OBJECT IDENTIFIER ::= { iso 3 6 1 }
enterprises OBJECT IDENTIFIER ::= { internet 4 1 }
Integer32 ::= INTEGER (-2147483648..2147483647)
IpAddress ::= [APPLICATION 0] IMPLICIT OCTET STRING (SIZE (4))
Counter32 ::= [APPLICATION 1] IMPLICIT INTEGER (0..4294967295)
OBJECT-TYPE MACRO ::= BEGIN TYPE NOTATION ::= "SYNTAX" Syntax END
END
)";

// Gives each test a folder of its own with the base module in it. A test writes its modules there,
// calls compile(), and then checks the exit code and Messages() for what was reported and the tree
// for what was saved.
class MibFixtures : public testing::Test
{
 protected:
   std::string m_folder;
   // What the last compile() saved, by OID; empty when there was no file to load. Looking up a
   // missing OID with [] inserts an empty node, so a missing object shows as an empty name, and
   // tests of absence use count() or walk the map.
   std::map<std::string, Node> tree;

   void SetUp() override
   {
      char folder[] = "/tmp/ovmibc-fixtures.XXXXXX";
      m_folder = mkdtemp(folder);
      // Every module below that imports something needs this one, directly or through another
      // module.
      write("SNMPv2-SMI.mib", SMI);
   }

   void TearDown() override { std::filesystem::remove_all(m_folder); }

   std::string path(const std::string &name) const { return m_folder + "/" + name; }

   // The stream is a temporary that closes at the end of the statement, so the text is on disk
   // before the compiler starts. An existing file of that name is replaced.
   void write(const std::string &name, const std::string &text) { std::ofstream(path(name)) << text; }

   // Compiles the folder (and any further arguments) machine-readably and
   // loads what was saved.
   ChildResult compile(std::vector<std::string> args = {})
   {
      // Without this, a run that saves nothing would load the file of the run before it, and the
      // checks for an empty tree would mean nothing.
      std::filesystem::remove(path("out.cmib"));
      // The -m option gives the coded lines that Messages() sorts out. The caller's arguments come
      // last, so extra source files are read after those of the folder.
      std::vector<std::string> all = { "-m", "-d", m_folder, "-o", path("out.cmib") };
      all.insert(all.end(), args.begin(), args.end());
      ChildResult result = RunChild(ProgramPath("OVMIBC_PROGRAM"), all);
      tree.clear();
      SNMP_MIBObject *root = nullptr;
      wchar_t *file = WideStringFromUTF8String(path("out.cmib").c_str());
      // A file that does not load is no failure here; the tree just stays empty. Some tests expect
      // that, so each test judges the exit code itself.
      if (SnmpLoadMIBTree(file, &root) == 0)
      {
         // Collect leaves the root out of the map, and root is deleted right after, as the loaded
         // tree belongs to the caller.
         Collect(root, &tree);
         delete root;
      }
      MemFree(file);
      return result;
   }

   // The diagnostics of a run: its lines other than steps and files.
   static std::string Messages(const std::string &output)
   {
      std::string messages;
      size_t start = 0;
      while (start < output.size())
      {
         // For a last line without a line end this is npos. The length passed to substr is then
         // larger than what is left and gets cut to it, and the step below moves start to the end,
         // which ends the loop.
         size_t end = output.find('\n', start);
         std::string line = output.substr(start, end - start);
         if ((line.compare(0, 2, "P:") != 0) && (line.compare(0, 2, "F:") != 0))
            messages += line + "\n";
         start = (end == std::string::npos) ? output.size() : end + 1;
      }
      return messages;
   }
};
}

// "enterprises" is imported through a module that imports it itself.
TEST_F(MibFixtures, ConstructsBuildTheTree)
{
   // Tenths refers to Percent, which refers to Integer32, so that a chain of conventions is
   // followed. Their hints differ, "d-1" and "d-2", to show which link of the chain an object
   // takes its hint from. Level carries named values and no hint.
   write("TEST-TC.mib", R"(TEST-TC DEFINITIONS ::= BEGIN
IMPORTS Integer32, enterprises FROM SNMPv2-SMI;
Percent ::= TEXTUAL-CONVENTION
    DISPLAY-HINT "d-2"
    STATUS current
    DESCRIPTION "Hundredths."
    SYNTAX Integer32 (0..10000)
Tenths ::= TEXTUAL-CONVENTION
    DISPLAY-HINT "d-1"
    STATUS current
    DESCRIPTION "A convention of a convention."
    SYNTAX Percent
Level ::= TEXTUAL-CONVENTION
    STATUS current
    DESCRIPTION "A level."
    SYNTAX INTEGER { low(1), high(2) }
END
)");
   // Some lines are there for one detail. The comment "-- the base --" ends at its second pair of
   // hyphens, so the Integer32 import after it is read. Gauge is neither defined nor imported and
   // must cost one warning. testName in the INDEX has no definition, and its name must still be
   // saved, without IMPLIED. The broken text after END must cause no error.
   write("TEST-MIB.mib", R"(TEST-MIB DEFINITIONS ::= BEGIN
-- KEYWORD ::= "X-UNIT" VALUE ::= "percent" BINDING ::= { testValue }
IMPORTS
    Counter32, IpAddress FROM SNMPv2-SMI -- the base -- Integer32 FROM SNMPv2-SMI
    Percent, Tenths, Level, enterprises FROM TEST-TC;
EXPORTS testRoot;
testModule MODULE-IDENTITY
    LAST-UPDATED "202601010000Z"
    ORGANIZATION "Test"
    CONTACT-INFO "Test"
    DESCRIPTION "The module."
    REVISION "202601010000Z" DESCRIPTION "First."
    ::= { enterprises 9999 }
testRoot OBJECT   IDENTIFIER ::= { testModule 1 }
testIso OBJECT IDENTIFIER ::= { iso 3 6 1 77 }
testNamed OBJECT IDENTIFIER ::= { iso org(3) dod(6) 2 }
testIdentity OBJECT-IDENTITY STATUS deprecated DESCRIPTION "An identity." ::= { testRoot 2 }
TestEntry ::= SEQUENCE { testIndex Integer32, testValue Percent }
TestChoice ::= CHOICE { a INTEGER, b OCTET STRING }
TestValue ::= 7
testTable OBJECT-TYPE
    SYNTAX SEQUENCE OF TestEntry
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "A table."
    ::= { testRoot 3 }
testEntry OBJECT-TYPE
    SYNTAX TestEntry
    MAX-ACCESS not-accessible
    STATUS current
    DESCRIPTION "A row."
    INDEX { testIndex, IMPLIED testName }
    ::= { testTable 1 }
testValue OBJECT-TYPE
    SYNTAX Percent
    UNITS "percent"
    MAX-ACCESS read-write
    STATUS current
    DESCRIPTION "A ""quoted"" value
on two lines."
    DEFVAL { 0 }
    ::= { testEntry 2 }
testLevel OBJECT-TYPE
    SYNTAX Level
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "Named values come from the convention."
    ::= { testRoot 4 }
testFlags OBJECT-TYPE
    SYNTAX BITS { up(0), down(1) }
    ACCESS read-only
    STATUS mandatory
    DESCRIPTION "Bits."
    DEFVAL { { up } }
    ::= { testRoot 5 }
testMask OBJECT-TYPE
    SYNTAX Integer32 ('00'h..'ff'H)
    MAX-ACCESS accessible-for-notify
    STATUS obsolete
    DESCRIPTION "Hexadecimal bounds."
    DEFVAL { 'ffffffffff'H }
    ::= { testRoot 4294967295 }
testTenths OBJECT-TYPE
    SYNTAX Tenths
    MAX-ACCESS read-only
    STATUS current
    DESCRIPTION "The first convention gives the hint, the chain's end the type."
    ::= { testRoot 14 }
testGauge OBJECT-TYPE
    SYNTAX Gauge
    ACCESS read-only
    STATUS optional
    DESCRIPTION "Gauge is a name to resolve."
    ::= { testRoot 7 }
testAddress OBJECT-TYPE
    SYNTAX IpAddress
    MAX-ACCESS read-create
    STATUS current
    DESCRIPTION "IpAddress in a SYNTAX clause."
    ::= { testRoot 8 }
testTrap TRAP-TYPE
    ENTERPRISE testRoot
    VARIABLES { testValue }
    DESCRIPTION "A trap."
    ::= 5
testNotification NOTIFICATION-TYPE
    OBJECTS { testValue }
    STATUS current
    DESCRIPTION "A notification."
    ::= { testRoot 9 }
testGroup OBJECT-GROUP OBJECTS { testValue } STATUS current DESCRIPTION "Objects." ::= { testRoot 10 }
testNotifications NOTIFICATION-GROUP NOTIFICATIONS { testNotification } STATUS current DESCRIPTION "Notes." ::= { testRoot 11 }
testCompliance MODULE-COMPLIANCE
    STATUS current
    DESCRIPTION "Compliance."
    MODULE MANDATORY-GROUPS { testGroup }
      GROUP testNotifications DESCRIPTION "Optional."
      OBJECT testValue MIN-ACCESS read-only DESCRIPTION "Less."
    ::= { testRoot 12 }
testCapabilities AGENTCAPABILITIES
    PRODUCT-RELEASE "1.0"
    STATUS current
    DESCRIPTION "Capabilities."
    SUPPORTS TEST-MIB INCLUDES { testGroup }
      VARIATION testValue ACCESS read-only DESCRIPTION "Read only."
    ::= { testRoot 13 }
END
this text after the end is not read ::= { oops
)");
   ChildResult result = compile();
   ASSERT_EQ(result.exitCode, 0) << result.output;
   // The whole text is compared, so any further diagnostic fails the test. An unresolved data type
   // is a warning: the run still succeeds, and testGauge is in the tree with type -1.
   EXPECT_EQ(Messages(result.output), "W:6:{TEST-MIB}:Cannot resolve data type \"Gauge\" for object \"testGauge\"\nS:0:Success\n");

   // The node's values stand in the order name, type, status, access, convention, hint, index,
   // values, description. A 0 or "" states that the object has none, and is checked like any other
   // value. A trap is placed under its enterprise by way of a 0 node: testTrap with ENTERPRISE
   // testRoot and number 5 is found at testRoot.0.5, and the node between them is named
   // "testRoot#0". Doubled quotes inside a description stay doubled.
   struct Expected
   {
      const char *oid;
      Node node;
   } expected[] = {
      { "1.3.6.1.4.1.9999", { "testModule", MIB_TYPE_MODID, 0, 0, "", "", "", "", "The module." } },
      { "1.3.6.1.4.1.9999.1", { "testRoot", 0, 0, 0, "", "", "", "", "" } },
      { "1.3.6.1.77", { "testIso", 0, 0, 0, "", "", "", "", "" } },
      { "1.3.6.2", { "testNamed", 0, 0, 0, "", "", "", "", "" } },
      { "1.3.6.1.4.1.9999.1.2", { "testIdentity", 0, MIB_STATUS_DEPRECATED, 0, "", "", "", "", "An identity." } },
      { "1.3.6.1.4.1.9999.1.3", { "testTable", MIB_TYPE_SEQUENCE, MIB_STATUS_CURRENT, MIB_ACCESS_NOACCESS, "", "", "", "", "A table." } },
      { "1.3.6.1.4.1.9999.1.3.1", { "testEntry", 0, MIB_STATUS_CURRENT, MIB_ACCESS_NOACCESS, "", "", "testIndex, testName", "", "A row." } },
      { "1.3.6.1.4.1.9999.1.3.1.2",
        { "testValue", MIB_TYPE_INTEGER32, MIB_STATUS_CURRENT, MIB_ACCESS_READWRITE, "Percent", "d-2", "", "", "A \"\"quoted\"\" value\non two lines." } },
      { "1.3.6.1.4.1.9999.1.4",
        { "testLevel", MIB_TYPE_INTEGER, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, "Level", "", "", "low(1), high(2)", "Named values come from the convention." } },
      { "1.3.6.1.4.1.9999.1.5", { "testFlags", MIB_TYPE_OCTETSTR, MIB_STATUS_MANDATORY, MIB_ACCESS_READONLY, "", "", "", "up(0), down(1)", "Bits." } },
      { "1.3.6.1.4.1.9999.1.4294967295",
        { "testMask", MIB_TYPE_INTEGER32, MIB_STATUS_OBSOLETE, MIB_ACCESS_NOTIFY, "", "", "", "", "Hexadecimal bounds." } },
      { "1.3.6.1.4.1.9999.1.14",
        { "testTenths", MIB_TYPE_INTEGER32, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, "Tenths", "d-1", "", "",
          "The first convention gives the hint, the chain's end the type." } },
      { "1.3.6.1.4.1.9999.1.7", { "testGauge", -1, MIB_STATUS_OPTIONAL, MIB_ACCESS_READONLY, "", "", "", "", "Gauge is a name to resolve." } },
      { "1.3.6.1.4.1.9999.1.8", { "testAddress", MIB_TYPE_OCTETSTR, MIB_STATUS_CURRENT, MIB_ACCESS_CREATE, "", "", "", "", "IpAddress in a SYNTAX clause." } },
      { "1.3.6.1.4.1.9999.1.0", { "testRoot#0", 0, 0, 0, "", "", "", "", "" } },
      { "1.3.6.1.4.1.9999.1.0.5", { "testTrap", MIB_TYPE_TRAPTYPE, 0, 0, "", "", "", "", "A trap." } },
      { "1.3.6.1.4.1.9999.1.9", { "testNotification", MIB_TYPE_NOTIFTYPE, MIB_STATUS_CURRENT, 0, "", "", "", "", "A notification." } },
      { "1.3.6.1.4.1.9999.1.10", { "testGroup", MIB_TYPE_OBJGROUP, MIB_STATUS_CURRENT, 0, "", "", "", "", "Objects." } },
      { "1.3.6.1.4.1.9999.1.11", { "testNotifications", 0, MIB_STATUS_CURRENT, 0, "", "", "", "", "Notes." } },
      { "1.3.6.1.4.1.9999.1.13", { "testCapabilities", MIB_TYPE_AGENTCAP, MIB_STATUS_CURRENT, 0, "", "", "", "", "Capabilities." } },
   };
   for (const Expected &e : expected)
   {
      SCOPED_TRACE(e.oid);
      // Must come before the lookup, because tree[...] would insert the missing object and report
      // a row of wrong fields instead of its absence.
      ASSERT_EQ(tree.count(e.oid), 1u);
      const Node &node = tree[e.oid];
      EXPECT_EQ(node.name, e.node.name);
      EXPECT_EQ(node.type, e.node.type);
      EXPECT_EQ(node.status, e.node.status);
      EXPECT_EQ(node.access, e.node.access);
      EXPECT_EQ(node.convention, e.node.convention);
      EXPECT_EQ(node.hint, e.node.hint);
      EXPECT_EQ(node.index, e.node.index);
      EXPECT_EQ(node.values, e.node.values);
      EXPECT_EQ(node.description, e.node.description);
   }
   EXPECT_EQ(tree.count("1.3.6.1.4.1.9999.1.12"), 0u) << "compliance statements are not tree objects";

   // without descriptions
   result = compile({ "-s", "-u" });
   ASSERT_EQ(result.exitCode, 0) << result.output;
   // An empty description alone would also fit a missing object. The named values checked next
   // show that testLevel is there and that -s took away just the descriptions.
   EXPECT_EQ(tree["1.3.6.1.4.1.9999.1.4"].description, "");
   EXPECT_EQ(tree["1.3.6.1.4.1.9999.1.4"].values, "low(1), high(2)");
}

// One file each; the base module is compiled with it. Where our parser
// refuses the input, smilint must find the same fault on the same line.
struct FaultCase
{
   // The whole content of T.mib. Line numbers in the messages count from 1 in this text.
   const char *text;
   std::string messages; // {file} is the fixture's path
   std::string smilint;  // what smilint says of the same fault, "" when not asked
};

TEST_F(MibFixtures, ToleratedAndFatalFaultsOfTheInput)
{
   const FaultCase cases[] = {
      { "T DEFINITIONS ::= BEGIN\nIMPORTS internet FROM SNMPv2-SMI;\nUpper OBJECT IDENTIFIER ::= { internet 99 }\nEND\n",
        "W:7:{{file}}:Object identifier started with uppercase letter in line 3\nS:0:Success\n", "" },
      { "T DEFINITIONS ::= BEGIN\nIMPORTS internet FROM SNMPv2-SMI;\nT1 ::= INTEGER { a(1), b(2), }\nt OBJECT IDENTIFIER ::= { internet 99 }\nEND\n",
        "W:8:{{file}}:Dangling comma character in line 3\nS:0:Success\n", "" },
      { "T DEFINITIONS ::= BEGIN\nIMPORTS internet FROM SNMPv2-SMI;\nt OBJECT IDENTIFIER ::= { internet\nEND\n",
        "E:3:{{file}}:Parser error - syntax error in line 4\n", "T.mib:4: syntax error" },
      { "T DEFINITIONS ::= BEGIN\nIMPORTS internet, Integer32 FROM SNMPv2-SMI;\n"
        "t OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-only STATUS sometimes DESCRIPTION \"x\" ::= { internet 99 }\nEND\n",
        "E:3:{{file}}:Parser error - Invalid STATUS value \"sometimes\" in line 3\n", "T.mib:3: invalid status `sometimes'" },
      { "T DEFINITIONS ::= BEGIN\nIMPORTS internet, Integer32 FROM SNMPv2-SMI;\n"
        "t OBJECT-TYPE SYNTAX Integer32 MAX-ACCESS read-mostly STATUS current DESCRIPTION \"x\" ::= { internet 99 }\nEND\n",
        "E:3:{{file}}:Parser error - Invalid ACCESS value \"read-mostly\" in line 3\n", "T.mib:3: invalid access `read-mostly'" },
      { "T DEFINITIONS ::= BEGIN\n-- KEYWORD ::= \"X\" -- comment\nEND\n",
        "E:3:{{file}}:Parser error - Cannot embed comments within keyword definition in line 2\n", "" },
      // a comment also ends at the next "--" on its line: what follows is read
      { "T DEFINITIONS ::= BEGIN\n-- a -- b OBJECT IDENTIFIER ::= { 1 3 }\nEND\n", "S:0:Success\n", "" },
      { "", "E:3:{{file}}:Parser error - syntax error in line 1\n", "" },
   };
   for (const FaultCase &c : cases)
   {
      SCOPED_TRACE(c.text);
      // Each case starts from an empty folder, so nothing of the case before is compiled or
      // loaded. The path stays the same, which lets TearDown remove it as usual.
      std::filesystem::remove_all(m_folder);
      std::filesystem::create_directory(m_folder);
      write("SNMPv2-SMI.mib", SMI);
      write("T.mib", c.text);
      ChildResult result = compile();
      std::string expected = c.messages;
      // In "W:7:{{file}}:" the search hits the inner brace at position 5, and the 6 characters
      // from there are replaced. Cases without a file in their message are left as they are. One
      // replacement is enough, as no case names the file twice.
      size_t at = expected.find("{file}");
      if (at != std::string::npos)
         expected.replace(at, 6, path("T.mib"));
      EXPECT_EQ(Messages(result.output), expected);
      // The exit code follows from the expected text: 1 if it holds an error line, 0 if it holds
      // warnings or success alone.
      EXPECT_EQ(result.exitCode, (expected.find("E:") != std::string::npos) ? 1 : 0);
      if (!c.smilint.empty())
      {
         // The file is given by its bare name so that the messages of smilint begin with "T.mib:",
         // as the table has them. SMIPATH lets it find the base module that the case imports.
         ChildResult lint = RunChild("/usr/bin/smilint", { "-l", "3", "T.mib" }, "", { { "SMIPATH", m_folder } }, m_folder);
         EXPECT_NE((lint.output + lint.errors).find(c.smilint), std::string::npos) << lint.output << lint.errors;
      }
   }
   std::filesystem::remove_all(m_folder);
   std::filesystem::create_directory(m_folder);
   write("SNMPv2-SMI.mib", SMI);
   // The loop compared just the messages, and those would look the same if everything after the
   // first "--" were skipped. This compiles that case again to look at the tree: b at 1.3 exists
   // only if the text after the second "--" was read.
   write("T.mib", "T DEFINITIONS ::= BEGIN\n-- a -- b OBJECT IDENTIFIER ::= { 1 3 }\nEND\n");
   ASSERT_EQ(compile().exitCode, 0);
   EXPECT_EQ(tree["1.3"].name, "b");
}

// Every fault of resolution, a file that cannot be read and one that yields
// no module: without -a the first error ends the run with exit code 1 and
// nothing saved; with -a each is reported, the rest is compiled and saved.
TEST_F(MibFixtures, ResolutionFaultsAndUnreadableFilesWithAndWithoutCompileAll)
{
   // One fault of each kind: a module that does not exist, a symbol its module lacks, a symbol two
   // modules import from each other, two objects that are each other's parent, two objects under
   // an unknown parent, and two types that stand for each other. good, child and cyclic hang from
   // a sound parent and must survive all that.
   write("A.mib", R"(A-MIB DEFINITIONS ::= BEGIN
IMPORTS internet FROM SNMPv2-SMI
        ghost FROM NO-SUCH-MIB
        phantom FROM SNMPv2-SMI
        loopSymbol FROM B-MIB;
good OBJECT IDENTIFIER ::= { internet 50 }
child OBJECT IDENTIFIER ::= { good 1 }
first OBJECT IDENTIFIER ::= { second 1 }
second OBJECT IDENTIFIER ::= { first 1 }
orphan1 OBJECT IDENTIFIER ::= { nowhere 1 }
orphan2 OBJECT IDENTIFIER ::= { nowhere 2 }
Left ::= Right
Right ::= Left
cyclic OBJECT-TYPE SYNTAX Left MAX-ACCESS read-only STATUS current DESCRIPTION "x" ::= { good 2 }
END
)");
   // Closes the circle: A-MIB looks for loopSymbol in B-MIB, which looks for it in A-MIB, and
   // neither defines it. The search must end with an error for each of them.
   write("B.mib", "B-MIB DEFINITIONS ::= BEGIN\nIMPORTS loopSymbol FROM A-MIB;\nEND\n");
   write("C.mib", "not a module at all\n");
   // Uses the module name of A.mib again. It is empty, so if it replaced the first definition, the
   // objects of A.mib would be gone from the tree.
   write("D.mib", "A-MIB DEFINITIONS ::= BEGIN\nEND\n");

   // With -a the run ends with exit code 0 although errors were reported, because there were
   // modules left to compile and save.
   ChildResult all = compile({ "-a", path("missing.mib") });
   EXPECT_EQ(all.exitCode, 0) << all.output;
   // The order is part of the check: faults of reading the files come first, then those of
   // imports, symbols and data types. A cause is named once: "first" stands for its cycle with
   // "second", and "nowhere" for both orphans.
   EXPECT_EQ(Messages(all.output), "E:3:{" + path("C.mib") + "}:Parser error - syntax error in line 1\n"
                                    "W:9:{A-MIB}:Module already defined in another file, second definition ignored\n"
                                    "E:4:{" + path("missing.mib") + "}:Cannot open input file (No such file or directory)\n"
                                    "E:2:{A-MIB}:Import module \"NO-SUCH-MIB\" unresolved\n"
                                    "E:1:{A-MIB}:Import symbol \"phantom\" unresolved\n"
                                    "E:1:{A-MIB}:Import symbol \"loopSymbol\" unresolved\n"
                                    "E:1:{B-MIB}:Import symbol \"loopSymbol\" unresolved\n"
                                    "E:5:{A-MIB}:Cannot resolve symbol first\n"
                                    "E:5:{A-MIB}:Cannot resolve symbol nowhere\n"
                                    "W:6:{A-MIB}:Cannot resolve data type \"Left\" for object \"cyclic\"\n"
                                    "S:0:Success\n");
   EXPECT_EQ(tree["1.3.6.1.50.1"].name, "child");
   EXPECT_EQ(tree["1.3.6.1.50.2"].name, "cyclic");
   // cyclic has a valid place under good, so it is saved, with -1 for the type that leads round in
   // a circle.
   EXPECT_EQ(tree["1.3.6.1.50.2"].type, -1);
   // The unresolved objects have no OID to look up, so the whole tree is searched for their names.
   for (const auto &[oid, node] : tree)
      EXPECT_TRUE((node.name != "first") && (node.name != "second") && (node.name != "orphan1")) << oid;

   // C.mib is the first file with an error, and the run ends there: neither the second A-MIB in
   // D.mib nor the missing file is mentioned.
   ChildResult stopped = compile({ path("missing.mib") });
   EXPECT_EQ(stopped.exitCode, 1);
   EXPECT_EQ(Messages(stopped.output), "E:3:{" + path("C.mib") + "}:Parser error - syntax error in line 1\n");
   EXPECT_TRUE(tree.empty()) << "nothing is saved";

   // With C.mib gone the run gets further. The second A-MIB is a warning and does not stop it, but
   // the missing file does, before any import is resolved.
   std::filesystem::remove(path("C.mib"));
   stopped = compile({ path("missing.mib") });
   EXPECT_EQ(stopped.exitCode, 1);
   EXPECT_EQ(Messages(stopped.output), "W:9:{A-MIB}:Module already defined in another file, second definition ignored\n"
                                       "E:4:{" + path("missing.mib") + "}:Cannot open input file (No such file or directory)\n");
}

TEST_F(MibFixtures, SourcesOptionsAndResults)
{
   std::filesystem::create_directory(path("sub"));
   // The extension is in mixed case on purpose: below, "-e MIB" has to find this file as well as
   // SNMPv2-SMI.mib, from which it imports, so case must not matter.
   write("sub/S.MiB", "S-MIB DEFINITIONS ::= BEGIN\nIMPORTS internet FROM SNMPv2-SMI;\ns OBJECT IDENTIFIER ::= { internet 60 }\nEND\n");
   // Its text is no module, so the exit code 0 of the next run also shows that the file was passed
   // over.
   write("ignored.txt", "not read");

   ChildResult flat = compile();
   EXPECT_EQ(flat.exitCode, 0);
   EXPECT_EQ(tree.count("1.3.6.1.60"), 0u) << "sub-directories only with -r";
   ChildResult deep = compile({ "-r", "-e", "MIB" });
   EXPECT_EQ(deep.exitCode, 0) << deep.output;
   EXPECT_EQ(tree["1.3.6.1.60"].name, "s");
   EXPECT_NE(deep.output.find("F:" + path("sub/S.MiB") + "\n"), std::string::npos);

   // Without -m the compiler writes for people. These checks cover that form; compile() uses the
   // coded one.
   ChildResult people = RunChild(ProgramPath("OVMIBC_PROGRAM"), { "-d", m_folder, "-o", path("out.cmib") });
   EXPECT_EQ(people.exitCode, 0);
   // Searching backwards from position 0 can match at the very start alone, so this says that the
   // output begins with the version line.
   EXPECT_EQ(people.output.rfind(std::string("Orvane MIB Compiler  Version ") + ORVANE_VERSION_STRING_A + "\n", 0), 0u) << people.output;
   EXPECT_NE(people.output.find("Parsing source files\nParsing MIB file " + path("SNMPv2-SMI.mib") + "\n"), std::string::npos) << people.output;
   EXPECT_NE(people.output.find("\nCOMPLETED\n"), std::string::npos) << "colours are dropped off a terminal";

   // An expected output that starts with '~' is a regular expression for the end of the output;
   // any other must equal the whole output. The pattern for the folder that does not exist leaves
   // code and wording open. The run with -a shows that the option does not turn a run without a
   // single module into a success.
   const struct
   {
      std::vector<std::string> args;
      int exitCode;
      std::string output;
   } runs[] = {
      { { "-m" }, 1, "S:99:No source files\n" },
      { {}, 1, "~ERROR: No source files given\n" },
      { { "-m", "-a", path("none.mib") }, 1,
        "P:Parsing source files\nF:" + path("none.mib") + "\nE:4:{" + path("none.mib") + "}:Cannot open input file (No such file or directory)\n"
        "S:98:No MIB modules compiled\n" },
      { { "-m", "-o", path("no/such/dir/out.cmib"), path("SNMPv2-SMI.mib") }, 1, "~S:\\d+:.+\n" },
      { { "-q" }, 255, "" },
   };
   for (const auto &run : runs)
   {
      ChildResult result = RunChild(ProgramPath("OVMIBC_PROGRAM"), run.args);
      EXPECT_EQ(result.exitCode, run.exitCode) << result.output;
      // For the empty text expected of -q, run.output[0] is the terminating null character, which
      // std::string allows to be read, so that case goes to the exact comparison.
      if (run.output[0] == '~')
         EXPECT_TRUE(std::regex_search(result.output, std::regex(run.output.substr(1) + "$"))) << result.output;
      else
         EXPECT_EQ(result.output, run.output);
   }

   ChildResult help = RunChild(ProgramPath("OVMIBC_PROGRAM"), { "-h" });
   EXPECT_EQ(help.exitCode, 0);
   // Just the beginning and the end of the help are compared, so options listed between them can
   // change without touching this test.
   EXPECT_NE(help.output.find("Usage:\n\novmibc [options] source1 ... sourceN\n\nValid options:\n"
                              "   -a        : Compile all input files (continue after file parsing errors)\n"),
             std::string::npos)
      << help.output;
   EXPECT_NE(help.output.find("   -z        : Compress output file\nNote: compression is ON by default, so option -z effectively does nothing\n"
                              "      and left only for backward compatibility.\n\n"),
             std::string::npos);
}
