// The incident view tests: lists of active incidents from memory and the rest from the
// database newest first, as the user's access allows, and an incident's full message and JSON.
#include "incident-test-support.h"

#include <ovrcc.h>

#include <algorithm>

namespace
{

class IncidentViewTest : public IncidentTest
{
 protected:
   // READER is granted read access to node A alone, and STRANGER to nothing.
   static constexpr uint32_t READER = 20;
   static constexpr uint32_t STRANGER = 21;

   void SetUp() override
   {
      IncidentTest::SetUp();
      m_nodeA->setUserAccess(READER, ACCESS_READ);
   }

   // The summaries' incident IDs in the order the reply lists them, or the
   // result code when it is not success.
   std::vector<uint32_t> list(uint32_t userId, uint32_t objectId, std::initializer_list<int> states, int maxRecords = 0,
                              int64_t timeFrom = 0, uint32_t *rcc = nullptr)
   {
      // A new session for each call keeps the check for exactly one reply independent of earlier
      // calls.
      AlarmWatchingSession session(userId);
      IntegerArray<int> stateList;
      for (int state : states)
         stateList.add(state);
      // 77 is the request ID, which the reply must repeat. Zero for the object, the times or the
      // record limit sets no bound.
      SendIncidentsToClient(objectId, stateList, timeFrom, 0, maxRecords, 77, userId,
                            [&session](const OVCPMessage &msg) { session.sendMessage(msg); });
      EXPECT_EQ(1u, session.messages.size());
      const OVCPMessage &reply = *session.messages.back();
      EXPECT_EQ(77u, reply.getId());
      if (rcc != nullptr)
         *rcc = reply.getFieldAsUInt32(VID_RCC);
      // Each summary takes ten field IDs with the incident ID first, so the second one is read
      // from 0x6000000A.
      std::vector<uint32_t> ids;
      for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
         ids.push_back(reply.getFieldAsUInt32(0x60000000 + 10 * i));
      return ids;
   }
};

TEST_F(IncidentViewTest, ActiveStatesComeFromMemoryAndEverythingElseFromTheDatabaseNewestFirst)
{
   // Created in this order, so the IDs rise from a to closed and the order of a list tells where
   // it came from.
   uint32_t a = create(NODE_A, L"a"), b = create(NODE_A, L"b"), onOtherNode = create(NODE_B, L"other"), closed = create(NODE_A, L"c");
   ASSERT_EQ(RCC_SUCCESS, CloseIncident(closed, USER));
   ASSERT_EQ(RCC_SUCCESS, ChangeIncidentState(b, INCIDENT_STATE_IN_PROGRESS, USER, nullptr));

   // Only active states and no other bound: answered from memory, oldest first here. A closed
   // state, an empty state list, a record limit or a start time sends the query to the database,
   // and the order turns to newest first.
   EXPECT_EQ((std::vector<uint32_t>{a, b, onOtherNode}), list(0, 0, {0, 1}));
   EXPECT_EQ((std::vector<uint32_t>{closed, b, a}), list(0, NODE_A, {0, 1, 4}));
   EXPECT_EQ((std::vector<uint32_t>{closed, onOtherNode, b, a}), list(0, 0, {}));
   EXPECT_EQ((std::vector<uint32_t>{onOtherNode, b}), list(0, 0, {0, 1}, 2));
   EXPECT_EQ((std::vector<uint32_t>{b}), list(0, NODE_A, {1}, 0, 1));

   // The reader may read only node A: rows of node B neither show nor count.
   EXPECT_EQ((std::vector<uint32_t>{a, b}), list(READER, 0, {0, 1}));
   // The limit counts rows after the access check. The two newest are closed and onOtherNode;
   // limiting first would leave the reader with closed alone, not with closed and b.
   EXPECT_EQ((std::vector<uint32_t>{closed, b}), list(READER, 0, {}, 2));
   uint32_t rcc = 0;
   // Naming an object the user may not read is refused outright, while a list over all objects
   // just leaves out what the user may not see, down to an empty list for STRANGER.
   EXPECT_TRUE(list(READER, NODE_B, {}, 0, 0, &rcc).empty());
   EXPECT_EQ(RCC_ACCESS_DENIED, rcc);
   EXPECT_TRUE(list(STRANGER, 0, {}).empty());

   json_t *summaries = GetIncidentSummariesAsJson(READER, 0, nullptr, 0, 0, 1);
   ASSERT_EQ(1u, json_array_size(summaries));
   json_t *summary = json_array_get(summaries, 0);
   EXPECT_EQ(closed, json_integer_value(json_object_get(summary, "id")));
   EXPECT_STREQ("Closed", json_string_value(json_object_get(summary, "stateName")));
   EXPECT_STREQ("node-a", json_string_value(json_object_get(summary, "sourceObjectName")));
   // Fixes the size of a summary, so a key added to or removed from it has to be changed here too.
   EXPECT_EQ(11u, json_object_size(summary));
   json_decref(summaries);
}

TEST_F(IncidentViewTest, AnIncidentShowsItsAlarmsCommentsAndActivity)
{
   uint32_t alarmId = raise(NODE_A, L"k", 3);
   uint32_t id = create(NODE_A, L"disk", alarmId, L"first look");
   // The last argument marks the comment as AI-generated, which is read back from the message
   // below.
   ASSERT_EQ(RCC_SUCCESS, AddIncidentComment(id, L"second look", USER, nullptr, true));
   ASSERT_EQ(RCC_SUCCESS, AssignIncident(id, 7, USER));

   OVCPMessage msg(CMD_INCIDENT_UPDATE, 0);
   FindIncidentById(id)->fillMessage(&msg);
   EXPECT_EQ(id, msg.getFieldAsUInt32(VID_INCIDENT_ID));
   EXPECT_EQ(7u, msg.getFieldAsUInt32(VID_ASSIGNED_USER_ID));
   EXPECT_EQ(1u, msg.getFieldAsUInt32(VID_NUM_ALARMS));
   uint32_t linked = 0;
   // The array has room for one alarm ID, which matches the single alarm linked.
   EXPECT_EQ(1u, msg.getFieldAsInt32Array(VID_ALARM_ID_LIST, 1, &linked));
   EXPECT_EQ(alarmId, linked);
   EXPECT_EQ(2u, msg.getFieldAsUInt32(VID_NUM_COMMENTS));
   wchar_t text[64];
   // Comments are ten field IDs apart, so + 10 selects the second one; its text is at 4 and its AI
   // mark at 5.
   EXPECT_STREQ(L"second look", msg.getFieldAsString(0x62000000 + 10 + 4, text, 64));
   EXPECT_EQ(1, msg.getFieldAsInt16(0x62000000 + 10 + 5));

   json_t *json = FindIncidentById(id)->toJson(true);
   // The keys are joined in the order the object gives them, so this fixes both their names and
   // their order. Comments are in the list because toJson was called with true.
   EXPECT_EQ(
       std::string("\"id\",\"creationTime\",\"lastChangeTime\",\"state\",\"stateName\",\"assignedUserId\",\"assignedUserName\",\"title\","
                   "\"sourceAlarmId\",\"sourceObjectId\",\"sourceObjectName\",\"createdByUser\",\"createdByUserName\",\"resolvedByUser\","
                   "\"resolvedByUserName\",\"closedByUser\",\"closedByUserName\",\"resolveTime\",\"closeTime\",\"linkedAlarms\","
                   "\"alarmCount\",\"comments\""),
       [&]
       {
          std::string keys;
          const char *key;
          json_t *value;
          json_object_foreach(json, key, value) keys += (keys.empty() ? "\"" : ",\"") + std::string(key) + "\"";
          return keys;
       }());
   // A time that has not come yet is null in the JSON and not 0, so a reader cannot mistake it for
   // a date.
   EXPECT_TRUE(json_is_null(json_object_get(json, "resolveTime")));
   EXPECT_STREQ("{7}", json_string_value(json_object_get(json, "assignedUserName")));
   EXPECT_STREQ("node-a", json_string_value(json_object_get(json, "sourceObjectName")));
   EXPECT_EQ(2u, json_array_size(json_object_get(json, "comments")));
   json_decref(json);

   OVCPMessage activity(CMD_REQUEST_COMPLETED, 1);
   ASSERT_EQ(RCC_SUCCESS, GetIncidentActivity(id, &activity));
   std::vector<int> types;
   // Activity entries are eleven field IDs apart, not ten, with the type at 4 and the new value at
   // 6.
   for (uint32_t i = 0; i < activity.getFieldAsUInt32(VID_NUM_ELEMENTS); i++)
      types.push_back(activity.getFieldAsInt32(0x61000000 + 11 * i + 4));
   // Oldest first: creation, the first comment, the alarm link, the second comment, the
   // assignment. The comment given at creation is logged before the link.
   EXPECT_EQ((std::vector<int>{0, 5, 3, 5, 2}), types);
   EXPECT_STREQ(L"7", activity.getFieldAsString(0x61000000 + 11 * 4 + 6, text, 64));

   // The JSON form runs the other way. Entry 0 is the assignment, from user 0 to 7, and entry 1 is
   // the second comment, which has no old value and therefore gives null.
   json_t *log = GetIncidentActivityAsJson(id);
   ASSERT_EQ(5u, json_array_size(log));
   EXPECT_EQ(2, json_integer_value(json_object_get(json_array_get(log, 0), "activityType"))) << "newest first";
   EXPECT_STREQ("0", json_string_value(json_object_get(json_array_get(log, 0), "oldValue")));
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(log, 1), "oldValue")));
   json_decref(log);
}

} // namespace
