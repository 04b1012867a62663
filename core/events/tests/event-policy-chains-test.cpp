// Chains as users keep them: rights from access lists and groups, the
// deletion of a chain that other chains call, a deleted user taken off the
// access lists, rules imported between their exported neighbours, the
// export of the chains rules need, and the JSON replacement of a chain's
// rules with its version check, and an imported policy written whole.
#include "event-policy-edit-support.h"

#include "json-dump.h"

#include <ovcore-security-users.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovstrlist.h>

#include <algorithm>

namespace
{
// Changes a policy and checks what follows in rights, rules, versions, database rows and client
// notifications. The Chains fixture adds helpers for users and for rules that call chains to what
// PolicyEdit provides. Chain 0 is the main chain, and the first one created in a test gets ID 1,
// at version 1. Chains reached through findChain are used between a lock and unlock, while the
// policy's own operations are called without the lock held.
const uuid NO_USER;

class Chains : public PolicyEdit
{
 protected:
   // The chain's rules replaced by one rule that calls the targets.
   void putCallingRule(uint32_t chainId, int number, std::initializer_list<uint32_t> targets)
   {
      std::shared_ptr<EPRule> rule = ClientRule(number, 1, false);
      for (uint32_t target : targets)
         rule->addChainCall(target);
      uint32_t version = 0;
      // The false and 0 leave the version unchecked. The call raises the chain's version, so a new
      // chain changed once by this helper stands at 2.
      ASSERT_EQ(m_policy->replaceAllRules(chainId, Rules({rule}), false, 0, NO_USER, L"test", &version),
                static_cast<uint32_t>(RCC_SUCCESS));
   }
   uint32_t newUser(const wchar_t *name, bool group = false)
   {
      uint32_t id = 0;
      EXPECT_EQ(CreateNewUser(name, group, &id), static_cast<uint32_t>(RCC_SUCCESS));
      return id;
   }
};
} // namespace

TEST_F(Chains, RightsComeFromTheUsersOwnEntryElseFromItsGroups)
{
   uint32_t reader = newUser(L"chain-reader");
   uint32_t member = newUser(L"chain-member");
   uint32_t readers = newUser(L"chain-readers", true);
   uint32_t editors = newUser(L"chain-editors", true);
   UpdateUserGroupMembership(reader, 1, &editors);
   uint32_t both[] = {readers, editors};
   UpdateUserGroupMembership(member, 2, both);
   // The reader's own entry gives read only, although its group may edit: an own entry replaces
   // the group rights. The member has no entry here, so the rights of both its groups are joined,
   // read from one and edit from the other, which makes full access.
   uint32_t chain = create(L"Shared", {{reader, EPP_CHAIN_READ}, {readers, EPP_CHAIN_READ}, {editors, EPP_CHAIN_EDIT}});
   EXPECT_EQ(chain, 1u);
   m_policy->writeLock();
   // This entry gives the member no rights on the main chain: the lookup below returns 0, and
   // loading the chain is denied. It does make the chain appear in the member's registry, which
   // then lists two chains.
   m_policy->findChain(0)->addAccessElement(member, EPP_CHAIN_FULL_ACCESS);
   m_policy->unlock();

   EXPECT_EQ(m_policy->getUserRightsOnChain(chain, reader), static_cast<uint32_t>(EPP_CHAIN_READ));
   EXPECT_EQ(m_policy->checkChainEditAccess(chain, reader), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(m_policy->getUserRightsOnChain(chain, member), static_cast<uint32_t>(EPP_CHAIN_FULL_ACCESS));
   EXPECT_EQ(m_policy->getUserRightsOnChain(0, member), 0u);
   EXPECT_EQ(m_policy->getUserRightsOnChain(0, 0), static_cast<uint32_t>(EPP_CHAIN_FULL_ACCESS));

   OVCPMessage load;
   EXPECT_EQ(m_policy->fillChainLoadResponse(&load, 0, member, false), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   OVCPMessage registry;
   EXPECT_EQ(m_policy->fillChainRegistry(&registry, member, false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(registry.getFieldAsUInt32(VID_EPP_CHAIN_COUNT), 2u) << "the registry shows the main chain by its access list";
   OVCPMessage nothing;
   EXPECT_EQ(m_policy->fillChainRegistry(&nothing, newUser(L"chain-stranger"), false), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(nothing.getFieldAsUInt32(VID_EPP_CHAIN_COUNT), 0u);

   // Read access is enough to call a chain. Once the rule also calls chain 9, which doesn't exist,
   // the answer is an invalid argument even for a user who may call the other.
   std::shared_ptr<EPRule> caller = ClientRule(1, 0, true);
   caller->addChainCall(chain);
   EXPECT_EQ(m_policy->checkChainCallAccess(Rules({caller}), reader), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_policy->checkChainCallAccess(Rules({caller}), newUser(L"chain-outsider")), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   caller->addChainCall(9);
   EXPECT_EQ(m_policy->checkChainCallAccess(Rules({caller}), reader), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
}

TEST_F(Chains, DeletingAChainRemovesItsCallsFromTheChainsThatCallIt)
{
   uint32_t first = create(L"First");
   uint32_t second = create(L"Second");
   uint32_t third = create(L"Third");
   uint32_t target = create(L"Target");
   putCallingRule(first, 1, {target, target});
   putCallingRule(second, 2, {target, first});
   putCallingRule(third, 3, {target});
   // Counts calling chains, not calls: the first chain calls the target twice and counts once, so
   // the result is 3.
   EXPECT_EQ(m_policy->countChainCallers(target), 3u);
   m_client.clear();

   StructArray<EPPChainVersion> changed;
   ASSERT_EQ(m_policy->deleteChain(target, &changed), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(changed.size(), 3);
   // Created at 1, raised to 2 by its rule and to 3 by the deletion. The first chain loses two
   // calls but rises only once.
   for (const EPPChainVersion &entry : changed)
      EXPECT_EQ(entry.version, 3u) << "chain " << entry.chainId;
   std::vector<std::pair<uint32_t, uint32_t>> heard = notifications();
   ASSERT_EQ(heard.size(), 4u);
   EXPECT_EQ(heard[0], std::make_pair(70u, target));
   // The notice about the deleted chain comes first, then one for each changed chain in the order
   // of the changed list.
   for (size_t i = 1; i < heard.size(); i++)
      EXPECT_EQ(heard[i], std::make_pair(68u, changed.get(static_cast<int>(i - 1))->chainId));
   EXPECT_FALSE(m_policy->chainExists(target));
   EXPECT_EQ(m_policy->countChainCallers(first), 1u);
   EXPECT_EQ(QueryValue(String::format(L"SELECT count(*) FROM policy_chain_call_list WHERE target_chain_id=%u", target).cstr()), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_policy_chain"), L"4");
   EXPECT_EQ(m_policy->deleteChain(0, &changed), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
}

TEST_F(Chains, ChangesTheDatabaseRefusesLeaveMemoryAsItWas)
{
   uint32_t user = newUser(L"chain-leaver");
   uint32_t chain = create(L"Kept", {{user, EPP_CHAIN_FULL_ACCESS}});
   m_client.clear();
   {
      // The refusal lasts as long as this object, so the same call succeeds after the block.
      RefusedDeletion refused(L"policy_chain_acl");
      EXPECT_EQ(m_policy->dropUserAccess(user), static_cast<uint32_t>(RCC_DB_FAILURE));
   }
   EXPECT_EQ(m_policy->getUserRightsOnChain(chain, user), static_cast<uint32_t>(EPP_CHAIN_FULL_ACCESS));
   {
      RefusedValue refused(L"event_policy_chain", L"name", L"'Renamed'");
      EXPECT_EQ(m_policy->modifyChain(chain, L"Renamed", nullptr, nullptr), static_cast<uint32_t>(RCC_DB_FAILURE));
   }
   EXPECT_STREQ(m_policy->getChainName(chain).cstr(), L"Kept");
   EXPECT_TRUE(notifications().empty());

   EXPECT_EQ(m_policy->dropUserAccess(user), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_policy->getUserRightsOnChain(chain, user), 0u);
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM policy_chain_acl"), L"0");
   EXPECT_EQ(notifications(), (std::vector<std::pair<uint32_t, uint32_t>>{{69u, chain}}));
}

TEST_F(Chains, AnImportedRuleGoesBetweenTheNeighboursItHadInTheExport)
{
   StringList ordering;
   // A rule number gives the same GUID each time, so the list can name rules that are made again
   // later.
   for (int number : {1, 2, 3})
      ordering.add(ClientRule(number, 0, false)->getGuid().toString());
   struct Case
   {
      std::vector<int> present;
      std::vector<std::wstring> expected;
   };
   // With 1 and 3 present, rule 2 goes between them; with 3 alone, before it. Rule 4 isn't in the
   // ordering and gives no position, so rule 2 goes to the end.
   Case cases[] = {
       {{1, 3}, {L"rule 1", L"rule 2", L"rule 3"}},
       {{3}, {L"rule 2", L"rule 3"}},
       {{4}, {L"rule 4", L"rule 2"}},
   };
   for (const Case &c : cases)
   {
      SharedObjectArray<EPRule> present;
      for (int number : c.present)
         present.add(ClientRule(number, 1, false));
      uint32_t version = 0;
      ASSERT_EQ(m_policy->replaceAllRules(0, present, false, 0, NO_USER, L"test", &version), static_cast<uint32_t>(RCC_SUCCESS));
      EXPECT_TRUE(m_policy->importRule(new EPRule(ClientRule(2, 1, false)->toJson(false), nullptr), false, &ordering));
      EXPECT_EQ(chainRules(0), c.expected);
      EXPECT_EQ(chainVersion(0), version + 1);
      // The rule's GUID is in the chain now, so the same import returns false.
      EXPECT_FALSE(m_policy->importRule(new EPRule(ClientRule(2, 1, false)->toJson(false), nullptr), false, &ordering));
   }
}

TEST_F(Chains, TheExportCarriesEachChainThatExportedRulesBelongToOrCall)
{
   uint32_t first = create(L"First");
   uint32_t second = create(L"Second");
   uint32_t called = create(L"Called");
   create(L"Unrelated");
   putCallingRule(first, 1, {called});
   putCallingRule(second, 2, {called});
   json_t *rules = json_array();
   // json_array_append_new takes over the reference, so freeing the array also lets go of the
   // exported rules.
   for (int number : {1, 2})
      json_array_append_new(rules, m_policy->exportRule(ClientRule(number, 0, false)->getGuid()));
   std::vector<std::string> names;
   json_t *chains = m_policy->exportChains(rules);
   size_t i;
   json_t *chain;
   json_array_foreach(chains, i, chain) names.push_back(json_string_value(json_object_get(chain, "name")));
   json_decref(chains);
   json_decref(rules);
   // Sorted because the order of the chains isn't part of the check. The called chain is needed by
   // both rules but comes once.
   std::sort(names.begin(), names.end());
   EXPECT_EQ(names, (std::vector<std::string>{"Called", "First", "Second"}));
}

TEST_F(Chains, AJsonUpdateChecksTheVersionWhenItGivesOne)
{
   uint32_t chain = create(L"Edited");
   m_policy->writeLock();
   // Five raises take the chain from 1 to 6, so the first request, with version 5, is behind it.
   for (int i = 0; i < 5; i++)
      m_policy->findChain(chain)->raiseVersion();
   m_policy->unlock();
   ASSERT_EQ(chainVersion(chain), 6u);

   struct Case
   {
      const char *request;
      uint32_t rcc;
      const char *response;
   };
   // The cases build on one another. The refused ones leave version 6, the request without a
   // version is taken unchecked and makes it 7, and the last must therefore give 7 and makes it 8.
   // A version written as a string is refused even though its value matches, and so are calls to a
   // chain number or GUID that doesn't exist.
   const Case cases[] = {
       {R"({"version":5,"rules":[{"comments":"a"}]})", RCC_EPP_CONFLICT, R"({"currentVersion":6})"},
       {R"({"version":"6","rules":[]})", RCC_INVALID_ARGUMENT, "null"},
       {R"({"rules":[{"chainCalls":[9]}]})", RCC_INVALID_ARGUMENT, "null"},
       {R"({"rules":[{"chainCalls":["6c2d4e8f-1a3b-4c5d-9e7f-0a1b2c3d4e01"]}]})", RCC_INVALID_ARGUMENT, "null"},
       {R"({"rules":[{"comments":"a"},{"comments":"b"}]})", RCC_SUCCESS, R"({"chainId":1,"ruleCount":2,"version":7})"},
       {R"({"version":7,"rules":[{"comments":"c"}]})", RCC_SUCCESS, R"({"chainId":1,"ruleCount":1,"version":8})"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.request);
      json_t *request = json_loads(c.request, 0, nullptr);
      json_t *response = nullptr;
      EXPECT_EQ(UpdateEventProcessingPolicyFromJson(request, chain, 0, &response), c.rcc);
      EXPECT_EQ(Dump(response), c.response);
      json_decref(request);
   }
   EXPECT_EQ(chainRules(chain), (std::vector<std::wstring>{L"c"}));
}

TEST_F(Chains, AnImportedPolicyIsRewrittenWholeAndLoadsBack)
{
   const uuid chainGuid = uuid::parse(L"6c2d4e8f-1a3b-4c5d-9e7f-0a1b2c3d4e01");
   uint32_t chain = m_policy->importChain(chainGuid, L"Imported", nullptr, false);
   EXPECT_EQ(chain, 1u);
   // The GUID is known, so the existing ID comes back and the name stays; the later call with true
   // replaces it.
   EXPECT_EQ(m_policy->importChain(chainGuid, L"Ignored", nullptr, false), chain);
   EXPECT_STREQ(m_policy->getChainName(chain).cstr(), L"Imported");
   ASSERT_TRUE(m_policy->importRule(new EPRule(ClientRule(1, 1, false)->toJson(false), nullptr), false, nullptr));
   EXPECT_EQ(m_policy->importChain(chainGuid, L"Renamed", L"text", true), chain);
   m_policy->writeLock();
   // The rights need more than 32 bits: cut to 32 they would come back as 3.
   m_policy->findChain(chain)->addAccessElement(GROUP_EVERYONE, 0x100000003ull);
   EXPECT_STREQ(m_policy->findChain(0)->getRules().get(0)->getChainName(), L"Main") << "the JSON form names no chain";
   m_policy->unlock();
   ASSERT_TRUE(m_policy->saveToDB(uuid(), L"System"));

   // A second policy object has to get its contents from the database, so it shows what was really
   // saved.
   EventProcessingPolicy reloaded;
   ASSERT_TRUE(reloaded.loadFromDB());
   reloaded.readLock();
   EventPolicyChain *loaded = reloaded.findChainByGuid(chainGuid);
   ASSERT_NE(loaded, nullptr);
   EXPECT_STREQ(loaded->getName(), L"Renamed");
   ASSERT_EQ(loaded->getAccessList().size(), 1);
   EXPECT_EQ(loaded->getAccessList().get(0)->rights, 0x100000003ull);
   ASSERT_EQ(reloaded.findChain(0)->getRules().size(), 1);
   EXPECT_STREQ(reloaded.findChain(0)->getRules().get(0)->getModifiedByName().cstr(), L"System");
   reloaded.unlock();
}
