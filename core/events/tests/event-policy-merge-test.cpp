// Saving a chain's rules as clients do: the fast path, the merge with what
// other clients saved in between, the conflicts it reports, and a save the
// database refuses, which changes nothing.
#include "event-policy-edit-support.h"

#include <ovrcc.h>

namespace
{
// The save and replace calls in this file that pass a user pass this GUID together with the name
// "editor", and the name is what the tests later read back from stored rules.
const uuid USER_GUID = uuid::parse(L"3a1e5c7d-9b2f-4d6a-8c0e-1f3b5d7a9c01");

// Drives saveWithMerge on chain 0. A save leaves its outcome in m_conflicts and m_version, so the
// checks that follow a save read the result of that save and must come before the next one.
class MergeSave : public PolicyEdit
{
 protected:
   uint32_t save(uint32_t baseVersion, const SharedObjectArray<EPRule> &rules, std::vector<DeletedRuleInfo> deleted = {})
   {
      // Emptied first because the array is reused: the loop over conflict cases expects exactly
      // one entry after its save, not a growing total.
      m_conflicts.clear();
      return m_policy->saveWithMerge(0, baseVersion, rules, static_cast<int>(deleted.size()), deleted.data(), USER_GUID, L"editor",
                                     &m_conflicts, &m_version);
   }
   // The main chain holds rules 1 and 2, both saved once (version 1).
   void saveTwoRules()
   {
      // The chain starts at version 1, so base 1 is current and the save raises it to 2. Tests
      // that call this helper therefore pass 2 as the base that is up to date and 1 as one that is
      // behind.
      ASSERT_EQ(save(1, Rules({ClientRule(1, 0, true), ClientRule(2, 0, true)})), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(m_version, 2u);
   }

   ObjectArray<EPPConflict> m_conflicts{0, 16, Ownership::True};
   uint32_t m_version = 0;
};
} // namespace

TEST_F(MergeSave, TheFastPathStoresTheListAndRaisesOnlyModifiedRules)
{
   saveTwoRules();
   // Base 2 equals the chain's version, so the list is stored as sent, in its new order. Rule 1 is
   // marked modified and goes from version 1 to 2, while rule 2 keeps 1. The deletion names a
   // random GUID that matches no rule, and the save must still succeed.
   ASSERT_EQ(save(2, Rules({ClientRule(2, 1, false), ClientRule(1, 1, true, L"rule 1 changed")}), {{uuid::generate(), 1}}),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_version, 3u);
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"rule 2", L"rule 1 changed"}));
   // The rule pointers belong to the chain, so the lock is held until the last check that uses
   // them.
   m_policy->readLock();
   const EPRule *unchanged = m_policy->findChain(0)->getRules().get(0);
   const EPRule *changed = m_policy->findChain(0)->getRules().get(1);
   EXPECT_EQ(unchanged->getVersion(), 1u);
   EXPECT_EQ(changed->getVersion(), 2u);
   EXPECT_FALSE(changed->isModified());
   EXPECT_STREQ(changed->getModifiedByName().cstr(), L"editor");
   m_policy->unlock();
   // The client has been listening since before saveTwoRules, so the check takes the last
   // notification heard.
   EXPECT_EQ(notifications().back(), std::make_pair(68u, 0u));

   // A second policy object reads the rows back, which shows what reached the database and not
   // just what is in memory.
   EventProcessingPolicy reloaded;
   ASSERT_TRUE(reloaded.loadFromDB());
   reloaded.readLock();
   ASSERT_EQ(reloaded.findChain(0)->getRules().size(), 2);
   EXPECT_EQ(Comments(*reloaded.findChain(0)->getRules().get(1)), L"rule 1 changed");
   EXPECT_STREQ(reloaded.findChain(0)->getRules().get(0)->getModifiedByName().cstr(), L"editor");
   reloaded.unlock();
}

// Each client loaded the chain at version 2, after which another client
// changed rule 1 and deleted rule 2 (version 3).
TEST_F(MergeSave, RulesChangedOnBothSidesComeBackAsConflictsAndChangeNothing)
{
   saveTwoRules();
   // With a current base, a rule missing from the list is dropped: rule 2 goes, rule 1 rises to
   // version 2 and the chain to 3.
   ASSERT_EQ(save(2, Rules({ClientRule(1, 1, true, L"first change")})), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(chainRules(0), (std::vector<std::wstring>{L"first change"}));

   struct Case
   {
      const char *name;
      SharedObjectArray<EPRule> rules;
      std::vector<DeletedRuleInfo> deleted;
      int32_t type;
      bool clientRule;
      bool serverRule;
   };
   const uuid rule1 = ClientRule(1, 0, false)->getGuid();
   // In the first case the client's rule 1 is based on version 1 while the server has 2. In the
   // second it deletes that version 1. In the third it changes rule 2, which the server no longer
   // has. The unmodified rule sent along must not add a second conflict.
   Case cases[] = {
       {"modify/modify", Rules({ClientRule(1, 1, true, L"second change"), ClientRule(2, 1, false)}), {}, EPP_CONFLICT_MODIFY, true, true},
       {"delete/modify", Rules({ClientRule(2, 1, false)}), {{rule1, 1}}, EPP_CONFLICT_DELETE, false, true},
       {"modify/delete", Rules({ClientRule(1, 1, false), ClientRule(2, 1, true, L"late change")}), {}, EPP_CONFLICT_DELETE, true, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(save(2, c.rules, c.deleted), static_cast<uint32_t>(RCC_EPP_CONFLICT));
      EXPECT_EQ(m_version, 3u);
      ASSERT_EQ(m_conflicts.size(), 1);
      EXPECT_EQ(m_conflicts.get(0)->type, c.type);
      EXPECT_EQ(m_conflicts.get(0)->clientRule != nullptr, c.clientRule);
      EXPECT_EQ(m_conflicts.get(0)->serverRule != nullptr, c.serverRule);
      // As a refused merge leaves rules and version alone, the next case starts from the same
      // state.
      EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"first change"}));
      EXPECT_EQ(chainVersion(0), 3u);
   }

   // The array still holds the conflict of the last case, modify/delete, which has a client rule
   // and no server rule.
   OVCPMessage reply;
   m_conflicts.get(0)->fillMessage(&reply, VID_EPP_CONFLICT_LIST_BASE);
   EXPECT_EQ(reply.getFieldAsInt16(VID_EPP_CONFLICT_LIST_BASE), EPP_CONFLICT_DELETE);
   EXPECT_EQ(reply.getFieldAsInt16(VID_EPP_CONFLICT_LIST_BASE + 2), 1);
   EXPECT_EQ(reply.getFieldAsInt16(VID_EPP_CONFLICT_LIST_BASE + 3), 0);
   EXPECT_FALSE(reply.isFieldExist(VID_EPP_CONFLICT_LIST_BASE + 5));
}

TEST_F(MergeSave, NewRulesLandAfterTheirPredecessorInClientOrder)
{
   saveTwoRules();
   // Another client put rule 3 on top (version 3); this one loaded version 2.
   ASSERT_EQ(save(2, Rules({ClientRule(3, 0, true), ClientRule(1, 1, false), ClientRule(2, 1, false)})),
             static_cast<uint32_t>(RCC_SUCCESS));
   // Base 2 is behind 3, so this is a merge into 3, 1, 2. Rule 10 has no predecessor and goes to
   // the top; 11 and 12 follow rule 1. Rule 3 is unknown to this client and not listed as deleted,
   // so it stays.
   ASSERT_EQ(save(2, Rules({ClientRule(10, 0, true), ClientRule(1, 1, false), ClientRule(11, 0, true), ClientRule(12, 0, true),
                            ClientRule(2, 1, false)})),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_version, 4u);
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"rule 10", L"rule 3", L"rule 1", L"rule 11", L"rule 12", L"rule 2"}));

   OVCPMessage reply;
   m_policy->fillRuleVersions(&reply, 0);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_NUM_RULE_VERSIONS), 6u);
   // A rule takes two fields, GUID then version. Index 2 is rule 1, so its GUID is at base + 4;
   // index 3 is rule 11, whose version is at base + 7.
   EXPECT_EQ(reply.getFieldAsGUID(VID_EPP_RULE_VERSIONS_BASE + 2 * 2), ClientRule(1, 0, false)->getGuid());
   EXPECT_EQ(reply.getFieldAsUInt32(VID_EPP_RULE_VERSIONS_BASE + 2 * 3 + 1), 1u);
}

TEST_F(MergeSave, ASaveTheDatabaseRefusesLeavesRulesAndVersionAsTheyWere)
{
   saveTwoRules();
   m_client.clear();
   {
      RefusedValue refused(L"event_policy", L"comments", L"'refused'");
      EXPECT_EQ(save(2, Rules({ClientRule(1, 1, true, L"refused")})), static_cast<uint32_t>(RCC_DB_FAILURE));
      // Base 1 is behind 2, which takes the merge path. Rule 1 is still at version 1 on the
      // server, so there is no conflict and the save gets as far as the database.
      EXPECT_EQ(save(1, Rules({ClientRule(1, 1, true, L"refused")})), static_cast<uint32_t>(RCC_DB_FAILURE));
      uint32_t version = 0;
      EXPECT_EQ(m_policy->replaceAllRules(0, Rules({ClientRule(5, 1, false, L"refused")}), false, 0, USER_GUID, L"editor", &version),
                static_cast<uint32_t>(RCC_DB_FAILURE));
   }
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"rule 1", L"rule 2"}));
   EXPECT_EQ(chainVersion(0), 2u);
   EXPECT_TRUE(notifications().empty());
   // Memory was checked above; this counts the rows. The refused lists held one rule, so a
   // half-done replacement would not leave two.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_policy"), L"2");
   // The base version is still the one the client holds.
   EXPECT_EQ(save(2, Rules({ClientRule(1, 1, true, L"accepted")})), static_cast<uint32_t>(RCC_SUCCESS));
}
