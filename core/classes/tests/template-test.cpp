// A template's own parts outside the database: exclusion groups, which
// conflict only for the same non-empty text, and its message fields, which
// a client's modify request changes.
#include "lookup-tree.h"

#include <ovcore-classes-template.h>
#include <ovcore-nodes-node.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
class TemplateTest : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }
};
} // namespace

TEST_F(TemplateTest, OnlyTheSameNonEmptyGroupConflicts)
{
   struct Case
   {
      const wchar_t *applied;
      const wchar_t *candidate;
      bool conflict;
   } cases[] = {
       {L"", L"", false},
       {L"A", L"a", false},
       {L"A", L"", false},
       {L"A", L"A", true},
   };
   auto node = Insert(std::make_shared<Node>(L"srv", Address(L"10.9.1.1"), 0));
   for (const Case &c : cases)
   {
      SCOPED_TRACE(testing::PrintToString(std::wstring(c.applied) + L"/" + c.candidate));
      auto applied = Insert(std::make_shared<Template>(L"applied"));
      auto candidate = Insert(std::make_shared<Template>(L"candidate"));
      applied->setExclusionGroup(c.applied);
      candidate->setExclusionGroup(c.candidate);
      NetObj::linkObjects(applied, node);
      std::shared_ptr<Template> conflict = candidate->findExclusionGroupConflict(*node);
      EXPECT_EQ(conflict, c.conflict ? applied : nullptr);
      EXPECT_EQ(applied->findExclusionGroupConflict(*node), nullptr) << "a template does not conflict with itself";
      NetObj::unlinkObjects(applied, node);
   }
}

TEST_F(TemplateTest, MessageCarriesVersionPolicyCountAndGroupWhichAModifyChanges)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   tmpl->applyDCIChanges(true);
   OVCPMessage request;
   request.setField(VID_EXCLUSION_GROUP, L"http");
   EXPECT_EQ(tmpl->modifyFromMessage(request, nullptr), static_cast<uint32_t>(RCC_SUCCESS));

   OVCPMessage msg;
   tmpl->fillMessage(&msg, 0, true);
   EXPECT_EQ(msg.getFieldAsInt32(VID_VERSION), 1);
   ASSERT_TRUE(msg.isFieldExist(VID_POLICY_COUNT));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_POLICY_COUNT), 0u);
   wchar_t group[64];
   EXPECT_STREQ(msg.getFieldAsString(VID_EXCLUSION_GROUP, group, 64), L"http");
   EXPECT_STREQ(tmpl->getExclusionGroup().cstr(), L"http");
}
