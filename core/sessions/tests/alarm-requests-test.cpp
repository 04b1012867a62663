// Alarm requests over a real connection: state changes and deletion as a
// table over the source object's rights and the system rights, with the
// refusals audited; sticky and timed acknowledgements; reading terminated
// alarms and the list filtered by category access; comments; bulk
// termination naming the alarms that failed; helpdesk issues opened, read,
// used as the alarm's address and unlinked.
#include "alarm-session-fixture.h"

#include <ovcore-events-alarm-categories.h>
#include <ovcore-events-alarm-comments.h>

namespace
{
// The return value becomes a std::wstring before the local buffer goes out of scope, so callers
// own the text and may keep it after the message is gone.
std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return msg.getFieldAsString(field, text, 1024);
}

// Serves for any list of 32-bit numbers, so the bulk test reads both alarm ids and result codes
// with it. It asks for at most 16 elements, the size of the local array; a test with a longer list
// needs both numbers raised together.
std::vector<uint32_t> IdList(const OVCPMessage &msg, uint32_t field)
{
   uint32_t values[16];
   size_t count = msg.getFieldAsInt32Array(field, 16, values);
   return std::vector<uint32_t>(values, values + count);
}

// The list is captured by value because the returned function runs after this one has returned.
// Its order is kept in the message, which matters to the bulk test, since that compares the
// failures in request order.
std::function<void(OVCPMessage &)> Alarms(std::vector<uint32_t> ids)
{
   return [ids](OVCPMessage &msg) { msg.setFieldFromInt32Array(VID_ALARM_ID_LIST, ids.size(), ids.data()); };
}
} // namespace

using AlarmRequestTest = AlarmSessionTest;

// One client serves the whole table: a row raises its own alarm, gives the client new rights,
// sends the request and then looks at the alarm itself as well as at the result code. A refused
// row must therefore leave its alarm outstanding, not merely answer with an error.
TEST_F(AlarmRequestTest, StateChangesNeedTheirRightsOnTheSourceObject)
{
   // A marker rather than a state code: the loop tests for it first, so it is never compared with
   // getStateCode().
   constexpr int GONE = -1;
   struct Case
   {
      const wchar_t *what;
      uint16_t code;
      uint64_t objectRights;
      uint64_t systemRights;
      uint32_t rcc;
      int state; // afterwards; GONE: not active any more
      // Null means that the row makes no claim about the audit log, as in the last row.
      const wchar_t *audit;
   };
   // The refused rows hold a neighbouring right instead of none, which pins down the right that
   // counts. For example, acknowledging with read and terminate rights is refused, while the
   // update right alone is enough. Deleting needs two rights together, terminate on the object and
   // the system right to delete, so there is one refused row for each of them missing.
   const Case cases[] = {
       {L"acknowledge", CMD_ACKNOWLEDGE_ALARM, OBJECT_ACCESS_UPDATE_ALARMS, 0, RCC_SUCCESS, ALARM_STATE_ACKNOWLEDGED,
        L"Acknowledged alarm"},
       {L"acknowledge without the right", CMD_ACKNOWLEDGE_ALARM, OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_TERM_ALARMS, 0,
        RCC_ACCESS_DENIED, ALARM_STATE_OUTSTANDING, L"Access denied on acknowledged alarm on object node"},
       {L"resolve", CMD_RESOLVE_ALARM, OBJECT_ACCESS_TERM_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS, 0, RCC_SUCCESS, ALARM_STATE_RESOLVED,
        L"Resolved alarm"},
       {L"resolve without the right", CMD_RESOLVE_ALARM, OBJECT_ACCESS_UPDATE_ALARMS, 0, RCC_ACCESS_DENIED, ALARM_STATE_OUTSTANDING,
        L"Access denied on resolve alarm on object node"},
       {L"terminate", CMD_TERMINATE_ALARM, OBJECT_ACCESS_TERM_ALARMS, 0, RCC_SUCCESS, GONE, L"Terminated alarm"},
       {L"terminate without the right", CMD_TERMINATE_ALARM, OBJECT_ACCESS_UPDATE_ALARMS, 0, RCC_ACCESS_DENIED, ALARM_STATE_OUTSTANDING,
        L"Access denied on terminate alarm on object node"},
       {L"delete without the system right", CMD_DELETE_ALARM, OBJECT_ACCESS_TERM_ALARMS, 0, RCC_ACCESS_DENIED, ALARM_STATE_OUTSTANDING,
        L"Access denied on delete alarm on object node"},
       {L"delete without the object right", CMD_DELETE_ALARM, OBJECT_ACCESS_UPDATE_ALARMS, SYSTEM_ACCESS_DELETE_ALARMS, RCC_ACCESS_DENIED,
        ALARM_STATE_OUTSTANDING, L"Access denied on delete alarm on object node"},
       {L"delete", CMD_DELETE_ALARM, OBJECT_ACCESS_TERM_ALARMS, SYSTEM_ACCESS_DELETE_ALARMS, RCC_SUCCESS, GONE, nullptr},
   };
   LoggedInClient &client = user(0);
   for (const Case &c : cases)
   {
      // Raised anew for each row, because a successful row leaves its alarm in another state or
      // removes it.
      uint32_t alarmId = raise(*node);
      grant(client, c.objectRights, c.systemRights);
      // Declared inside the loop, so a row looks for its audit text in its own recorder and not in
      // that of an earlier row.
      AuditRecorder audit;
      EXPECT_EQ(client.rcc(c.code, 0, WithAlarm(alarmId)), c.rcc) << c.what;
      std::unique_ptr<::Alarm> alarm = Active(alarmId);
      // A row that expects a state first checks that the alarm was found. A missing alarm is then
      // reported as a failure of that row, and the remaining rows still run, instead of a null
      // pointer being dereferenced.
      if (c.state == GONE)
         EXPECT_EQ(alarm, nullptr) << c.what;
      else if (alarm != nullptr)
         EXPECT_EQ(alarm->getStateCode(), c.state) << c.what;
      else
         ADD_FAILURE() << c.what << ": the alarm is gone";
      if (c.audit != nullptr)
         EXPECT_TRUE(audit.contains(c.audit)) << c.what << "\n" << audit.dump();
      // An unknown id gets the same answer in the rows without sufficient rights too, so it is
      // told apart from a refusal.
      EXPECT_EQ(client.rcc(c.code, 0, WithAlarm(999999)), RCC_INVALID_ALARM_ID) << c.what;
   }
}

TEST_F(AlarmRequestTest, AcknowledgementsAreStickyOrExpire)
{
   uint32_t sticky = raise(*node);
   uint32_t timed = raise(*node);
   LoggedInClient &client = user(OBJECT_ACCESS_UPDATE_ALARMS);
   // The inner lambda copies the three values, since the parameters are gone by the time the
   // message is filled. The timeout travels in VID_TIMESTAMP as a number of seconds from now, not
   // as a point in time.
   auto acknowledge = [](uint32_t alarmId, uint16_t stickyFlag, uint32_t timeout)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_ALARM_ID, alarmId);
         msg.setField(VID_STICKY_FLAG, stickyFlag);
         msg.setField(VID_TIMESTAMP, timeout);
      };
   };

   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0, acknowledge(sticky, 1, 0)), RCC_SUCCESS);
   // The clock is read on both sides of the request because the expiry is computed somewhere in
   // between. With readings of 1000 and 1001, an expiry of 1600 or 1601 passes; comparing with a
   // single reading would fail whenever the second changed during the request.
   time_t before = GetAlarmClockTime();
   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0, acknowledge(timed, 0, 600)), RCC_SUCCESS);
   time_t after = GetAlarmClockTime();

   std::unique_ptr<::Alarm> stickyAlarm = Active(sticky);
   ASSERT_NE(stickyAlarm, nullptr);
   EXPECT_TRUE(stickyAlarm->isSticky());
   EXPECT_EQ(stickyAlarm->getAckTimeout(), 0);
   EXPECT_EQ(stickyAlarm->getAckByUser(), client.userId);
   std::unique_ptr<::Alarm> timedAlarm = Active(timed);
   ASSERT_NE(timedAlarm, nullptr);
   EXPECT_FALSE(timedAlarm->isSticky());
   EXPECT_GE(timedAlarm->getAckTimeout(), before + 600);
   EXPECT_LE(timedAlarm->getAckTimeout(), after + 600);

   // An acknowledged alarm can't be acknowledged again, not even to take the sticky flag off.
   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0, acknowledge(sticky, 0, 0)), RCC_ALARM_NOT_OUTSTANDING);
}

TEST_F(AlarmRequestTest, ATerminatedAlarmIsStillReadButNoLongerChanged)
{
   uint32_t alarmId = raise(*node);
   LoggedInClient &client = user(OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS | OBJECT_ACCESS_TERM_ALARMS,
                                 SYSTEM_ACCESS_VIEW_ALL_ALARMS | SYSTEM_ACCESS_VIEW_EVENT_LOG);
   ASSERT_EQ(client.rcc(CMD_TERMINATE_ALARM, 0, WithAlarm(alarmId)), RCC_SUCCESS);
   // Termination takes the alarm out of the active ones, so the reads below depend on what has
   // been stored. Without waiting for the writer, they could run before the alarm's row is there.
   FlushAlarmWrites();

   std::unique_ptr<OVCPMessage> reply = client.request(CMD_GET_ALARM, 0, WithAlarm(alarmId));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_ALARM_ID), alarmId);
   EXPECT_EQ(reply->getFieldAsUInt16(VID_STATE), ALARM_STATE_TERMINATED);
   EXPECT_EQ(client.rcc(CMD_GET_ALARM_EVENTS, 0, WithAlarm(alarmId)), RCC_SUCCESS);
   // Sent while the client still holds the update right, so the refusal comes from the alarm's
   // state and not from missing rights. It has to stay above the next grant, which takes that
   // right away.
   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0, WithAlarm(alarmId)), RCC_INVALID_ALARM_ID);

   // Keeps what is needed to read the alarm but drops the event log right, along with update and
   // terminate; the same request for events that succeeded above is now refused.
   grant(client, OBJECT_ACCESS_READ_ALARMS, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   AuditRecorder audit;
   EXPECT_EQ(client.rcc(CMD_GET_ALARM_EVENTS, 0, WithAlarm(alarmId)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on get alarm events for object node")) << audit.dump();
}

TEST_F(AlarmRequestTest, TheListAndSingleReadsFollowCategoryAccess)
{
   // Starts at zero and receives the id of the new category. The loop below sends that id back in
   // VID_CATEGORY_ID to change the access list of the same category.
   uint32_t categoryId = 0;
   {
      OVCPMessage category;
      category.setField(VID_NAME, L"storage");
      ASSERT_EQ(ModifyAlarmCategory(category, &categoryId), RCC_SUCCESS);
   }
   uint32_t categorized = raise(*node, {categoryId});
   uint32_t uncategorized = raise(*node);
   // The client is never given rights on this second node, so this alarm must stay out of the list
   // in every row, even with the system right to view all alarms.
   uint32_t elsewhere = raise(*other);

   struct Case
   {
      const wchar_t *what;
      bool inCategory;
      uint64_t systemRights;
      uint64_t objectRights;
      std::set<uint32_t> listed;
   };
   // Built after the alarms are raised because the expected sets hold their ids. The rows show
   // that category membership opens only that category's alarms, that the system right also opens
   // those without a category, and that neither replaces the read right on the source object.
   const Case cases[] = {
       {L"no category access", false, 0, OBJECT_ACCESS_READ_ALARMS, {}},
       {L"the category's user", true, 0, OBJECT_ACCESS_READ_ALARMS, {categorized}},
       {L"view all alarms", false, SYSTEM_ACCESS_VIEW_ALL_ALARMS, OBJECT_ACCESS_READ_ALARMS, {categorized, uncategorized}},
       {L"view all alarms, no object right", false, SYSTEM_ACCESS_VIEW_ALL_ALARMS, OBJECT_ACCESS_READ, {}},
   };
   LoggedInClient &client = user(0);
   for (const Case &c : cases)
   {
      grant(client, c.objectRights, c.systemRights);
      OVCPMessage category;
      category.setField(VID_CATEGORY_ID, categoryId);
      category.setField(VID_NAME, L"storage");
      // The list is rewritten in each row, with a count of zero where the user is not a member, so
      // membership from the second row doesn't carry over to the third.
      category.setFieldFromInt32Array(VID_ALARM_CATEGORY_ACL, c.inCategory ? 1 : 0, &client.userId);
      ASSERT_EQ(ModifyAlarmCategory(category, &categoryId), RCC_SUCCESS);
      // Sent by hand instead of through the one-reply helper, because the answer is a series of
      // messages under one request id, closed by a message whose alarm id is zero.
      OVCPMessage request(CMD_GET_ALARMS, client.client.newRequestId());
      ASSERT_TRUE(client.client.send(request));
      std::vector<std::unique_ptr<OVCPMessage>> stream =
          StreamUntil(client.client, request.getId(), [](const OVCPMessage &msg) { return msg.getFieldAsUInt32(VID_ALARM_ID) == 0; });
      ASSERT_FALSE(stream.empty()) << c.what << ": the list ends with alarm 0";
      std::set<uint32_t> listed;
      // Stops before the closing message: of three messages, the first two are alarms.
      for (size_t i = 0; i + 1 < stream.size(); i++)
      {
         EXPECT_EQ(stream[i]->getCode(), CMD_ALARM_DATA);
         listed.insert(stream[i]->getFieldAsUInt32(VID_ALARM_ID));
      }
      EXPECT_EQ(listed, c.listed) << c.what;
      EXPECT_EQ(listed.count(elsewhere), 0u) << c.what;

      // A single read must agree with the list. The last row lacks the object right and is
      // refused; the first has it, but the categorized alarm isn't in its list, so it is refused
      // as well; the two middle rows succeed.
      uint32_t expected = (c.objectRights & OBJECT_ACCESS_READ_ALARMS) == 0 ? RCC_ACCESS_DENIED
                          : (c.listed.count(categorized) > 0)               ? RCC_SUCCESS
                                                                            : RCC_ACCESS_DENIED;
      EXPECT_EQ(client.rcc(CMD_GET_ALARM, 0, WithAlarm(categorized)), expected) << c.what;
   }
   DeleteAlarmCategory(categoryId);
}

TEST_F(AlarmRequestTest, CommentsAreAddedChangedAndDeleted)
{
   uint32_t alarmId = raise(*node);
   LoggedInClient &client = user(OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS);
   LoggedInClient &reader = user(OBJECT_ACCESS_READ_ALARMS);
   // A null text leaves the field out of the message altogether, which is different from sending
   // an empty one.
   auto comment = [alarmId](uint32_t commentId, const wchar_t *text)
   {
      return [=](OVCPMessage &msg)
      {
         msg.setField(VID_ALARM_ID, alarmId);
         msg.setField(VID_COMMENT_ID, commentId);
         if (text != nullptr)
            msg.setField(VID_COMMENTS, text);
      };
   };
   // Reads the comments directly, not through a client, so the result doesn't depend on anyone's
   // rights. The returned array is owned and freed here, and a null one counts as no comments.
   auto texts = [alarmId]
   {
      std::vector<std::wstring> result;
      std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
      for (int i = 0; (comments != nullptr) && (i < comments->size()); i++)
         result.push_back(comments->get(i)->getText().cstr());
      return result;
   };

   // Comment id 0 adds a new comment. With no text in the request, the stored text is the literal
   // "(null)", and the comment still counts as one.
   EXPECT_EQ(client.rcc(CMD_UPDATE_ALARM_COMMENT, 0, comment(0, nullptr)), RCC_SUCCESS);
   EXPECT_EQ(texts(), std::vector<std::wstring>({L"(null)"}));
   std::unique_ptr<ObjectArray<AlarmComment>> stored(GetAlarmComments(alarmId));
   ASSERT_TRUE((stored != nullptr) && (stored->size() == 1));
   // The id was assigned when the comment was stored, so it is read back; sending it with a new
   // text replaces the old one and leaves a single comment.
   uint32_t commentId = stored->get(0)->getNoteId();
   EXPECT_EQ(client.rcc(CMD_UPDATE_ALARM_COMMENT, 0, comment(commentId, L"disk replaced")), RCC_SUCCESS);
   EXPECT_EQ(texts(), std::vector<std::wstring>({L"disk replaced"}));
   EXPECT_EQ(reader.rcc(CMD_UPDATE_ALARM_COMMENT, 0, comment(0, L"by a reader")), RCC_ACCESS_DENIED);
   EXPECT_EQ(reader.rcc(CMD_DELETE_ALARM_COMMENT, 0, comment(commentId, nullptr)), RCC_ACCESS_DENIED);
   EXPECT_EQ(reader.rcc(CMD_GET_ALARM_COMMENTS, 0, WithAlarm(alarmId)), RCC_SUCCESS);
   EXPECT_EQ(texts().size(), 1u) << "the refusals changed nothing";

   EXPECT_EQ(client.rcc(CMD_DELETE_ALARM_COMMENT, 0, comment(commentId, nullptr)), RCC_SUCCESS);
   EXPECT_TRUE(texts().empty());
}

TEST_F(AlarmRequestTest, BulkTerminationNamesTheAlarmsThatFailed)
{
   uint32_t mine = raise(*node);
   uint32_t notMine = raise(*other);
   // May terminate on the first node but only read on the second, so one request can hold an
   // unknown alarm, a permitted one and a forbidden one.
   LoggedInClient &client = user(OBJECT_ACCESS_TERM_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS, 0, OBJECT_ACCESS_READ_ALARMS);

   std::unique_ptr<OVCPMessage> reply = client.request(CMD_BULK_TERMINATE_ALARMS, 0, Alarms({999999, mine, notMine}));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The two lists run in parallel: 999999 goes with the invalid id code, and the alarm on the
   // other node with the access code. The alarm that succeeded is in neither, and the overall
   // result is success despite the failures.
   EXPECT_EQ(IdList(*reply, VID_ALARM_ID_LIST), std::vector<uint32_t>({999999, notMine}));
   EXPECT_EQ(IdList(*reply, VID_RCC_LIST), std::vector<uint32_t>({RCC_INVALID_ALARM_ID, RCC_ACCESS_DENIED}));
   EXPECT_EQ(Active(mine), nullptr);
   EXPECT_NE(Active(notMine), nullptr);

   uint32_t second = raise(*node);
   reply = client.request(CMD_BULK_RESOLVE_ALARMS, 0, Alarms({second}));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // With no failures the lists are absent, not empty, so a receiver has to check for the field.
   EXPECT_FALSE(reply->isFieldExist(VID_ALARM_ID_LIST)) << "nothing failed";
   EXPECT_FALSE(reply->isFieldExist(VID_RCC_LIST));
   ASSERT_NE(Active(second), nullptr);
   EXPECT_EQ(Active(second)->getStateCode(), ALARM_STATE_RESOLVED);
}

TEST_F(AlarmRequestTest, AHelpdeskIssueIsOpenedReadUsedAndUnlinked)
{
   uint32_t alarmId = raise(*node);
   uint32_t withoutIssue = raise(*node);
   constexpr uint64_t OPERATOR = OBJECT_ACCESS_READ_ALARMS | OBJECT_ACCESS_UPDATE_ALARMS | OBJECT_ACCESS_CREATE_ISSUE;
   // The second client differs from this one only in lacking the system right to unlink, and the
   // reader lacks both the update and the issue creation rights, so each refusal below can be
   // traced to what is missing.
   LoggedInClient &client = user(OPERATOR, SYSTEM_ACCESS_VIEW_ALL_ALARMS | SYSTEM_ACCESS_UNLINK_ISSUES);
   LoggedInClient &noUnlink = user(OPERATOR, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   LoggedInClient &reader = user(OBJECT_ACCESS_READ_ALARMS, SYSTEM_ACCESS_VIEW_ALL_ALARMS);
   // Captures the pointer, not the text, so the string behind it must outlive the request; the
   // local reference does, as it lives to the end of the test.
   auto byReference = [](const wchar_t *reference) { return [=](OVCPMessage &msg) { msg.setField(VID_HELPDESK_REF, reference); }; };

   AuditRecorder audit;
   EXPECT_EQ(reader.rcc(CMD_OPEN_HELPDESK_ISSUE, 0, WithAlarm(alarmId)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on creating issue from alarm on object node")) << audit.dump();
   std::unique_ptr<OVCPMessage> reply = client.request(CMD_OPEN_HELPDESK_ISSUE, 0, WithAlarm(alarmId));
   ASSERT_NE(reply, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::wstring reference = Text(*reply, VID_HELPDESK_REF);
   EXPECT_EQ(reference, L"STUB-1");
   EXPECT_TRUE(audit.contains(L"Helpdesk issue created successfully from alarm on object node")) << audit.dump();

   reply = reader.request(CMD_GET_HELPDESK_URL, 0, WithAlarm(alarmId));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(Text(*reply, VID_URL), L"https://helpdesk.invalid/issues/STUB-1");
   // An alarm without an issue is a matter of state, not of rights: the same reader was just given
   // the address for the other alarm.
   reply = reader.request(CMD_GET_HELPDESK_URL, 0, WithAlarm(withoutIssue));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_OUT_OF_STATE_REQUEST);
   EXPECT_FALSE(reply->isFieldExist(VID_URL));

   // The reference addresses the alarm, whatever id comes beside it.
   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0,
                        [&](OVCPMessage &msg)
                        {
                           msg.setField(VID_HELPDESK_REF, reference.c_str());
                           msg.setField(VID_ALARM_ID, withoutIssue);
                        }),
             RCC_SUCCESS);
   EXPECT_EQ(Active(alarmId)->getStateCode(), ALARM_STATE_ACKNOWLEDGED);
   EXPECT_EQ(Active(withoutIssue)->getStateCode(), ALARM_STATE_OUTSTANDING);
   // Carries neither an alarm id nor a text, yet adds a comment to the alarm that the reference
   // leads to.
   EXPECT_EQ(client.rcc(CMD_UPDATE_ALARM_COMMENT, 0, byReference(reference.c_str())), RCC_SUCCESS);
   EXPECT_EQ(Active(alarmId)->getCommentCount(), 1);
   EXPECT_EQ(client.rcc(CMD_ACKNOWLEDGE_ALARM, 0, byReference(L"STUB-99")), RCC_INVALID_ALARM_ID);

   // The refusal is tried while the issue is still open, so the state check after it can show that
   // nothing was unlinked.
   EXPECT_EQ(noUnlink.rcc(CMD_UNLINK_HELPDESK_ISSUE, 0, byReference(reference.c_str())), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on unlinking helpdesk issue from alarm on object node")) << audit.dump();
   EXPECT_EQ(Active(alarmId)->getHelpDeskState(), ALARM_HELPDESK_OPEN);
   EXPECT_EQ(client.rcc(CMD_UNLINK_HELPDESK_ISSUE, 0, byReference(reference.c_str())), RCC_SUCCESS);
   EXPECT_EQ(Active(alarmId)->getHelpDeskState(), ALARM_HELPDESK_IGNORED);
   // Once unlinked, the alarm answers like one that never had an issue.
   EXPECT_EQ(client.rcc(CMD_GET_HELPDESK_URL, 0, WithAlarm(alarmId)), RCC_OUT_OF_STATE_REQUEST);
}
