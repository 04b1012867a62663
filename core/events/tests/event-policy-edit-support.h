// What the tests of policy edits share: the server's policy loaded from a
// database made by the creation script and emptied after each test, rules
// in their client message form, and the notifications clients hear.
#pragma once

#include "registry-test-support.h"

#include <ovcore-events-policy.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <string>
#include <utility>
#include <vector>

// A rule as a client sends it: the GUID is made from the number, so that
// tests name rules by number.
inline std::shared_ptr<EPRule> ClientRule(int number, uint32_t version, bool modified, const wchar_t *comments = nullptr)
{
   OVCPMessage msg;
   msg.setField(VID_GUID, uuid::parse(String::format(L"00000000-0000-4000-8000-%012d", number).cstr()));
   msg.setField(VID_RULE_VERSION, version);
   msg.setField(VID_RULE_MODIFIED, static_cast<uint16_t>(modified ? 1 : 0));
   msg.setField(VID_COMMENTS, (comments != nullptr) ? comments : String::format(L"rule %d", number).cstr());
   return std::make_shared<EPRule>(msg, L"");
}

inline SharedObjectArray<EPRule> Rules(std::initializer_list<std::shared_ptr<EPRule>> rules)
{
   SharedObjectArray<EPRule> list;
   for (const std::shared_ptr<EPRule> &rule : rules)
      list.add(rule);
   return list;
}

inline std::wstring Comments(const EPRule &rule)
{
   return rule.getComments().cstr();
}

class PolicyEdit : public testing::Test
{
 protected:
   static void SetUpTestSuite() { ASSERT_TRUE(InitIdTable()); }
   void SetUp() override
   {
      ASSERT_TRUE(InitEventSubsystem());
      m_policy = GetEventProcessingPolicy();
   }
   void TearDown() override
   {
      ShutdownEventSubsystem();
      ClearTables({L"event_policy", L"policy_source_list", L"policy_event_list", L"policy_time_frame_list", L"policy_action_list",
                   L"policy_timer_cancellation_list", L"policy_pstorage_actions", L"policy_cattr_actions", L"alarm_category_map",
                   L"policy_chain_call_list", L"policy_chain_acl"});
      ExecuteSQL(L"DELETE FROM event_policy_chain WHERE chain_id<>0");
   }

   // The chain's rules by comment, in order, each checked to stand at its
   // own position.
   std::vector<std::wstring> chainRules(uint32_t chainId)
   {
      std::vector<std::wstring> rules;
      m_policy->readLock();
      EventPolicyChain *chain = m_policy->findChain(chainId);
      for (int i = 0; (chain != nullptr) && (i < chain->getRules().size()); i++)
      {
         EXPECT_EQ(chain->getRules().get(i)->getId(), static_cast<uint32_t>(i));
         rules.push_back(Comments(*chain->getRules().get(i)));
      }
      m_policy->unlock();
      return rules;
   }
   uint32_t chainVersion(uint32_t chainId)
   {
      m_policy->readLock();
      EventPolicyChain *chain = m_policy->findChain(chainId);
      uint32_t version = (chain != nullptr) ? chain->getVersion() : 0;
      m_policy->unlock();
      return version;
   }
   // A chain with that access list, made directly through the policy.
   uint32_t create(const wchar_t *name, std::initializer_list<AccessListElement> acl = {})
   {
      StructArray<AccessListElement> list;
      for (const AccessListElement &element : acl)
         list.add(element);
      uint32_t id = 0;
      uuid guid;
      EXPECT_EQ(m_policy->createChain(name, L"", list, &id, &guid), static_cast<uint32_t>(RCC_SUCCESS));
      return id;
   }
   // (code, data) of every CMD_NOTIFY the client heard.
   std::vector<std::pair<uint32_t, uint32_t>> notifications()
   {
      std::vector<std::pair<uint32_t, uint32_t>> heard;
      for (const std::shared_ptr<OVCPMessage> &msg : m_client.messages())
         if (msg->getCode() == CMD_NOTIFY)
            heard.emplace_back(msg->getFieldAsUInt32(VID_NOTIFICATION_CODE), msg->getFieldAsUInt32(VID_NOTIFICATION_DATA));
      return heard;
   }

   EventProcessingPolicy *m_policy = nullptr;
   RecordingClient m_client;
};
