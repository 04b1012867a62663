// Comments on an alarm from web clients: added, changed by another holder
// of the update right, deleted, each audited; refused texts, comments of
// another alarm and users whom the alarm's categories do not admit.
#include "alarm-api-fixture.h"

#include <ovcore-security-system-rights.h>

using AlarmCommentsTest = AlarmApiTest;

TEST_F(AlarmCommentsTest, CommentsAreAddedChangedByAnyUpdaterAndDeleted)
{
   ApiUser author = SiteUser(UPDATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // Has the same rights as the author, so what follows depends on the update right and not on who
   // wrote the comment.
   ApiUser colleague = SiteUser(UPDATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   uint32_t alarmId = Raise(sites().node1->getId());
   uint32_t objectId = sites().node1->getId();

   int32_t mark = AuditMark();
   ApiReply added = Post(author, AlarmPath(alarmId, "/comments"), R"({"text":"checking the disk"})");
   ASSERT_EQ(added.status, 201) << added.body;
   // The identifier is assigned by the server, so the later path and the expected audit messages
   // are built from the reply.
   auto commentId = static_cast<uint32_t>(Integer(added.json.get(), "id"));
   EXPECT_NE(commentId, 0u);
   EXPECT_EQ(Integer(added.json.get(), "alarmId"), alarmId);
   EXPECT_EQ(Integer(added.json.get(), "userId"), author.id);
   EXPECT_EQ(Text(added.json.get(), "text"), "checking the disk");
   // The time varies from run to run, so only its type is checked: a string, not a number.
   EXPECT_TRUE(json_is_string(json_object_get(added.json.get(), "lastChangeTime")));
   AuditRow row = OnlyAuditSince(mark);
   EXPECT_EQ(row.subsystem, L"OBJECTS");
   EXPECT_TRUE(row.success);
   // The record is filed under the node that the alarm was raised on; the alarm's own number
   // appears only in the message.
   EXPECT_EQ(row.objectId, objectId);
   EXPECT_EQ(row.message, L"Comment [" + std::to_wstring(commentId) + L"] added to alarm " + std::to_wstring(alarmId) +
                              L" on object alarm-node-1 via REST API");

   std::string commentPath = AlarmPath(alarmId, "/comments/") + std::to_string(commentId);
   mark = AuditMark();
   ApiReply changed = Request(colleague, "PUT", commentPath, R"({"text":"disk replaced"})");
   ASSERT_EQ(changed.status, 200) << changed.body;
   // A change makes the last editor the comment's user; the author's id is no longer shown.
   EXPECT_EQ(Integer(changed.json.get(), "userId"), colleague.id);
   row = OnlyAuditSince(mark);
   EXPECT_EQ(row.userId, colleague.id);
   // The audit record keeps both texts in full, so the overwritten one can still be found there.
   EXPECT_EQ(row.oldValue, L"checking the disk");
   EXPECT_EQ(row.newValue, L"disk replaced");
   EXPECT_EQ(row.message, L"Comment [" + std::to_wstring(commentId) + L"] of alarm " + std::to_wstring(alarmId) +
                              L" on object alarm-node-1 updated via REST API");

   ApiReply list = Get(author, AlarmPath(alarmId, "/comments"));
   ASSERT_EQ(list.status, 200);
   // Still one comment after the change: PUT rewrites it in place and adds no second one.
   ASSERT_EQ(json_array_size(list.json.get()), 1u);
   json_t *stored = json_array_get(list.json.get(), 0);
   EXPECT_EQ(Text(stored, "text"), "disk replaced");
   EXPECT_EQ(Integer(stored, "userId"), colleague.id);
   ApiReply alarms = Get(author, "/v1/alarms");
   // Element 0 is this alarm because no other is active: the fixture's TearDown deletes the alarms
   // after each test.
   EXPECT_EQ(Integer(json_array_get(alarms.json.get(), 0), "commentCount"), 1);

   mark = AuditMark();
   // The comment now carries the colleague's id, so this deletion too is made by someone other
   // than its current user.
   EXPECT_EQ(Request(author, "DELETE", commentPath).status, 204);
   row = OnlyAuditSince(mark);
   EXPECT_EQ(row.message, L"Comment [" + std::to_wstring(commentId) + L"] deleted from alarm " + std::to_wstring(alarmId) +
                              L" on object alarm-node-1 via REST API");
   EXPECT_EQ(json_array_size(Get(author, AlarmPath(alarmId, "/comments")).json.get()), 0u);
   // Repeating the deletion gives 404, not another 204.
   EXPECT_EQ(Request(author, "DELETE", commentPath).status, 404);
}

TEST_F(AlarmCommentsTest, RefusedCommentsChangeNothingAndWriteNoRecord)
{
   ApiUser updater = SiteUser(UPDATE, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   ApiUser viewer = SiteUser(VIEW, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // Has the same object rights as the updater but lacks the system right to view all alarms, so
   // the alarm's categories decide whether this user is admitted.
   ApiUser outsider = SiteUser(UPDATE);
   // The category's access list is empty and so admits nobody; the updater and the viewer get past
   // it by their system right.
   uint32_t alarmId = Raise(sites().node1->getId(), {Category("comments-closed", {})});
   uint32_t otherAlarm = Raise(sites().node2->getId());
   // Added before the list of refusals takes its audit mark, so the record of this comment is not
   // counted against them.
   ApiReply added = Post(updater, AlarmPath(otherAlarm, "/comments"), R"({"text":"elsewhere"})");
   ASSERT_EQ(added.status, 201);
   // Joins the first alarm's path with the id of a comment on the second. The comment exists, so
   // the 404 expected below requires a check that it belongs to the alarm in the path.
   std::string foreignComment = AlarmPath(alarmId, "/comments/") + std::to_string(Integer(added.json.get(), "id"));

   // The viewer gets past the category, which leaves the missing update right as the reason for
   // that 403. Comment identifier 0 is invalid and gives 400, not 404.
   ExpectRefusedWithoutRecord(
       {{"empty text", updater, "POST", AlarmPath(alarmId, "/comments"), R"({"text":""})", 400, "Comment text cannot be empty"},
        {"text not a string", updater, "POST", AlarmPath(alarmId, "/comments"), R"({"text":5})", 400, "Comment text cannot be empty"},
        {"no document", updater, "POST", AlarmPath(alarmId, "/comments"), "", 400, ""},
        {"view right only", viewer, "POST", AlarmPath(alarmId, "/comments"), R"({"text":"x"})", 403, ""},
        {"no category admits", outsider, "GET", AlarmPath(alarmId, "/comments"), "", 403, ""},
        {"comment of another alarm", updater, "PUT", foreignComment, R"({"text":"x"})", 404, ""},
        {"comment identifier 0", updater, "DELETE", AlarmPath(alarmId, "/comments/0"), "", 400, ""}});
   // Read under its own alarm, the comment must still hold its first text and not the "x" sent
   // through the wrong path.
   ApiReply kept = Get(updater, AlarmPath(otherAlarm, "/comments"));
   EXPECT_EQ(Text(json_array_get(kept.json.get(), 0), "text"), "elsewhere");
}
