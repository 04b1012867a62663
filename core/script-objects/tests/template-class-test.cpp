// The script class "Template" on real templates beside the NetObj fixture's tree: its
// attributes, applying it to and removing it from targets under the rights of the template and
// of the target, the exclusion-group conflict, and its automatic apply rule with the audit
// records of every change.
#include "netobj-script-fixture.h"

#include "log-capture.h"
#include "object-script-run.h"

#include <ovcore-classes-template.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>

#include <gtest/gtest.h>

namespace
{
// Adds two templates to the fixture's tree. Both start in the exclusion group "os", so a test that
// wants both on one target has to move one of them to another group first.
class TemplateScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      linuxTemplate = Insert(std::make_shared<Template>(L"linux"));
      windowsTemplate = Insert(std::make_shared<Template>(L"windows"));
      linuxTemplate->setExclusionGroup(L"os");
      windowsTemplate->setExclusionGroup(L"os");
      for (const std::shared_ptr<Template> &t : {linuxTemplate, windowsTemplate})
      {
         // The operator holds every right on the templates and the viewer only read, so a refusal
         // to the viewer shows that reading the template is not enough to change or apply it.
         t->setUserAccess(s_operator, UINT64_MAX);
         t->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      }
   }

   // The script on the template with "$other" the target.
   std::wstring OnTemplate(const wchar_t *source, const std::shared_ptr<Template> &t, ScriptUser user,
                           const std::shared_ptr<NetObj> &target = nullptr)
   {
      // The template becomes "$object". The target may stay null for scripts that never touch
      // "$other".
      return Run(source, t, user, target);
   }

   std::shared_ptr<Template> linuxTemplate;
   std::shared_ptr<Template> windowsTemplate;
};

// One template has everything switched on and the other has everything empty or off, so each
// attribute is read in both states.
TEST_F(TemplateScriptTest, AttributesShowTheApplyRuleExclusionGroupAndVersion)
{
   linuxTemplate->setAutoBindFilter(0, L"return $node->isAgent;");
   linuxTemplate->setAutoBindMode(0, true, true);
   windowsTemplate->setExclusionGroup(L"");
   windowsTemplate->setAutoBindMode(0, false, true);
   // The table is built after the setters above, so the version it takes from getVersion() already
   // includes the changes they made.
   const struct
   {
      std::shared_ptr<Template> on;
      const wchar_t *attribute;
      std::wstring expected;
   } cases[] = {
       {linuxTemplate, L"autoApplyScript", L"return $node->isAgent;"},
       {linuxTemplate, L"isAutoApplyEnabled", L"true"},
       {linuxTemplate, L"isAutoRemoveEnabled", L"true"},
       {linuxTemplate, L"exclusionGroup", L"os"},
       {linuxTemplate, L"version", std::to_wstring(linuxTemplate->getVersion())},
       {linuxTemplate, L"__class->name", L"Template"},
       {windowsTemplate, L"autoApplyScript", L"string "},
       {windowsTemplate, L"isAutoApplyEnabled", L"false"},
       // The remove flag alone does not remove.
       {windowsTemplate, L"isAutoRemoveEnabled", L"false"},
       {windowsTemplate, L"exclusionGroup", L"string "},
       {windowsTemplate, L"name", L"windows"},
   };
   for (const auto &c : cases)
   {
      std::wstring attribute(c.attribute);
      // Null and an empty string look the same once joined to text, so a "string " prefix makes
      // the script return the type as well. For the empty exclusion group the result is "string "
      // with nothing after it, while null would show another type name.
      bool typed = (c.expected.rfind(L"string ", 0) == 0);
      std::wstring source = typed ? L"return typeof($object->" + attribute + L") .. ' ' .. $object->" + attribute + L";"
                                  : L"return $object->" + attribute + L";";
      EXPECT_EQ(OnTemplate(source.c_str(), c.on, ScriptUser::NONE), c.expected) << c.attribute;
   }
}

TEST_F(TemplateScriptTest, MethodsAskModifyOnTheTemplateAndApplyingAlsoOnTheTarget)
{
   // The viewer may change the spare node but only read the switch.
   spareNode->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   // The rows share one template and one tree and run in order: "remove" finds the template that
   // the apply rows put on the switch. The viewer's apply goes to the spare node, which the viewer
   // may modify, so that refusal can come only from the template. Error 21 answers an object of an
   // unsuitable class and error 14 a value that is no object at all.
   const struct
   {
      const char *what;
      ScriptUser user;
      const wchar_t *source;
      const char *target;
      const wchar_t *expected;
      const wchar_t *audit;
   } cases[] = {
       {"apply to a node", ScriptUser::OPERATOR, L"return $object->applyTo($other);", "switch", L"true",
        L"] applied to Node switch ["},
       {"apply unrestricted", ScriptUser::NONE, L"return $object->applyTo($other);", "switch", L"true", nullptr},
       {"apply without modify on the template", ScriptUser::VIEWER, L"return $object->applyTo($other);", "spare-node", L"false",
        nullptr},
       {"remove", ScriptUser::OPERATOR, L"return $object->removeFrom($other);", "switch", L"null", L"removed from Node switch"},
       {"remove without modify", ScriptUser::VIEWER, L"return $object->removeFrom($other);", "switch", L"false", nullptr},
       {"apply to a container", ScriptUser::OPERATOR, L"return $object->applyTo($other);", "spare", L"error 21", nullptr},
       {"apply to an interface", ScriptUser::OPERATOR, L"return $object->applyTo($other);", "ge-1", L"error 21", nullptr},
       {"apply to a number", ScriptUser::OPERATOR, L"return $object->applyTo(7);", "switch", L"error 14", nullptr},
       {"set the apply mode", ScriptUser::OPERATOR, L"return $object->setAutoApplyMode(true, false);", "switch", L"null",
        L"Object linux modified by script (Template::setAutoApplyMode called)"},
       {"set the apply mode without modify", ScriptUser::VIEWER, L"return $object->setAutoApplyMode(true, false);", "switch",
        L"false", nullptr},
       {"set the apply script", ScriptUser::OPERATOR, L"return $object->setAutoApplyScript('return true;');", "switch", L"null",
        L"Object linux modified by script (Template::setAutoApplyScript called)"},
       {"set an apply script that is no text", ScriptUser::OPERATOR, L"return $object->setAutoApplyScript(%(1));", "switch",
        L"error 17", nullptr},
       {"apply mode with one argument", ScriptUser::OPERATOR, L"return $object->setAutoApplyMode(true);", "switch", L"error 12",
        nullptr},
   };
   for (const auto &c : cases)
      CheckCase(c.what, c.user, [&] { return OnTemplate(c.source, linuxTemplate, c.user, Named(c.target)); }, c.expected, c.audit);

   // With modify on the template but not on the target, nothing is applied.
   linuxTemplate->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   // The reverse of the viewer's row in the table: modify is now held on the template and missing
   // on the switch.
   CheckCase("apply without modify on the target", ScriptUser::VIEWER,
             [&] { return OnTemplate(L"return $object->applyTo($other);", linuxTemplate, ScriptUser::VIEWER, node); }, L"false", nullptr);
   // The "remove" row has already taken the template off the switch, so a link found here could
   // only come from the refused call.
   EXPECT_FALSE(node->isParent(linuxTemplate->getId()));
}

// The link is checked from both sides: through isParent() on the node, and through the node's own
// "templates" array as a script sees it.
TEST_F(TemplateScriptTest, ApplyAndRemoveChangeTheTargetsTemplates)
{
   EXPECT_EQ(OnTemplate(L"return $object->applyTo($other);", linuxTemplate, ScriptUser::OPERATOR, node), L"true");
   EXPECT_TRUE(node->isParent(linuxTemplate->getId()));
   EXPECT_EQ(Run(L"return $object->templates[0]->name;", node), L"linux");
   EXPECT_EQ(OnTemplate(L"return $object->removeFrom($other);", linuxTemplate, ScriptUser::OPERATOR, node), L"null");
   EXPECT_FALSE(node->isParent(linuxTemplate->getId()));
   // A template collects no data of its own.
   EXPECT_EQ(OnTemplate(L"return $object->applyTo($other);", linuxTemplate, ScriptUser::OPERATOR, windowsTemplate), L"error 21");
}

TEST_F(TemplateScriptTest, ATemplateOfTheSameExclusionGroupKeepsTheOtherOut)
{
   // The conflict needs the first template in place, so the test stops here if that fails.
   ASSERT_EQ(OnTemplate(L"return $object->applyTo($other);", linuxTemplate, ScriptUser::NONE, node), L"true");
   LogCapture log(7);
   EXPECT_EQ(OnTemplate(L"return $object->applyTo($other);", windowsTemplate, ScriptUser::OPERATOR, node), L"false");
   EXPECT_FALSE(node->isParent(windowsTemplate->getId()));
   // The message has to name both templates, the target and the group, with the identifiers of the
   // three objects, so that the log alone explains why nothing was applied.
   std::wstring expected = L"Template::applyTo(): template \"windows\" [" + std::to_wstring(windowsTemplate->getId()) + L"] not applied to Node \"switch\" [" +
                           std::to_wstring(node->getId()) + L"] - template \"linux\" [" + std::to_wstring(linuxTemplate->getId()) +
                           L"] from the same exclusion group \"os\" already applied";
   EXPECT_TRUE(log.contains(expected.c_str())) << log.dump();
   // Another group does not conflict.
   windowsTemplate->setExclusionGroup(L"desktop");
   // The "linux" template is still on the node in group "os". Only the group of the newcomer
   // changed, so the earlier refusal came from the shared group and not from a limit of one
   // template per node.
   EXPECT_EQ(OnTemplate(L"return $object->applyTo($other);", windowsTemplate, ScriptUser::OPERATOR, node), L"true");
}

// The script reads its changes back within the same run, and the checks after it look at the
// template itself, so a value kept only on the script side would be noticed.
TEST_F(TemplateScriptTest, AutoApplyChangesReachTheTemplate)
{
   EXPECT_EQ(OnTemplate(L"$object->setAutoApplyMode(false, true); $object->setAutoApplyScript('return false;');"
                        L"return $object->isAutoApplyEnabled .. ' ' .. $object->isAutoRemoveEnabled .. ' ' .. $object->autoApplyScript;",
                        linuxTemplate, ScriptUser::OPERATOR),
             L"false false return false;");
   EXPECT_FALSE(linuxTemplate->isAutoBindEnabled(0));
   // The remove flag is stored although the script read isAutoRemoveEnabled as false:
   // setAutoApplyMode(false, true) keeps bit 0x2, but it has no effect while applying is off.
   EXPECT_EQ(linuxTemplate->getAutoBindFlags() & 0x2, 0x2u);
   EXPECT_EQ(*linuxTemplate->getAutoBindFilterSource(0), String(L"return false;"));
}
} // namespace
