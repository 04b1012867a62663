// The client's policy requests on sessions without a socket, with the
// server's policy and users on a database made by the creation script: a
// chain saved as an upload merged against a changed base version or refused
// as a conflict, the upload's limits and out-of-state records, chain
// management with its callers, the rights and audit records of each, and a
// chain's rules streamed without the policy's lock held.
#include "fake-llm-server.h"
#include "event-policy-edit-support.h"
#include "recording-client-session.h"
#include "event-policy-chain-requests.h"
#include "event-template-requests.h"

#include <ovcore-ai.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-reference.h>
#include <ovcore-events.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The number fills the last group as twelve decimal digits, so 1 gives
// 00000000-0000-4000-8000-000000000001. Equal numbers give equal GUIDs, which lets a test name the
// same rule in an upload, a deletion list and an expected reply.
uuid RuleGuid(int number)
{
   return uuid::parse(String::format(L"00000000-0000-4000-8000-%012d", number).cstr());
}

// A rule as the client sends it in an upload, named by its number.
struct UploadedRule
{
   int number;
   // The version the client last saw of this rule. New rules are sent with 0 and are reported back
   // at version 1 after the save, so an edit of a rule stored once carries 1.
   uint32_t version;
   // Tells the merge whose text counts: an unmodified rule may carry outdated comments, and the
   // stored ones stay.
   bool modified;
   std::wstring comments;
   // The chain the rule claims to belong to, sent with each record. 0 is the main chain; an upload
   // to another chain has to set it or the rule is refused.
   uint32_t chainId = 0;
   std::vector<uint32_t> calls = {};
   // Event codes the rule reacts to. When the list is empty, the field is left out of the record
   // altogether.
   std::vector<uint32_t> events = {};
};

// A session method or a function taking the session.
using Handler = std::function<void(ClientSession &session, const OVCPMessage &request)>;

// Calls the request handlers directly, without the dispatcher, and checks three things: the
// replies the session kept, its audit records, and the policy itself through the helpers of
// PolicyEdit. The users are made once for the suite and shared by its tests, so a test that
// changes rights has to put them back.
class EventPolicyRequestTest : public PolicyEdit
{
 protected:
   // The editor gets the system right to change the policy. The plain user gets no right of its
   // own, so what it may do comes from the Everyone group or a chain's access list. Both ids are
   // filled by SetUpTestSuite.
   static inline uint32_t s_editor = 0;
   static inline uint32_t s_plain = 0;

   static void SetUpTestSuite()
   {
      // The base has to come first: it prepares what the users are then loaded from and created
      // in.
      PolicyEdit::SetUpTestSuite();
      ASSERT_TRUE(LoadUsers());
      ASSERT_EQ(CreateNewUser(L"epp-editor", false, &s_editor), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"epp-plain", false, &s_plain), static_cast<uint32_t>(RCC_SUCCESS));
      // The "I" format reads a json_int_t from the variable arguments, where nothing converts the
      // value, so the cast is required.
      json_t *rights = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_EPP));
      json_t *before = nullptr;
      json_t *after = nullptr;
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(s_editor, rights, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(rights);
      json_decref(before);
      json_decref(after);
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   void TearDown() override
   {
      PolicyEdit::TearDown();
      // Takes back the canned answer, so that one test's answer does not reach the next test.
      SetTestLLMAnswer(nullptr);
   }

   // A session ready to be handed to a handler. Its user's rights are taken here, so a test that
   // changes rights has to do so before it calls this.
   static std::unique_ptr<RecordingClientSession> SessionOf(uint32_t userId)
   {
      auto session = std::make_unique<RecordingClientSession>(userId);
      session->enterState(true, true);
      // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
      // function that returns one.
      EXPECT_TRUE(session->takeRightsOfItsUser());
      return session;
   }

   // What the handler sent for the request the filler builds.
   static std::vector<std::shared_ptr<OVCPMessage>> Ask(RecordingClientSession &session, Handler handler, uint32_t requestId,
                                                        const std::function<void(OVCPMessage &)> &fill)
   {
      // Only the replies are cleared, so the result holds what this one request caused. Audit
      // records go on piling up over the session's life; tests compare their count or look at the
      // last one.
      session.clearSent();
      // The message code has no part in choosing the handler, which is passed in, so one code
      // serves for all requests. What matters is the id, which the replies carry back.
      OVCPMessage request(CMD_REQUEST_COMPLETED, requestId);
      fill(request);
      handler(session, request);
      return session.sent();
   }
   // For handlers whose last message is the one of interest. If nothing was sent, the caller gets
   // an empty message and not a null pointer, so it can read fields without a check.
   static std::shared_ptr<OVCPMessage> Last(RecordingClientSession &session, Handler handler,
                                            const std::function<void(OVCPMessage &)> &fill)
   {
      std::vector<std::shared_ptr<OVCPMessage>> sent = Ask(session, handler, 31, fill);
      return sent.empty() ? std::make_shared<OVCPMessage>() : sent.back();
   }
   static uint32_t Rcc(const std::shared_ptr<OVCPMessage> &reply) { return reply->getFieldAsUInt32(VID_RCC); }

   // Builds the request that opens an upload. The rule count is a promise: that many records have
   // to follow under the same request id before the policy is stored, and with 0 the save is
   // complete by itself.
   static void FillSave(OVCPMessage &m, uint32_t chainId, uint32_t baseVersion, uint32_t ruleCount,
                        const std::vector<DeletedRuleInfo> &deleted)
   {
      m.setField(VID_EPP_CHAIN_ID, chainId);
      m.setField(VID_EPP_BASE_VERSION, baseVersion);
      m.setField(VID_NUM_RULES, ruleCount);
      m.setField(VID_NUM_DELETED_RULES, static_cast<uint32_t>(deleted.size()));
      for (size_t k = 0; k < deleted.size(); k++)
      {
         // Each deleted rule takes two fields in a row, its GUID and then the version the client
         // knew. Two deletions thus fill base + 0 to base + 3, with the second GUID at base + 2.
         m.setField(VID_EPP_DELETED_RULES_BASE + 2 * static_cast<uint32_t>(k), deleted[k].ruleGuid);
         m.setField(VID_EPP_DELETED_RULES_BASE + 2 * static_cast<uint32_t>(k) + 1, deleted[k].version);
      }
   }
   static std::vector<std::shared_ptr<OVCPMessage>> Save(RecordingClientSession &session, uint32_t requestId, uint32_t chainId,
                                                         uint32_t baseVersion, uint32_t ruleCount,
                                                         const std::vector<DeletedRuleInfo> &deleted = {})
   {
      // Capturing by reference is enough, since Ask runs the filler before it returns and does not
      // keep it.
      return Ask(session, &ClientSession::saveEventProcessingPolicy, requestId,
                 [&](OVCPMessage &m) { FillSave(m, chainId, baseVersion, ruleCount, deleted); });
   }
   // Sends one rule of an upload. The request id has to be that of the save, because it is what
   // ties the record to the pending upload; any other id is answered as out of state.
   static std::vector<std::shared_ptr<OVCPMessage>> Record(RecordingClientSession &session, uint32_t requestId, const UploadedRule &rule)
   {
      return Ask(session, &ClientSession::processEventProcessingPolicyRecord, requestId,
                 [&](OVCPMessage &m)
                 {
                    m.setField(VID_GUID, RuleGuid(rule.number));
                    m.setField(VID_RULE_VERSION, rule.version);
                    m.setField(VID_RULE_MODIFIED, static_cast<uint16_t>(rule.modified ? 1 : 0));
                    m.setField(VID_COMMENTS, rule.comments.c_str());
                    m.setField(VID_EPP_CHAIN_ID, rule.chainId);
                    m.setField(VID_NUM_CHAIN_CALLS, static_cast<uint32_t>(rule.calls.size()));
                    for (size_t i = 0; i < rule.calls.size(); i++)
                       m.setField(VID_CHAIN_CALL_LIST_BASE + static_cast<uint32_t>(i), rule.calls[i]);
                    if (!rule.events.empty())
                       m.setFieldFromInt32Array(VID_RULE_EVENTS, rule.events.size(), rule.events.data());
                 });
   }
   // The whole upload; the final answer, or an empty message when the
   // upload did not end with exactly one.
   static std::shared_ptr<OVCPMessage> Upload(RecordingClientSession &session, uint32_t chainId, uint32_t baseVersion,
                                              const std::vector<UploadedRule> &rules, const std::vector<DeletedRuleInfo> &deleted = {})
   {
      // Save and records share request id 40. For two rules the exchange is: the save gets one
      // success, the first record gets nothing, and the second record gets the final answer. The
      // announced count is the size of the list, so the last record is the one that completes it.
      std::vector<std::shared_ptr<OVCPMessage>> sent =
          Save(session, 40, chainId, baseVersion, static_cast<uint32_t>(rules.size()), deleted);
      // Without rules the answer to the save is already the final one. It is left in sent for the
      // checks at the end, and may be a refusal, so success is not demanded here.
      if (!rules.empty())
      {
         EXPECT_EQ(sent.size(), 1u) << "the save is accepted at once";
         EXPECT_TRUE(!sent.empty() && (Rcc(sent[0]) == RCC_SUCCESS));
      }
      for (size_t i = 0; i < rules.size(); i++)
      {
         // Overwrites the replies each time round, so after the loop sent holds what the last
         // record caused.
         sent = Record(session, 40, rules[i]);
         if (i + 1 < rules.size())
         {
            EXPECT_TRUE(sent.empty()) << "no record before the last is answered";
         }
      }
      EXPECT_EQ(sent.size(), 1u);
      if (sent.size() != 1)
         return std::make_shared<OVCPMessage>();
      EXPECT_EQ(sent[0]->getId(), 40u);
      return sent[0];
   }
};
} // namespace

TEST_F(EventPolicyRequestTest, AnUploadIsAcceptedThenStoredAndAnsweredUnderTheSaveRequest)
{
   auto editor = SessionOf(s_editor);
   uint32_t base = chainVersion(0);
   // Both rules are new, hence version 0 and the modified mark.
   std::shared_ptr<OVCPMessage> done = Upload(*editor, 0, base, {{1, 0, true, L"first"}, {2, 0, true, L"second"}});
   ASSERT_EQ(Rcc(done), static_cast<uint32_t>(RCC_SUCCESS));
   // The reply carries the chain's version after the save, which the client needs as the base of
   // its next upload.
   EXPECT_EQ(done->getFieldAsUInt32(VID_CHAIN_COUNT), chainVersion(0));
   EXPECT_GT(chainVersion(0), base);
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"first", L"second"}));
   // The new rule versions come as pairs from the base on, GUID first and then version, so the
   // client can send the right version with its next edit. Rule 1 went in with 0 and comes back as
   // 1.
   ASSERT_EQ(done->getFieldAsUInt32(VID_NUM_RULE_VERSIONS), 2u);
   EXPECT_EQ(done->getFieldAsGUID(VID_EPP_RULE_VERSIONS_BASE), RuleGuid(1));
   EXPECT_EQ(done->getFieldAsUInt32(VID_EPP_RULE_VERSIONS_BASE + 1), 1u);

   std::vector<RecordedAuditRecord> audit = editor->audit();
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_EQ(audit[0].text, L"Event processing policy updated");
   EXPECT_TRUE(audit[0].success);
   // The audit record holds the chain before and after the change: the text of the new rule must
   // be missing from the old value and present in the new one.
   EXPECT_EQ(audit[0].oldValue.find("second"), std::string::npos);
   EXPECT_NE(audit[0].newValue.find("second"), std::string::npos);

   // The save announced two rules and both have arrived, so the upload is over. A third record
   // under the same id finds nothing pending and must not add a rule.
   std::vector<std::shared_ptr<OVCPMessage>> late = Record(*editor, 40, {3, 0, true, L"third"});
   ASSERT_EQ(late.size(), 1u);
   EXPECT_EQ(Rcc(late[0]), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "a record after the last one";
   EXPECT_EQ(chainRules(0).size(), 2u);
}

// Two clients loaded the chain at the same version; the second saves after
// the first.
TEST_F(EventPolicyRequestTest, AnUploadOnAChangedBaseIsMergedOrRefusedWithItsConflicts)
{
   auto first = SessionOf(s_editor);
   auto second = SessionOf(s_editor);
   ASSERT_EQ(Rcc(Upload(*first, 0, chainVersion(0), {{1, 0, true, L"one"}, {2, 0, true, L"two"}})), static_cast<uint32_t>(RCC_SUCCESS));
   // Both clients work from this version. It is kept in a variable because chainVersion(0) moves
   // on with the next save, while the second client goes on sending the old base.
   uint32_t loaded = chainVersion(0);

   ASSERT_EQ(Rcc(Upload(*first, 0, loaded, {{1, 1, true, L"one by first"}, {2, 1, false, L"two"}})), static_cast<uint32_t>(RCC_SUCCESS));
   // The base is outdated, but the edits do not touch the same rule: the first client changed rule
   // 1, this one changes rule 2. Rule 1 comes along unmodified with its old text "one", which must
   // not overwrite "one by first".
   std::shared_ptr<OVCPMessage> merged = Upload(*second, 0, loaded, {{1, 1, false, L"one"}, {2, 1, true, L"two by second"}});
   ASSERT_EQ(Rcc(merged), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"one by first", L"two by second"}));
   EXPECT_EQ(merged->getFieldAsUInt32(VID_CHAIN_COUNT), chainVersion(0));

   uint32_t current = chainVersion(0);
   // Now the edits collide: rule 1 is marked modified from version 1, though the first client has
   // changed it since. Rule 2 is sent unmodified with version 2, which the merge gave it, and so
   // adds no second conflict.
   std::shared_ptr<OVCPMessage> refused = Upload(*second, 0, loaded, {{1, 1, true, L"one by second"}, {2, 2, false, L"two by second"}});
   ASSERT_EQ(Rcc(refused), static_cast<uint32_t>(RCC_EPP_SAVE_CONFLICT));
   EXPECT_EQ(refused->getFieldAsUInt32(VID_CHAIN_COUNT), current);
   ASSERT_EQ(refused->getFieldAsUInt32(VID_NUM_CONFLICTS), 1u);
   // A conflict entry starts with its kind, followed by the GUID of the rule concerned.
   EXPECT_EQ(refused->getFieldAsInt16(VID_EPP_CONFLICT_LIST_BASE), EPP_CONFLICT_MODIFY);
   EXPECT_EQ(refused->getFieldAsGUID(VID_EPP_CONFLICT_LIST_BASE + 1), RuleGuid(1));
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"one by first", L"two by second"})) << "a conflict changes nothing";
   EXPECT_EQ(chainVersion(0), current);
   std::vector<RecordedAuditRecord> audit = second->audit();
   ASSERT_FALSE(audit.empty());
   EXPECT_EQ(audit.back().text, L"Event processing policy save conflict");
   EXPECT_FALSE(audit.back().success);

   // A refusal ends the upload as a success does. The client has to start again with a new save; a
   // further record alone cannot revive it.
   std::vector<std::shared_ptr<OVCPMessage>> again = Record(*second, 40, {1, 1, true, L"one by second"});
   EXPECT_EQ(Rcc(again.at(0)), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST)) << "the refused upload's rules are gone";
}

TEST_F(EventPolicyRequestTest, ASaveWithoutRulesCompletesAtOnceWithItsDeletions)
{
   auto editor = SessionOf(s_editor);
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"one"}, {2, 0, true, L"two"}})), static_cast<uint32_t>(RCC_SUCCESS));
   // Each deletion names version 1, the one the rules got when first stored just above. With a
   // rule count of 0 no record will follow, so the handler has to finish within the save.
   std::vector<std::shared_ptr<OVCPMessage>> sent = Save(*editor, 41, 0, chainVersion(0), 0, {{RuleGuid(1), 1}, {RuleGuid(2), 1}});
   ASSERT_EQ(sent.size(), 1u) << "only the final answer";
   EXPECT_EQ(Rcc(sent[0]), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_NUM_RULE_VERSIONS), 0u);
   EXPECT_TRUE(chainRules(0).empty());
}

TEST_F(EventPolicyRequestTest, SaveRequestsOutsideTheLimitsOrRightsAreRefused)
{
   auto editor = SessionOf(s_editor);
   auto plain = SessionOf(s_plain);
   // One entry over 65,536. FillSave turns the list into 131,074 fields, two for each entry. The
   // list lives outside the table because its case captures it by reference.
   std::vector<DeletedRuleInfo> tooManyDeleted(65537, DeletedRuleInfo{RuleGuid(9), 1});
   struct Case
   {
      const char *name;
      RecordingClientSession *session;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      // The audit text the refusal must leave, or null when the request must add no audit record.
      const wchar_t *audit;
   };
   // The first two cases sit on either side of the rule limit. The accepted one leaves its upload
   // waiting for records, and the later saves on the same session must still get their own
   // verdict. "no chain" leaves the chain field out, which must not be read as 0, since 0 is a
   // real chain.
   Case cases[] = {
       {"65,536 rules", editor.get(), [](OVCPMessage &m) { FillSave(m, 0, 1, 65536, {}); }, RCC_SUCCESS, nullptr},
       {"65,537 rules", editor.get(), [](OVCPMessage &m) { FillSave(m, 0, 1, 65537, {}); }, RCC_INVALID_ARGUMENT, nullptr},
       {"65,537 deleted", editor.get(), [&](OVCPMessage &m) { FillSave(m, 0, 1, 1, tooManyDeleted); }, RCC_INVALID_ARGUMENT, nullptr},
       {"no chain", editor.get(), [](OVCPMessage &m) { m.setField(VID_NUM_RULES, 1u); }, RCC_INVALID_ARGUMENT, nullptr},
       {"unknown chain", editor.get(), [](OVCPMessage &m) { FillSave(m, 77, 1, 1, {}); }, RCC_INVALID_ARGUMENT, nullptr},
       {"no right", plain.get(), [](OVCPMessage &m) { FillSave(m, 0, 1, 1, {}); }, RCC_ACCESS_DENIED,
        L"Access denied on event processing policy change"},
   };
   for (const Case &c : cases)
   {
      // The editor's session serves several cases, so each one compares against the count from
      // before its own request.
      size_t audited = c.session->audit().size();
      std::vector<std::shared_ptr<OVCPMessage>> sent = Ask(*c.session, &ClientSession::saveEventProcessingPolicy, 42, c.fill);
      ASSERT_EQ(sent.size(), 1u) << c.name;
      EXPECT_EQ(Rcc(sent[0]), c.rcc) << c.name;
      std::vector<RecordedAuditRecord> audit = c.session->audit();
      ASSERT_EQ(audit.size(), audited + ((c.audit != nullptr) ? 1 : 0)) << c.name;
      if (c.audit != nullptr)
      {
         EXPECT_EQ(audit.back().text, c.audit) << c.name;
      }
   }
}

TEST_F(EventPolicyRequestTest, ARecordOfAnotherRequestIsRefusedAndTheUploadGoesOn)
{
   auto editor = SessionOf(s_editor);
   // Announces two rules. The stray record sent between them must neither count as the second nor
   // end the upload.
   ASSERT_EQ(Save(*editor, 40, 0, chainVersion(0), 2).size(), 1u);
   ASSERT_TRUE(Record(*editor, 40, {1, 0, true, L"one"}).empty());
   std::vector<std::shared_ptr<OVCPMessage>> stray = Record(*editor, 99, {5, 0, true, L"stray"});
   ASSERT_EQ(stray.size(), 1u);
   // The refusal goes out under the stray record's own id, so the client does not take it for the
   // end of request 40.
   EXPECT_EQ(stray[0]->getId(), 99u);
   EXPECT_EQ(Rcc(stray[0]), static_cast<uint32_t>(RCC_OUT_OF_STATE_REQUEST));
   std::vector<std::shared_ptr<OVCPMessage>> done = Record(*editor, 40, {2, 0, true, L"two"});
   ASSERT_EQ(done.size(), 1u);
   EXPECT_EQ(Rcc(done[0]), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(chainRules(0), (std::vector<std::wstring>{L"one", L"two"}));
}

// The plain user may edit its own chain through the chain's access list,
// but not read the chain its rule calls.
TEST_F(EventPolicyRequestTest, UploadedRulesMustBelongToTheChainAndCallOnlyReadableChains)
{
   // The access list gives the plain user full access to this chain only. The other chain is made
   // without a list, so the user has no way to read it.
   uint32_t own = create(L"own", {{s_plain, EPP_CHAIN_FULL_ACCESS}});
   uint32_t hidden = create(L"hidden");
   auto plain = SessionOf(s_plain);

   // The upload is for the user's own chain, but the rule says it belongs to chain 0. That is a
   // malformed request and not a denied one, so no audit record is expected.
   EXPECT_EQ(Rcc(Upload(*plain, own, chainVersion(own), {{1, 0, true, L"elsewhere", 0}})), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_TRUE(plain->audit().empty());

   // The rule itself is in the right chain; only its call is not allowed. One such call refuses
   // the whole upload, and the chain stays empty.
   UploadedRule caller{2, 0, true, L"caller", own, {hidden}};
   EXPECT_EQ(Rcc(Upload(*plain, own, chainVersion(own), {caller})), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on adding event processing policy chain call");
   EXPECT_TRUE(chainRules(own).empty());

   // The same session again, after two refused uploads: neither may leave anything behind that
   // blocks or spoils this one.
   EXPECT_EQ(Rcc(Upload(*plain, own, chainVersion(own), {{3, 0, true, L"kept", own}})), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(chainRules(own), (std::vector<std::wstring>{L"kept"}));
}

TEST_F(EventPolicyRequestTest, OpeningAChainSendsItsRulesAfterTheReplyAndARefusalIsAudited)
{
   auto editor = SessionOf(s_editor);
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"one"}, {2, 0, true, L"two"}})), static_cast<uint32_t>(RCC_SUCCESS));
   std::vector<std::shared_ptr<OVCPMessage>> sent =
       Ask(*editor, &ClientSession::getEventProcessingPolicy, 43, [](OVCPMessage &m) { m.setField(VID_EPP_CHAIN_ID, 0u); });
   ASSERT_EQ(sent.size(), 3u);
   EXPECT_EQ(Rcc(sent[0]), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_NUM_RULES), 2u);
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_CHAIN_COUNT), chainVersion(0));
   // Message 0 is the reply with the rule count, so the rules start at 1 and, sent in chain order,
   // message i holds rule i. They carry the id of the request, by which the client matches them to
   // it.
   for (int i = 1; i <= 2; i++)
   {
      EXPECT_EQ(sent[i]->getCode(), CMD_EPP_RECORD);
      EXPECT_EQ(sent[i]->getId(), 43u);
      EXPECT_EQ(sent[i]->getFieldAsGUID(VID_GUID), RuleGuid(i));
   }
   EXPECT_EQ(editor->audit().back().text, L"Open event processing policy");

   create(L"hidden");
   uint32_t hidden = create(L"hidden too");
   auto plain = SessionOf(s_plain);
   sent = Ask(*plain, &ClientSession::getEventProcessingPolicy, 44, [&](OVCPMessage &m) { m.setField(VID_EPP_CHAIN_ID, hidden); });
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(Rcc(sent[0]), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied on opening event processing policy");
   EXPECT_FALSE(plain->audit()[0].success);

   // A request without a chain id does not mean chain 0; it asks for the list of chains. The three
   // are the main chain and the two created above.
   sent = Ask(*editor, &ClientSession::getEventProcessingPolicy, 45, [](OVCPMessage &) {});
   ASSERT_EQ(sent.size(), 1u);
   EXPECT_EQ(Rcc(sent[0]), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(sent[0]->getFieldAsUInt32(VID_EPP_CHAIN_COUNT), 3u) << "the registry lists every chain";
}

TEST_F(EventPolicyRequestTest, ChainsAreCreatedModifiedAndDeletedWithTheirCallers)
{
   auto editor = SessionOf(s_editor);
   std::shared_ptr<OVCPMessage> created = Last(*editor, &HandleCreateEppChain,
                                               [&](OVCPMessage &m)
                                               {
                                                  m.setField(VID_NAME, L"escalation");
                                                  m.setField(VID_DESCRIPTION, L"late alarms");
                                                  // An access list of one entry: the user id goes at
                                                  // the user base and the rights at the other base, at
                                                  // the same offset.
                                                  m.setField(VID_ACL_SIZE, 1u);
                                                  m.setField(VID_ACL_USER_BASE, s_plain);
                                                  m.setField(VID_ACL_BASE, static_cast<uint64_t>(EPP_CHAIN_READ));
                                               });
   ASSERT_EQ(Rcc(created), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t chainId = created->getFieldAsUInt32(VID_EPP_CHAIN_ID);
   EXPECT_EQ(m_policy->findChainIdByGuid(created->getFieldAsGUID(VID_EPP_CHAIN_GUID)), chainId);
   EXPECT_EQ(m_policy->getUserRightsOnChain(chainId, s_plain), static_cast<uint32_t>(EPP_CHAIN_READ));

   // Whether the size field is present decides about the access list: left out, the list stays as
   // it is; present with 0, the list is emptied. A client that only renames a chain must leave it
   // out.
   auto modify = [&](bool withAcl)
   {
      return Rcc(Last(*editor, &HandleModifyEppChain,
                      [&](OVCPMessage &m)
                      {
                         m.setField(VID_EPP_CHAIN_ID, chainId);
                         m.setField(VID_NAME, L"escalation 2");
                         m.setField(VID_DESCRIPTION, L"");
                         if (withAcl)
                            m.setField(VID_ACL_SIZE, 0u);
                      }));
   };
   ASSERT_EQ(modify(false), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_policy->getChainName(chainId), String(L"escalation 2"));
   EXPECT_EQ(m_policy->getUserRightsOnChain(chainId, s_plain), static_cast<uint32_t>(EPP_CHAIN_READ)) << "the access list is kept";
   ASSERT_EQ(modify(true), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(m_policy->getUserRightsOnChain(chainId, s_plain), 0u) << "an empty list replaces it";

   // Gives the chain a caller, so that both the caller query and the reply to the deletion have
   // something to report.
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"calls escalation", 0, {chainId}}})),
             static_cast<uint32_t>(RCC_SUCCESS));
   std::shared_ptr<OVCPMessage> callers =
       Last(*editor, &HandleGetEppChainCallers, [&](OVCPMessage &m) { m.setField(VID_EPP_CHAIN_ID, chainId); });
   ASSERT_EQ(Rcc(callers), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(callers->getFieldAsUInt32(VID_NUM_CHAIN_CALLERS), 1u);
   EXPECT_EQ(callers->getFieldAsGUID(VID_CHAIN_CALLER_LIST_BASE), RuleGuid(1));

   // Read before the deletion, which has to raise the version of each chain that called the
   // deleted one. The reply lists such chains as pairs of id and new version, here 0 and a number
   // above this one, so that clients can refresh their base.
   uint32_t mainVersion = chainVersion(0);
   std::shared_ptr<OVCPMessage> deleted =
       Last(*editor, &HandleDeleteEppChain, [&](OVCPMessage &m) { m.setField(VID_EPP_CHAIN_ID, chainId); });
   ASSERT_EQ(Rcc(deleted), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(deleted->getFieldAsUInt32(VID_EPP_CHAIN_COUNT), 1u) << "the main chain called it";
   EXPECT_EQ(deleted->getFieldAsUInt32(VID_EPP_CHAIN_LIST_BASE), 0u);
   EXPECT_GT(deleted->getFieldAsUInt32(VID_EPP_CHAIN_LIST_BASE + 1), mainVersion);
   EXPECT_EQ(deleted->getFieldAsUInt32(VID_EPP_CHAIN_LIST_BASE + 1), chainVersion(0));
   EXPECT_FALSE(m_policy->chainExists(chainId));
   EXPECT_EQ(Rcc(Last(*editor, &HandleGetEppChainCallers, [&](OVCPMessage &m) { m.setField(VID_EPP_CHAIN_ID, chainId); })),
             static_cast<uint32_t>(RCC_INVALID_ARGUMENT));

   // Collects the whole trail in order. The two caller queries are not in it, neither the answered
   // one nor the one for the deleted chain, and the deletion names the chain by its id and not by
   // its name.
   std::vector<std::wstring> audit;
   for (const RecordedAuditRecord &record : editor->audit())
      audit.push_back(record.text);
   EXPECT_EQ(audit, (std::vector<std::wstring>{
                        L"Event processing policy chain \"escalation\" created", L"Event processing policy chain \"escalation 2\" modified",
                        L"Event processing policy chain \"escalation 2\" modified", L"Event processing policy updated",
                        L"Event processing policy chain [" + std::to_wstring(chainId) + L"] deleted"}));
}

TEST_F(EventPolicyRequestTest, ChainRequestsWithoutThePolicyRightAreRefusedAndAudited)
{
   uint32_t chainId = create(L"kept");
   auto plain = SessionOf(s_plain);
   struct Case
   {
      Handler handler;
      const wchar_t *audit;
   };
   // Free functions and session methods fit in one table because Handler accepts both. Every text
   // differs, so a record left by an earlier case cannot pass for the current one.
   Case cases[] = {
       {&HandleCreateEppChain, L"Access denied on event processing policy chain creation"},
       {&HandleModifyEppChain, L"Access denied on event processing policy chain change"},
       {&HandleDeleteEppChain, L"Access denied on event processing policy chain deletion"},
       {&HandleGetEppChainCallers, L"Access denied on reading event processing policy chain callers"},
       {&ClientSession::explainEventProcessingPolicyRule, L"Access denied on event processing policy change"},
   };
   for (const Case &c : cases)
   {
      // One filler serves all handlers. The explain request gets no rule GUID from it and still
      // has to answer with a denial, which shows that the right is checked before the arguments.
      std::shared_ptr<OVCPMessage> reply = Last(*plain, c.handler,
                                                [&](OVCPMessage &m)
                                                {
                                                   m.setField(VID_EPP_CHAIN_ID, chainId);
                                                   m.setField(VID_NAME, L"taken");
                                                });
      EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << c.audit;
      ASSERT_FALSE(plain->audit().empty());
      EXPECT_EQ(plain->audit().back().text, c.audit);
      EXPECT_FALSE(plain->audit().back().success);
   }
   // The refused change and deletion must have left the chain and its name alone.
   EXPECT_TRUE(m_policy->chainExists(chainId));
   EXPECT_EQ(m_policy->getChainName(chainId), String(L"kept"));
}

TEST_F(EventPolicyRequestTest, TheAssistantExplainsAKnownRule)
{
   auto editor = SessionOf(s_editor);
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"one"}})), static_cast<uint32_t>(RCC_SUCCESS));
   SetTestLLMAnswer("It raises an alarm.");
   std::shared_ptr<OVCPMessage> reply =
       Last(*editor, &ClientSession::explainEventProcessingPolicyRule, [](OVCPMessage &m) { m.setField(VID_RULE_GUID, RuleGuid(1)); });
   ASSERT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   char *answer = reply->getFieldAsUtf8String(VID_MESSAGE);
   EXPECT_STREQ(answer, "It raises an alarm.");
   // getFieldAsUtf8String returns a string allocated for the caller, who has to free it.
   MemFree(answer);

   reply = Last(*editor, &ClientSession::explainEventProcessingPolicyRule, [](OVCPMessage &m) { m.setField(VID_RULE_GUID, RuleGuid(7)); });
   EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
}

// The rights the group had before.
uint64_t SetEveryonesSystemRights(uint64_t rights)
{
   json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(rights));
   json_t *before = nullptr;
   json_t *after = nullptr;
   EXPECT_EQ(ModifyUserDatabaseObjectFromJson(GROUP_EVERYONE, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
   // Has to be read before the release below. If the change failed and before is still null, both
   // calls accept that and the result is 0.
   uint64_t previous = static_cast<uint64_t>(json_integer_value(json_object_get(before, "systemRights")));
   json_decref(change);
   json_decref(before);
   json_decref(after);
   return previous;
}

TEST_F(EventPolicyRequestTest, TheRulesThatUseAnEventCodeAreListedToWhoeverMayViewEvents)
{
   auto editor = SessionOf(s_editor);
   // Only the first rule names the event, so a list with two entries would mean that rules are
   // reported without regard to their events.
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"uses it", 0, {}, {SYS_NODE_DOWN}}, {2, 0, true, L"does not"}})),
             static_cast<uint32_t>(RCC_SUCCESS));
   std::shared_ptr<OVCPMessage> reply =
       Last(*editor, &HandleGetEventRefences, [](OVCPMessage &m) { m.setField(VID_EVENT_CODE, SYS_NODE_DOWN); });
   ASSERT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(reply->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(reply->getFieldAsInt16(VID_LIST_BASE), EVENT_REFERENCE_EPP_RULE);
   EXPECT_EQ(reply->getFieldAsGUID(VID_LIST_BASE + 2), RuleGuid(1));
   wchar_t name[64];
   EXPECT_STREQ(reply->getFieldAsString(VID_LIST_BASE + 3, name, 64), L"uses it");

   // Everyone may view events by default; without that, a plain user may not.
   uint64_t everyonesRights = SetEveryonesSystemRights(0);
   // Created only now, after the group has lost its rights, because a session takes its rights
   // when SessionOf makes it.
   auto plain = SessionOf(s_plain);
   reply = Last(*plain, &HandleGetEventRefences, [](OVCPMessage &m) { m.setField(VID_EVENT_CODE, SYS_NODE_DOWN); });
   // Restored before the checks: a failing ASSERT leaves the test at once, and the users are
   // shared by the whole suite, so later tests would otherwise run without the group's rights.
   SetEveryonesSystemRights(everyonesRights);
   EXPECT_EQ(Rcc(reply), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(plain->audit().size(), 1u);
   EXPECT_EQ(plain->audit()[0].text, L"Access denied getting event references");
}

// A client that stops reading in the middle of a chain's rules.
class StalledReader : public RecordingClientSession
{
 public:
   explicit StalledReader(uint32_t userId) : RecordingClientSession(userId) {}

   // Holds the sending thread inside the first rule record, while the reply before it passes. The
   // wait gives up m_mutex, so the test can see m_stalled and call release. As m_released stays
   // set, the second record goes straight through.
   bool sendMessage(const OVCPMessage &msg) override
   {
      if (msg.getCode() == CMD_EPP_RECORD)
      {
         std::unique_lock<std::mutex> lock(m_mutex);
         m_stalled = true;
         m_changed.notify_all();
         m_changed.wait(lock, [this] { return m_released; });
      }
      return RecordingClientSession::sendMessage(msg);
   }
   // Returns at once if the reader has already stalled, since the flag is tested before waiting.
   // After ten seconds without a record it gives up and returns false.
   bool waitUntilStalled()
   {
      std::unique_lock<std::mutex> lock(m_mutex);
      return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_stalled; });
   }
   void release()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_released = true;
      m_changed.notify_all();
   }

 private:
   // Guards both flags. One condition variable serves both directions, the sender reporting the
   // stall and the test ending it, so each waiter checks its own flag.
   std::mutex m_mutex;
   std::condition_variable m_changed;
   bool m_stalled = false;
   bool m_released = false;
};

TEST_F(EventPolicyRequestTest, AChainsRulesAreSentWithoutThePolicyLockHeld)
{
   auto editor = SessionOf(s_editor);
   ASSERT_EQ(Rcc(Upload(*editor, 0, chainVersion(0), {{1, 0, true, L"one"}, {2, 0, true, L"two"}})), static_cast<uint32_t>(RCC_SUCCESS));
   StalledReader reader(s_editor);
   reader.enterState(true, true);
   ASSERT_TRUE(reader.takeRightsOfItsUser());
   // The request runs on its own thread, because it will not return until the test releases the
   // reader.
   std::thread opening(
       [&]
       {
          OVCPMessage request(CMD_GET_EVENT_PROCESSING_POLICY, 46);
          request.setField(VID_EPP_CHAIN_ID, 0u);
          reader.getEventProcessingPolicy(request);
       });
   ASSERT_TRUE(reader.waitUntilStalled());
   // The launch policy matters: a deferred task would start only when waited for without a limit,
   // and wait_for would report it as deferred and not as ready.
   std::future<void> edit = std::async(std::launch::async,
                                       [this]
                                       {
                                          // The write lock is granted only while nobody else holds
                                          // the lock, so getting it proves that the stalled sender
                                          // does not. Nothing needs to be changed under it.
                                          m_policy->writeLock();
                                          m_policy->unlock();
                                       });
   // Kept for later instead of being checked here, as the reader has to be released and its thread
   // joined first whatever the outcome. That also lets an edit still waiting for the lock finish,
   // which the future's destructor waits for.
   bool editPassed = edit.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
   reader.release();
   opening.join();
   EXPECT_TRUE(editPassed) << "an edit waits for no client's reading";
   // Counts the rule records alone, without the reply before them: both rules must still arrive
   // once the client reads again.
   size_t records = 0;
   for (const std::shared_ptr<OVCPMessage> &msg : reader.sent())
      records += (msg->getCode() == CMD_EPP_RECORD) ? 1 : 0;
   EXPECT_EQ(records, 2u);
}
