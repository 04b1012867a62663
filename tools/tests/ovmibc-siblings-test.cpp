// The MIB compiler on a generated module of 200,000 siblings: it finishes
// within the time-out CTest gives this part (a slow machine's bound; the
// work is linear in the number of objects), and the saved tree keeps the
// declaration order, finds every sibling by its sub-identifier and has each
// syntax resolved.
#include "compiled-mib-folder.h"
#include "sibling-mib-module.h"
#include "wide-text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
// Sizes the generated module and bounds the walk over the compiled tree, so both change together
// when this number does.
constexpr size_t SIBLINGS = 200000;

struct ExpectedSyntax
{
   const char *syntax;
   int type;
   const char *convention;
   const char *values;
};

// One row for each syntax name the generated objects may carry. A named convention that survives
// compilation is listed with the base type it resolves to, as GenLevel with INTEGER and its two
// values. GenCount is expected as a plain Counter32 with an empty convention.
const ExpectedSyntax s_syntaxes[] = {
   { "Integer32", MIB_TYPE_INTEGER32, "", "" },
   { "DisplayString", MIB_TYPE_OCTETSTR, "DisplayString", "" },
   { "GenLevel", MIB_TYPE_INTEGER, "GenLevel", "low(1), high(2)" },
   { "GenCount", MIB_TYPE_COUNTER32, "", "" },
};

// A syntax without a row fails the test through ADD_FAILURE, which does not stop it. The first row
// is then returned just to have a valid reference to compare with.
const ExpectedSyntax &Expected(const char *syntax)
{
   for (const ExpectedSyntax &expected : s_syntaxes)
      if (strcmp(expected.syntax, syntax) == 0)
         return expected;
   ADD_FAILURE() << "no expectation for " << syntax;
   return s_syntaxes[0];
}

// What differs from the generated object, or "".
std::string Difference(const SNMP_MIBObject *node, const SiblingMibObject &object)
{
   const ExpectedSyntax &expected = Expected(object.syntax);
   if (node->getObjectId() != object.subId)
      return "sub-identifier " + std::to_string(node->getObjectId());
   if (NarrowText(node->getName()) != object.name)
      return "name " + NarrowText(node->getName());
   if (node->getType() != expected.type)
      return "type " + std::to_string(node->getType());
   if (NarrowText(node->getTextualConvention()) != expected.convention)
      return "convention " + NarrowText(node->getTextualConvention());
   if (NarrowText(node->getNamedValues()) != expected.values)
      return "values " + NarrowText(node->getNamedValues());
   return "";
}
}

TEST(MibSiblings, TwoHundredThousandSiblingsKeepTheirOrderAndResolve)
{
   // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
   // not a pointer to a literal.
   char folder[] = "/tmp/ovmibc-siblings.XXXXXX";
   std::string base = mkdtemp(folder);
   std::filesystem::create_directory(base + "/mibs");
   for (const auto &entry : std::filesystem::directory_iterator(getenv("OVMIBC_BASE_MIBS")))
      std::filesystem::copy_file(entry.path(), base + "/mibs/" + entry.path().filename().string());
   SiblingMibModule module(SIBLINGS);
   // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
   // file before the compiler reads it.
   std::ofstream(base + "/mibs/GEN-SIBLINGS-MIB.txt") << module.text();

   std::unique_ptr<SNMP_MIBObject> root = CompileMibFolder(base + "/mibs", base + "/siblings.cmib");
   // Removed before the assertion, because a failing ASSERT leaves the test at once and would keep
   // the folder on disk.
   std::filesystem::remove_all(base);
   ASSERT_NE(root, nullptr);

   static const uint32_t genRoot[] = { 1, 3, 6, 1, 4, 1, 99999 };
   const SNMP_MIBObject *parent = SnmpFindMIBObjectByOID(root.get(), genRoot, 7);
   ASSERT_NE(parent, nullptr);
   ASSERT_STREQ(parent->getName(), L"genRoot");

   size_t walked = 0, wrong = 0;
   std::string firstWrong;
   for (const SNMP_MIBObject *child = parent->getFirstChild(); child != nullptr; child = child->getNext())
   {
      // Surplus children are still counted but not compared, since the module has no object for
      // them. With one child too many, walked ends at 200001 and the count check below reports it.
      if (walked++ >= SIBLINGS)
         continue;
      SiblingMibObject object = module.object(walked - 1);
      std::string difference = Difference(child, object);
      // Comparing node addresses, not just identifiers, shows that the lookup returns this very
      // child.
      if (difference.empty() && (parent->findChildByID(static_cast<uint32_t>(object.subId)) != child))
         difference = "not found by its sub-identifier";
      // The counter goes up for each differing child, but the text is kept just for the first, so
      // a general failure gives one message instead of 200,000.
      if (!difference.empty() && (wrong++ == 0))
         firstWrong = object.name + ": " + difference;
   }
   EXPECT_EQ(walked, SIBLINGS);
   EXPECT_EQ(wrong, 0u) << "first: " << firstWrong;
}
