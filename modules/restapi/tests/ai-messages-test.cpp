// The AI assistant's messages from web clients: listed with their filters,
// read, approved once with the task the approval starts, rejected, deleted
// by their initiator or a holder of the right to delete any, each decision
// and deletion audited; messages of others and expired ones refused.
#include "ai-api-fixture.h"

#include <ovcore-ai-messages.h>

namespace
{
using AIMessageApiTest = AIApiTest;

// The tail is appended as it stands, so it must bring its own slash: MessagePath(7, "/status")
// gives /v1/ai/messages/7/status, and without a tail the path is that of the message itself.
std::string MessagePath(uint32_t id, const char *tail = "")
{
   return "/v1/ai/messages/" + std::to_string(id) + tail;
}

// Creates the message by a direct call and not through the web API, so each test starts from
// messages that already exist. The body text is the same for all; the tests tell messages apart by
// title and id.
uint32_t NewMessage(AIMessageType type, const wchar_t *title, uint32_t initiator, const wchar_t *spawnTaskData = nullptr,
                    uint32_t relatedObjectId = 0)
{
   uint32_t id = CreateAIMessage(type, title, L"Text", initiator, relatedObjectId, 0, nullptr, spawnTaskData, 60, false);
   // A fatal ASSERT cannot be used in a function that returns a value, so a failed creation is
   // recorded here and the test goes on with id 0.
   EXPECT_NE(id, 0u);
   return id;
}

TEST_F(AIMessageApiTest, AnApprovalRequestIsDecidedOnceAndTheApprovalStartsItsTask)
{
   ApiUser user = NewUser();
   // The only message here with task data and a related object. The object id 77 must come back in
   // the audit record, and the task data is what lets the approval answer with a spawnedTaskId.
   uint32_t restart = NewMessage(AI_MESSAGE_APPROVAL_REQUEST, L"Restart web-1?", user.id, LR"({"userPrompt": "Restart web-1"})", 77);
   uint32_t purge = NewMessage(AI_MESSAGE_APPROVAL_REQUEST, L"Purge logs?", user.id);
   uint32_t note = NewMessage(AI_MESSAGE_INFORMATIONAL, L"Disk at 80%", user.id);

   // The mark is taken after the messages are created and just before the request, so the single
   // row read after it can only be the decision's.
   int32_t mark = AuditMark();
   ApiReply approved = Request(user, "PUT", MessagePath(restart, "/status"), R"({"status": "approved"})");
   ASSERT_EQ(approved.status, 200) << approved.body;
   EXPECT_EQ(Text(approved.json.get(), "status"), "approved");
   EXPECT_NE(Integer(approved.json.get(), "spawnedTaskId"), 0) << approved.body;
   AuditRow row = OnlyAuditRowAfter(mark);
   EXPECT_EQ(row.subsystem, L"AI");
   EXPECT_EQ(row.objectId, 77u);
   EXPECT_EQ(row.message, L"AI approval request [" + std::to_wstring(restart) + L"] \"Restart web-1?\" approved");

   mark = AuditMark();
   ApiReply rejected = Request(user, "PUT", MessagePath(purge, "/status"), R"({"status": "rejected"})");
   ASSERT_EQ(rejected.status, 200) << rejected.body;
   EXPECT_EQ(Text(rejected.json.get(), "status"), "rejected");
   // json_object_get gives a null pointer only when the member is absent; a JSON null or a 0 would
   // come back as a value and fail here. A rejection must leave the member out altogether.
   EXPECT_EQ(json_object_get(rejected.json.get(), "spawnedTaskId"), nullptr);
   EXPECT_EQ(OnlyAuditRowAfter(mark).message, L"AI approval request [" + std::to_wstring(purge) + L"] \"Purge logs?\" rejected");

   // One mark covers the three refusals and the read request below, so the last check of the test
   // speaks for all four requests.
   mark = AuditMark();
   ExpectAnswers({
       {"approved twice", &user, "PUT", MessagePath(restart, "/status"), R"({"status": "approved"})", 409,
        "Operation is not applicable to this message"},
       {"rejected after approval", &user, "PUT", MessagePath(restart, "/status"), R"({"status": "rejected"})", 409,
        "Operation is not applicable to this message"},
       {"approving a note", &user, "PUT", MessagePath(note, "/status"), R"({"status": "approved"})", 409,
        "Operation is not applicable to this message"},
   });
   // The note that could not be approved still accepts "read", so the 409 above depends on the
   // requested status and not on the message being closed to changes.
   ApiReply read = Request(user, "PUT", MessagePath(note, "/status"), R"({"status": "read"})");
   ASSERT_EQ(read.status, 200);
   EXPECT_EQ(Text(read.json.get(), "status"), "read");
   EXPECT_TRUE(ReadAuditRowsAfter(mark).empty()) << "refusals and read marks write no record";
}

TEST_F(AIMessageApiTest, TheListKeepsToTheUserAndItsFilters)
{
   ApiUser user = NewUser();
   ApiUser other = NewUser();
   uint32_t note = NewMessage(AI_MESSAGE_INFORMATIONAL, L"Backup done", user.id);
   NewMessage(AI_MESSAGE_ALERT, L"Fan failed", user.id);
   NewMessage(AI_MESSAGE_ALERT, L"Not yours", other.id);
   // Only the note is marked read, which leaves a read note and an unread alert. Each filter then
   // picks a different title, and type=alert with status=read matches neither, showing that both
   // conditions must hold.
   ASSERT_EQ(MarkAIMessageAsRead(note, user.id), static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_EQ(ListedTexts(Get(user, "/v1/ai/messages"), "title"), (std::vector<std::string>{"Backup done", "Fan failed"}));
   EXPECT_EQ(ListedTexts(Get(user, "/v1/ai/messages?type=alert"), "title"), std::vector<std::string>{"Fan failed"});
   EXPECT_EQ(ListedTexts(Get(user, "/v1/ai/messages?status=read"), "title"), std::vector<std::string>{"Backup done"});
   EXPECT_TRUE(ListedTexts(Get(user, "/v1/ai/messages?type=alert&status=read"), "title").empty());
   // Shared by two cases. The second sends a bad status along with the bad type and still gets
   // this reason, which fixes the order in which the parameters are checked.
   const std::string typeReason = R"(Invalid "type" parameter (must be "informational", "alert", or "approvalRequest"))";
   ExpectAnswers({
       {"type in capitals", &user, "GET", "/v1/ai/messages?type=Alert", "", 400, typeReason},
       {"type checked first", &user, "GET", "/v1/ai/messages?status=gone&type=x", "", 400, typeReason},
       {"unknown status", &user, "GET", "/v1/ai/messages?status=expired", "", 400,
        R"(Invalid "status" parameter (must be "pending", "read", "approved", or "rejected"))"},
   });
}

TEST_F(AIMessageApiTest, AMessageIsDeletedByItsInitiatorOrAHolderOfTheRightOnly)
{
   ApiUser user = NewUser();
   ApiUser other = NewUser();
   ApiUser cleaner = NewUser(SYSTEM_ACCESS_MANAGE_AI_TASKS);
   // Only the first message has a related object. The 12 must appear in the record of the refused
   // deletion and in that of the successful one.
   uint32_t first = NewMessage(AI_MESSAGE_ALERT, L"Link down", user.id, nullptr, 12);
   uint32_t second = NewMessage(AI_MESSAGE_ALERT, L"Link flaps", user.id);
   EXPECT_EQ(Text(Get(user, MessagePath(first)).json.get(), "title"), "Link down");

   int32_t mark = AuditMark();
   ExpectAnswers({
       {"details of another's", &other, "GET", MessagePath(first), "", 403, ""},
       {"read another's", &other, "PUT", MessagePath(first, "/status"), R"({"status": "read"})", 403, ""},
       {"delete another's", &other, "DELETE", MessagePath(first), "", 403, ""},
   });
   // Three requests were refused since the mark, yet one row is expected: a refused deletion is
   // audited, while refused reading and marking as read are not.
   AuditRow refused = OnlyAuditRowAfter(mark);
   EXPECT_FALSE(refused.success);
   EXPECT_EQ(refused.objectId, 12u);
   EXPECT_EQ(refused.message, L"Access denied on deleting AI message [" + std::to_wstring(first) + L"]");

   mark = AuditMark();
   EXPECT_EQ(Request(user, "DELETE", MessagePath(first)).status, 204);
   EXPECT_EQ(Request(cleaner, "DELETE", MessagePath(second)).status, 204) << "the right to delete any message";
   std::vector<AuditRow> deleted = ReadAuditRowsAfter(mark);
   // The rows are indexed below, so a wrong count must stop the test. They are expected in the
   // order of the requests: the initiator's deletion first, then the cleaner's.
   ASSERT_EQ(deleted.size(), 2u);
   EXPECT_TRUE(deleted[0].success);
   EXPECT_EQ(deleted[0].objectId, 12u);
   EXPECT_EQ(deleted[0].message, L"AI message [" + std::to_wstring(first) + L"] \"Link down\" deleted");
   EXPECT_EQ(deleted[1].userId, cleaner.id);
   // The deletion is checked twice, by the direct lookup and through the web API.
   EXPECT_EQ(GetAIMessage(first), nullptr);
   EXPECT_EQ(Get(user, MessagePath(first)).status, 404);
}

TEST_F(AIMessageApiTest, AnExpiredMessageIsGoneEvenBeforeTheCleanup)
{
   ApiUser user = NewUser();
   uint32_t old = NewMessage(AI_MESSAGE_APPROVAL_REQUEST, L"Too late", user.id);
   // The time is changed directly in the table, so the manager has to be initialised after it for
   // the messages it holds to show the new value. Swapping the two steps would leave the old
   // expiration in use.
   ExecuteSQL((L"UPDATE ai_messages SET expiration_time=1 WHERE id=" + std::to_wstring(old)).c_str());
   InitAIMessageManager();
   // Proves that the 404 answers below come from the expiration and not from the message having
   // been dropped already.
   ASSERT_NE(GetAIMessage(old), nullptr) << "still held";
   // The order of checks shows in the answers: id 0 is refused as invalid with 400, while an
   // unknown id gets 404. A missing body or a bad status gets 400 even though this message has
   // expired, so the body is checked before the message is looked up.
   ExpectAnswers({
       {"details", &user, "GET", MessagePath(old), "", 404, "Message not found"},
       {"approval", &user, "PUT", MessagePath(old, "/status"), R"({"status": "approved"})", 404, "Message not found"},
       {"deletion", &user, "DELETE", MessagePath(old), "", 404, "Message not found"},
       {"message 0", &user, "GET", MessagePath(0), "", 400, "Invalid message ID"},
       {"no such message", &user, "DELETE", MessagePath(old + 1000), "", 404, "Message not found"},
       {"no body", &user, "PUT", MessagePath(old, "/status"), "", 400, "Request body is required"},
       {"unknown status", &user, "PUT", MessagePath(old, "/status"), R"({"status": "pending"})", 400,
        R"(Invalid or missing "status" field (must be "read", "approved", or "rejected"))"},
   });
}
} // namespace
