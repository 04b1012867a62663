// Data collection items edited by clients over real connections: the item
// list opened (and followed by a second client), items created, changed
// with new thresholds, deleted, switched on and off, copied and moved,
// changed in bulk, a template's changes held back while its list is open;
// and their values: history read (also through a dashboard), cleared, an
// item polled at once and recalculated.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-template.h>
#include <ovcore-datacoll-history.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-threshold.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-datacoll-template-updates.h>

#include <ovbytestream.h>
#include <ovcp-notify-codes.h>
#include <ovtable.h>

#include <jansson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The rights of a user who may do all the edits here. Tests of refusals give a user fewer: read
// alone doesn't open the item list, and read with the configuration right doesn't delete an item.
constexpr uint32_t EDIT_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG | OBJECT_ACCESS_MODIFY;
// A fixed start in milliseconds for stored values. Tests add multiples of 60000, one minute, and
// can so compare timestamps exactly.
constexpr int64_t BASE_TIME = 1767225600000;

// Reads a text field through a buffer of 1024 characters, so a longer text would not come back
// whole. The returned string is a copy and outlives the buffer.
std::wstring Text(const OVCPMessage &msg, uint32_t field)
{
   wchar_t text[1024];
   return msg.getFieldAsString(field, text, 1024);
}

// Builds the function that fills a create, change or delete request for an item; a dciId of 0 asks
// for a new item. The function keeps the name as a pointer, not as a copy of the text, so the name
// must live until the request is sent, as the literals used here do.
std::function<void(OVCPMessage &)> ItemFields(uint32_t dciId, int type, const wchar_t *name, int newThresholds = 0)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_DCI_ID, dciId);
      msg.setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(type));
      msg.setField(VID_NAME, name);
      msg.setField(VID_DCI_STATUS, static_cast<int16_t>(ITEM_STATUS_ACTIVE));
      msg.setField(VID_NUM_THRESHOLDS, static_cast<uint32_t>(newThresholds));
      // Each threshold has its own block of 20 field ids, and an id of 0 in a block's first field
      // marks the threshold as new. With newThresholds = 2 the zeros go to VID_LIST_BASE_2 and
      // VID_LIST_BASE_2 + 20.
      for (int i = 0; i < newThresholds; i++)
         msg.setField(VID_LIST_BASE_2 + 20 * i, static_cast<uint32_t>(0));
   };
}

// Fills in the count and the array of ids, which must agree. The ids are copied into the returned
// function, so a caller may pass a temporary list such as {a}.
std::function<void(OVCPMessage &)> ItemList(const std::vector<uint32_t> &ids)
{
   return [ids](OVCPMessage &msg)
   {
      msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(ids.size()));
      msg.setFieldFromInt32Array(VID_ITEM_LIST, ids.size(), ids.data());
   };
}

// The first read is made only for the field's length in bytes; four bytes make one value, so 8
// bytes give a vector of 2. The second read then fills the vector. A length of 0 gives an empty
// vector, so callers check the size before they index it.
std::vector<uint32_t> Int32Array(const OVCPMessage &msg, uint32_t field)
{
   size_t bytes = 0;
   msg.getBinaryFieldPtr(field, &bytes);
   std::vector<uint32_t> values(bytes / 4);
   msg.getFieldAsInt32Array(field, values.size(), values.data());
   return values;
}

// The rows of a CMD_DCI_DATA stream of int32 values.
struct HistoryRow
{
   int64_t timestamp;
   int32_t value;
};
struct History
{
   // Starts as NO_REPLY, so that a history that was never answered can't pass for a success or for
   // a refusal by the server.
   uint32_t rcc = OVCPTestClient::NO_REPLY;
   // Kept so that a test can look later for a second reply to the same request.
   uint32_t requestId = 0;
   uint16_t dataType = 0;
   uint16_t flags = 0;
   uint32_t count = 0;
   std::vector<HistoryRow> rows; // when the rows are int32 values
   // The whole payload with its 8-byte header, for tests whose rows are not int32 values and must
   // be picked apart by offset.
   std::vector<uint8_t> stream;
};

// Puts together a number sent with its highest byte first, for up to 8 bytes. The bytes 01 02 give
// 1, then (1 << 8) | 2 = 258. The result is unsigned; callers cast it where a sign matters.
uint64_t ReadBigEndian(const uint8_t *data, int bytes)
{
   uint64_t value = 0;
   for (int i = 0; i < bytes; i++)
      value = (value << 8) | data[i];
   return value;
}

// The history of the object's item; fill adds the query's fields.
History ReadHistory(OVCPTestClient &client, uint32_t objectId, uint32_t dciId, const std::function<void(OVCPMessage &)> &fill = nullptr)
{
   // Two messages make up a good answer: a reply with the result code, then the data under the
   // same id. Each early return leaves the rows empty and rcc telling how far the exchange came.
   History history;
   OVCPMessage request(CMD_GET_COLLECTED_DATA, 0);
   request.setField(VID_OBJECT_ID, objectId);
   request.setField(VID_DCI_ID, dciId);
   // Runs after the object and item are set, so a caller can add a range, a limit or a delegate to
   // the query, or override a field already there.
   if (fill)
      fill(request);
   std::unique_ptr<OVCPMessage> reply = client.request(&request);
   if (reply == nullptr)
      return history;
   history.rcc = reply->getFieldAsUInt32(VID_RCC);
   history.requestId = reply->getId();
   if (history.rcc != RCC_SUCCESS)
      return history;
   // The data message carries the id of the reply, so it is waited for in the same way as the
   // reply was.
   std::unique_ptr<OVCPMessage> data = client.waitForReply(reply->getId());
   if ((data == nullptr) || (data->getCode() != CMD_DCI_DATA))
   {
      // A success code without its data must not look like an empty history, so the result goes
      // back to NO_REPLY.
      history.rcc = OVCPTestClient::NO_REPLY;
      return history;
   }
   const uint8_t *bytes = data->getBinaryData();
   history.stream.assign(bytes, bytes + data->getBinaryDataSize());
   // The header takes 8 bytes: the row count in bytes 0 to 3, the data type in 4 and 5, the flags
   // in 6 and 7. The rows follow at once.
   history.count = static_cast<uint32_t>(ReadBigEndian(bytes, 4));
   history.dataType = static_cast<uint16_t>(ReadBigEndian(bytes + 4, 2));
   history.flags = static_cast<uint16_t>(ReadBigEndian(bytes + 6, 2));
   // A row of int32 values takes 12 bytes, 8 for the time and 4 for the value, so row 0 needs a
   // payload of at least 20 bytes. A stream that ends early gives fewer rows than count and is not
   // read past its end. Other data types leave rows empty.
   for (uint32_t i = 0; (history.dataType == DCI_DATA_TYPE_INT32) && (i < history.count) && (8 + 12 * (i + 1) <= data->getBinaryDataSize());
        i++)
   {
      const uint8_t *row = bytes + 8 + 12 * i;
      history.rows.push_back({static_cast<int64_t>(ReadBigEndian(row, 8)), static_cast<int32_t>(ReadBigEndian(row + 8, 4))});
   }
   return history;
}
// Takes the 8 bytes as an integer in the machine's own order first, then copies its bits into a
// double. The copy through memcpy keeps the bit pattern; a plain conversion would turn the
// integer's value into a double instead.
double DoubleAt(const std::vector<uint8_t> &stream, size_t offset)
{
   uint64_t bits = ReadBigEndian(stream.data() + offset, 8);
   double value;
   memcpy(&value, &bits, sizeof(value));
   return value;
}
} // namespace

// Gives the tests two nodes and an editor with full edit rights on both, as a copy or move touches
// a source and a destination. Tests add items straight to an object, log clients in, send requests
// and then check the reply, the server's objects, the audit records or what other clients were
// told. Ids, stored values and the template queue are shared by all tests, so they are set up or
// emptied around each one.
class DciRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      // Comes before any item is made: addItem takes its ids from this table through
      // CreateUniqueId.
      ASSERT_TRUE(InitIdTable());
      // Stored values are tied to an item by its id alone, so rows left behind would show up in
      // the history of a new item with the same id.
      ClearTables({L"idata"});
      node = Insert(std::make_shared<Node>(L"dc-node", Address(L"10.40.0.1"), 0));
      other = Insert(std::make_shared<Node>(L"dc-other", Address(L"10.40.0.2"), 0));
      editorId = NewUser(L"dc-editor");
      node->setUserAccess(editorId, EDIT_RIGHTS);
      other->setUserAccess(editorId, EDIT_RIGHTS);
   }
   void TearDown() override
   {
      ClearTables({L"idata"});
      // The queue is global and outlives the test. Whoever takes an entry out also deletes it, and
      // a leftover entry would spoil the queue sizes the template test counts.
      while (g_templateUpdateQueue.size() > 0)
         delete g_templateUpdateQueue.get();
      ObjectSessionTest::TearDown();
   }

   // Makes an item on the server's side without a client request. The owner and self must be the
   // same object: one takes the item in, the other is the item's link back to it. The item holds
   // int32 values, which ReadHistory needs to split its rows.
   uint32_t addItem(DataCollectionOwner &owner, const std::shared_ptr<DataCollectionOwner> &self, const wchar_t *name)
   {
      uint32_t id = CreateUniqueId(IDG_ITEM);
      auto item =
          new DCItem(id, name, DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, self);
      EXPECT_TRUE(owner.addDCObject(item, false, false));
      return id;
   }
   uint32_t addItem(const wchar_t *name) { return addItem(*node, node, name); }

   // Writes values straight into the table, past the item itself. Value i lies i minutes after
   // BASE_TIME and is i * 10, with a raw value of i: for a count of 10 the newest is 90 with raw
   // value 9. As the two differ, a reader that took the raw column would be noticed.
   void storeValues(uint32_t dciId, int count)
   {
      for (int i = 0; i < count; i++)
         ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(dciId) + L"," + std::to_wstring(BASE_TIME + i * 60000) +
                     L",'" + std::to_wstring(i * 10) + L"','" + std::to_wstring(i) + L"')")
                        .c_str());
   }

   std::shared_ptr<Node> node;
   std::shared_ptr<Node> other;
   uint32_t editorId = 0;
};

// Opening the list is answered by a result code and, on success, by a stream of the items under
// the same request id. The refusals are tried first, each with one cause only.
TEST_F(DciRequestTest, TheListOpensOnItemOwnersForUsersWhoMayReadTheirConfiguration)
{
   uint32_t first = addItem(L"first");
   uint32_t second = addItem(L"second");
   auto iface = Insert(std::make_shared<Interface>(L"eth0", node->getId(), 0));
   // The editor gets the same rights on the interface as on the node, so the refusal can only be
   // about the kind of object.
   iface->setUserAccess(editorId, EDIT_RIGHTS);
   uint32_t readerId = NewUser(L"dc-reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &editor = connectAs(editorId);
   LoggedInClient &reader = connectAs(readerId);

   AuditRecorder audit;
   EXPECT_EQ(editor.rcc(CMD_OPEN_NODE_DCI_LIST, iface->getId()), RCC_INVALID_OBJECT_ID) << "an interface owns no items";
   EXPECT_EQ(reader.rcc(CMD_OPEN_NODE_DCI_LIST, node->getId()), RCC_ACCESS_DENIED) << "read alone is not enough";
   EXPECT_TRUE(audit.contains(L"Access denied on reading data collection configuration for object dc-node")) << audit.dump();

   std::unique_ptr<OVCPMessage> reply = editor.request(CMD_OPEN_NODE_DCI_LIST, node->getId());
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   auto stream = StreamUntil(editor.client, reply->getId(), [](const OVCPMessage &msg) { return msg.isEndOfSequence(); });
   // Two items and the closing message make three. The items are expected in the order they were
   // added, and the closing message has the same code as theirs, so only its end mark tells it
   // apart.
   ASSERT_EQ(stream.size(), 3u);
   EXPECT_EQ(stream[0]->getFieldAsUInt32(VID_DCI_ID), first);
   EXPECT_EQ(stream[1]->getFieldAsUInt32(VID_DCI_ID), second);
   EXPECT_EQ(stream[2]->getCode(), CMD_NODE_DCI);

   std::unique_ptr<OVCPMessage> single =
       editor.request(CMD_GET_DC_OBJECT, node->getId(), [&](OVCPMessage &m) { m.setField(VID_DCI_ID, second); });
   ASSERT_NE(single, nullptr);
   EXPECT_EQ(single->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(Text(*single, VID_NAME), L"second");
   EXPECT_EQ(editor.rcc(CMD_GET_DC_OBJECT, node->getId(), [](OVCPMessage &m) { m.setField(VID_DCI_ID, 999999u); }), RCC_INVALID_DCI_ID);
   EXPECT_EQ(editor.rcc(CMD_CLOSE_NODE_DCI_LIST, node->getId()), RCC_SUCCESS);
}

// One item goes through its whole life by requests from the editor. The watcher must be told of
// each step without asking, and the reader, who lacks the modify right, must be refused.
TEST_F(DciRequestTest, ItemsAreCreatedChangedAndDeletedWithAuditAndASecondClientFollowsThem)
{
   uint32_t watcherId = NewUser(L"dc-watcher");
   node->setUserAccess(watcherId, EDIT_RIGHTS);
   uint32_t readerId = NewUser(L"dc-item-reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG);
   LoggedInClient &editor = connectAs(editorId);
   LoggedInClient &watcher = connectAs(watcherId);
   LoggedInClient &reader = connectAs(readerId);
   // An open list is what makes the server send the watcher later changes, so it must be open
   // before the first edit. The stream is read to its end; with no items yet it holds just the
   // closing message.
   std::unique_ptr<OVCPMessage> opened = watcher.request(CMD_OPEN_NODE_DCI_LIST, node->getId());
   ASSERT_NE(opened, nullptr);
   ASSERT_EQ(StreamUntil(watcher.client, opened->getId(), [](const OVCPMessage &msg) { return msg.isEndOfSequence(); }).size(), 1u);

   AuditRecorder audit;
   // 3 is used as a kind of item the server doesn't know. Besides the refusal, the node must still
   // be empty.
   EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemFields(0, 3, L"odd")), RCC_INVALID_ARGUMENT);
   auto none = node->getAllDCObjects(0);
   EXPECT_EQ(none->size(), 0) << "an unknown kind makes no item";
   // The caller owns the array that getAllDCObjects returns and has to delete it.
   delete none;

   std::unique_ptr<OVCPMessage> created = editor.request(CMD_MODIFY_NODE_DCI, node->getId(), ItemFields(0, DCO_TYPE_ITEM, L"cpu", 2));
   ASSERT_NE(created, nullptr);
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t dciId = created->getFieldAsUInt32(VID_DCI_ID);
   ASSERT_NE(dciId, 0u);
   std::shared_ptr<DCObject> item = node->getDCObjectById(dciId, 0);
   ASSERT_NE(item, nullptr);
   EXPECT_STREQ(item->getName().cstr(), L"cpu");
   // The client sent two thresholds without ids and learns them from the reply: the positions tell
   // which of the sent thresholds each new id belongs to, here 0 and 1.
   EXPECT_EQ(created->getFieldAsInt32(VID_NEW_THRESHOLD_COUNT), 2);
   EXPECT_EQ(Int32Array(*created, VID_NEW_THRESHOLD_POSITIONS), (std::vector<uint32_t>{0, 1}));
   std::vector<uint32_t> thresholdIds = Int32Array(*created, VID_NEW_THRESHOLD_IDS);
   ASSERT_EQ(thresholdIds.size(), 2u);
   EXPECT_NE(thresholdIds[0], thresholdIds[1]);
   EXPECT_TRUE(audit.contains(L"Data collection configuration item [" + std::to_wstring(dciId) + L"] on object dc-node created"))
       << audit.dump();

   // Waits for a message that answers no request of the watcher; it must name the very item the
   // editor just made.
   std::unique_ptr<OVCPMessage> followed = watcher.client.waitForUnsolicited(CMD_MODIFY_NODE_DCI, 10000);
   ASSERT_NE(followed, nullptr) << "the client with the list open hears of the new item";
   EXPECT_EQ(followed->getFieldAsUInt32(VID_DCI_ID), dciId);

   EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemFields(dciId, DCO_TYPE_TABLE, L"cpu")), RCC_INVALID_DCI_ID)
       << "an item is not changed as a table";
   EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, node->getId(), ItemFields(dciId, DCO_TYPE_ITEM, L"cpu load")), RCC_SUCCESS);
   EXPECT_STREQ(node->getDCObjectById(dciId, 0)->getName().cstr(), L"cpu load");
   EXPECT_TRUE(audit.contains(L"on object dc-node updated")) << audit.dump();
   // Up to three messages are read, since one that still carries the earlier name may come ahead
   // of the renamed item. The loop stops at the first message with the new name.
   bool renamedSeen = false;
   for (int i = 0; (i < 3) && !renamedSeen; i++)
   {
      std::unique_ptr<OVCPMessage> update = watcher.client.waitForUnsolicited(CMD_MODIFY_NODE_DCI, 10000);
      renamedSeen = (update != nullptr) && (Text(*update, VID_NAME) == L"cpu load");
   }
   EXPECT_TRUE(renamedSeen) << "the change reaches the second client";

   // The reader may read the configuration but not modify it. The refused deletion must leave the
   // item in place, as the editor deletes the same item right after.
   EXPECT_EQ(reader.rcc(CMD_DELETE_NODE_DCI, node->getId(), ItemFields(dciId, DCO_TYPE_ITEM, L"")), RCC_ACCESS_DENIED)
       << "deleting needs modify";
   EXPECT_TRUE(audit.contains(L"Access denied on changing data collection configuration for object dc-node")) << audit.dump();
   EXPECT_EQ(editor.rcc(CMD_DELETE_NODE_DCI, node->getId(), ItemFields(dciId, DCO_TYPE_ITEM, L"")), RCC_SUCCESS);
   EXPECT_EQ(node->getDCObjectById(dciId, 0), nullptr);
   EXPECT_TRUE(audit.contains(L"on object dc-node deleted")) << audit.dump();
   std::unique_ptr<OVCPMessage> deletion = watcher.client.waitForUnsolicited(CMD_DELETE_NODE_DCI, 10000);
   ASSERT_NE(deletion, nullptr);
   EXPECT_EQ(deletion->getFieldAsUInt32(VID_DCI_ID), dciId);
}

// A threshold's sample count sizes its item's value cache: one outside 0
// to the limit is refused before a new item is made or an item changes.
TEST_F(DciRequestTest, AThresholdSampleCountOutsideItsRangeIsRefused)
{
   // Starts with the name "kept" and no thresholds. The refused requests carry another name and
   // one threshold, so a change applied even in part would show.
   uint32_t existing = addItem(L"kept");
   LoggedInClient &editor = connectAs(editorId);
   // Starts from an item with one new threshold and fills more fields of its block; the one at
   // offset 5 is the sample count. It is sent as a signed number so that -1 can be tried.
   auto withSampleCount = [](uint32_t dciId, int32_t count)
   {
      return [dciId, count](OVCPMessage &msg)
      {
         ItemFields(dciId, DCO_TYPE_ITEM, L"changed", 1)(msg);
         msg.setField(VID_LIST_BASE_2 + 1, static_cast<uint32_t>(17));
         msg.setField(VID_LIST_BASE_2 + 3, static_cast<uint16_t>(F_AVERAGE));
         msg.setField(VID_LIST_BASE_2 + 5, count);
      };
   };
   // Refusals must come before successes: a success renames the existing item and gives it a
   // threshold, after which the checks for an untouched item would fail. 10000 and 10001 lie on
   // both sides of the upper limit, and 0 is the lowest count accepted.
   const struct
   {
      int32_t count;
      uint32_t rcc;
   } cases[] = {{-1, RCC_INVALID_ARGUMENT}, {2000000, RCC_INVALID_ARGUMENT}, {10001, RCC_INVALID_ARGUMENT},
                {10000, RCC_SUCCESS},        {0, RCC_SUCCESS}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.count);
      // The number of items is taken anew in each round, because each accepted case adds one more
      // item to the node.
      auto before = node->getAllDCObjects(0);
      int itemsBefore = before->size();
      delete before;
      EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, node->getId(), withSampleCount(0, c.count)), c.rcc) << "a new item";
      auto after = node->getAllDCObjects(0);
      EXPECT_EQ(after->size(), itemsBefore + ((c.rcc == RCC_SUCCESS) ? 1 : 0));
      delete after;

      EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, node->getId(), withSampleCount(existing, c.count)), c.rcc) << "an existing item";
      auto item = std::static_pointer_cast<DCItem>(node->getDCObjectById(existing, 0));
      std::vector<uint32_t> counts;
      item->forEachThreshold([&counts](const Threshold &threshold) { counts.push_back(threshold.getSampleCount()); });
      if (c.rcc == RCC_SUCCESS)
      {
         // The thresholds in the request replace those the item had. After the case of 10000 comes
         // the one of 0, and then the list must be just {0}, not {10000, 0}.
         EXPECT_EQ(counts, std::vector<uint32_t>{static_cast<uint32_t>(c.count)});
         continue;
      }
      EXPECT_TRUE(counts.empty()) << "a refused change leaves the item as it was";
      EXPECT_STREQ(item->getName().cstr(), L"kept");
   }
}

// One request can name several items. The reply holds a code for each, in the order asked for, and
// one overall code that sums them up.
TEST_F(DciRequestTest, AStatusChangeAnswersPerItemAndOverall)
{
   uint32_t a = addItem(L"a");
   uint32_t b = addItem(L"b");
   LoggedInClient &editor = connectAs(editorId);
   // A lone item that fails passes its own code on as the overall one. When several are asked for
   // and none succeeds, the overall code is RCC_ACCESS_DENIED whatever the items' own codes are; a
   // mix gives RCC_PARTIAL_SUCCESS. An empty list counts as a success.
   struct Case
   {
      const char *label;
      std::vector<uint32_t> ids;
      uint32_t overall;
      std::vector<uint32_t> perItem;
   } cases[] = {
       {"none", {}, RCC_SUCCESS, {}},
       {"one unknown", {999991}, RCC_INVALID_DCI_ID, {RCC_INVALID_DCI_ID}},
       {"two unknown", {999991, 999992}, RCC_ACCESS_DENIED, {RCC_INVALID_DCI_ID, RCC_INVALID_DCI_ID}},
       {"one known, one unknown", {a, 999991}, RCC_PARTIAL_SUCCESS, {RCC_SUCCESS, RCC_INVALID_DCI_ID}},
       {"both known", {a, b}, RCC_SUCCESS, {RCC_SUCCESS, RCC_SUCCESS}},
   };
   AuditRecorder audit;
   for (const Case &c : cases)
   {
      std::unique_ptr<OVCPMessage> reply = editor.request(CMD_CHANGE_DCI_STATUS, node->getId(),
                                                          [&](OVCPMessage &m)
                                                          {
                                                             ItemList(c.ids)(m);
                                                             m.setField(VID_DCI_STATUS, static_cast<int16_t>(ITEM_STATUS_DISABLED));
                                                          });
      ASSERT_NE(reply, nullptr) << c.label;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.overall) << c.label;
      std::vector<uint32_t> perItem = Int32Array(*reply, VID_ITEM_LIST);
      // The case without items has no first element to compare, so it is checked by its size
      // alone.
      if (!c.perItem.empty())
         EXPECT_EQ(perItem[0], c.perItem[0]) << c.label;
      EXPECT_EQ(perItem.size(), c.perItem.size()) << c.label;
   }
   // Only the last case names b, so its status shows that this case took effect and not an earlier
   // one.
   EXPECT_EQ(node->getDCObjectById(b, 0)->getStatus(), ITEM_STATUS_DISABLED);
   EXPECT_TRUE(
       audit.contains(L"Data collection configuration item [" + std::to_wstring(b) + L"] on object dc-node changed status to  disabled"))
       << audit.dump();
   EXPECT_EQ(editor.rcc(CMD_CHANGE_DCI_STATUS, 999999, ItemList({a})), RCC_INVALID_OBJECT_ID);
}

// A copy is a new item on the destination, found there by name because its id isn't known
// beforehand. A move does the same and also removes the item from the source.
TEST_F(DciRequestTest, CopiesTakeNewIdsWithoutTemplateLinkAndMovesLeaveTheSource)
{
   uint32_t linked = addItem(L"linked");
   // Gives the source a template link with both ids nonzero, so that the zeros expected in the
   // copy show that the link was dropped.
   node->getDCObjectById(linked, 0)->setTemplateId(4242, 77);
   uint32_t moved = addItem(L"moved");
   LoggedInClient &editor = connectAs(editorId);
   AuditRecorder audit;

   // Source and destination travel in fields of their own, so the object id of the request stays
   // 0.
   auto copy = [&](const std::vector<uint32_t> &ids, bool move)
   {
      return editor.rcc(CMD_COPY_DCI, 0,
                        [&](OVCPMessage &m)
                        {
                           m.setField(VID_SOURCE_OBJECT_ID, node->getId());
                           m.setField(VID_TARGET_OBJECT_ID, other->getId());
                           m.setField(VID_MOVE_FLAG, static_cast<uint16_t>(move ? 1 : 0));
                           ItemList(ids)(m);
                        });
   };
   // One bad id doesn't stop the rest: the reply reports errors, yet the linked item must have
   // reached the other node.
   EXPECT_EQ(copy({linked, 999999}, false), RCC_DCI_COPY_ERRORS) << "the unknown id counts as an error, the other is copied";
   std::shared_ptr<DCObject> copied = other->getDCObjectByName(L"linked", 0);
   ASSERT_NE(copied, nullptr);
   EXPECT_NE(copied->getId(), linked);
   EXPECT_EQ(copied->getTemplateId(), 0u);
   EXPECT_EQ(copied->getTemplateItemId(), 0u);
   EXPECT_NE(node->getDCObjectById(linked, 0), nullptr) << "a copy leaves the source";
   EXPECT_TRUE(audit.contains(L"copied from dc-node [" + std::to_wstring(node->getId()) + L"]")) << audit.dump();

   EXPECT_EQ(copy({moved}, true), RCC_SUCCESS);
   EXPECT_EQ(node->getDCObjectById(moved, 0), nullptr);
   std::shared_ptr<DCObject> arrived = other->getDCObjectByName(L"moved", 0);
   ASSERT_NE(arrived, nullptr);
   EXPECT_NE(arrived->getId(), moved);
   EXPECT_TRUE(audit.contains(L"deleted (moved to dc-other [" + std::to_wstring(other->getId()) + L"])")) << audit.dump();

   // The user may read both nodes but modify neither. The item asked for exists and no move is
   // asked for, so what is missing is a right and not an item.
   uint32_t readerId = NewUser(L"dc-copy-reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   other->setUserAccess(readerId, OBJECT_ACCESS_READ);
   LoggedInClient &reader = connectAs(readerId);
   EXPECT_EQ(reader.rcc(CMD_COPY_DCI, 0,
                        [&](OVCPMessage &m)
                        {
                           m.setField(VID_SOURCE_OBJECT_ID, node->getId());
                           m.setField(VID_TARGET_OBJECT_ID, other->getId());
                           ItemList({linked})(m);
                        }),
             RCC_ACCESS_DENIED)
       << "the destination needs modify";
}

// One request changes the same property on several items. Unlike the copy above, an id that isn't
// found doesn't turn the reply into an error; it is just left out of the count.
TEST_F(DciRequestTest, ABulkUpdateChangesTheListedItemsAndCountsThem)
{
   uint32_t a = addItem(L"a");
   uint32_t b = addItem(L"b");
   uint32_t untouched = addItem(L"untouched");
   LoggedInClient &editor = connectAs(editorId);
   AuditRecorder audit;
   std::unique_ptr<OVCPMessage> reply = editor.request(CMD_BULK_DCI_UPDATE, node->getId(),
                                                       [&](OVCPMessage &m)
                                                       {
                                                          // Three ids are sent and one of them is unknown, so
                                                          // the reply must count 2 changed items.
                                                          ItemList({a, b, 999999})(m);
                                                          m.setField(VID_UNITS_NAME, L"ms");
                                                       });
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   EXPECT_STREQ(static_cast<DCItem &>(*node->getDCObjectById(b, 0)).getUnitName().cstr(), L"ms");
   // An item on the same node that was not listed must keep its empty unit.
   EXPECT_STREQ(static_cast<DCItem &>(*node->getDCObjectById(untouched, 0)).getUnitName().cstr(), L"");
   EXPECT_TRUE(audit.contains(L"Successful bulk DCI update")) << audit.dump();
}

// A template passes its changes on to the objects it is applied to by way of a global queue. The
// size of the queue shows when that happens, so it is emptied before each step that is to be
// counted.
TEST_F(DciRequestTest, ATemplatesChangesReachItsTargetsWhenTheListCloses)
{
   auto tmpl = Insert(std::make_shared<Template>(L"dc-template"));
   tmpl->setUserAccess(editorId, EDIT_RIGHTS);
   uint32_t dciId = addItem(*tmpl, tmpl, L"template item");
   ASSERT_TRUE(tmpl->applyToTarget(node));
   // Applying the template may itself queue work. Emptying the queue makes the sizes below count
   // only what the editor's requests add.
   while (g_templateUpdateQueue.size() > 0)
      delete g_templateUpdateQueue.get();
   LoggedInClient &editor = connectAs(editorId);

   std::unique_ptr<OVCPMessage> opened = editor.request(CMD_OPEN_NODE_DCI_LIST, tmpl->getId());
   ASSERT_NE(opened, nullptr);
   // The stream is read to its closing message, so the opening is finished before the first change
   // is sent.
   StreamUntil(editor.client, opened->getId(), [](const OVCPMessage &msg) { return msg.isEndOfSequence(); });
   EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, tmpl->getId(), ItemFields(dciId, DCO_TYPE_ITEM, L"renamed")), RCC_SUCCESS);
   EXPECT_EQ(g_templateUpdateQueue.size(), 0u) << "nothing goes to the targets while the list is open";
   EXPECT_EQ(editor.rcc(CMD_CLOSE_NODE_DCI_LIST, tmpl->getId()), RCC_SUCCESS);
   // The template has a single target, the node, so one entry is expected.
   EXPECT_EQ(g_templateUpdateQueue.size(), 1u) << "the close sends the change to the template's target";

   // Removes the entry from the close; otherwise the next change would bring the size to 2 and the
   // check for 1 would fail.
   while (g_templateUpdateQueue.size() > 0)
      delete g_templateUpdateQueue.get();
   EXPECT_EQ(editor.rcc(CMD_MODIFY_NODE_DCI, tmpl->getId(), ItemFields(dciId, DCO_TYPE_ITEM, L"again")), RCC_SUCCESS);
   EXPECT_EQ(g_templateUpdateQueue.size(), 1u) << "with the list closed a change goes at once";
}

// Ten values, one minute apart, are read whole and then as a page. The same lookup is also tried
// with an object and an item that don't exist.
TEST_F(DciRequestTest, HistoryIsReadNewestFirstWithinRangeAndLimit)
{
   uint32_t dciId = addItem(L"history");
   storeValues(dciId, 10);
   LoggedInClient &editor = connectAs(editorId);

   History all = ReadHistory(editor.client, node->getId(), dciId);
   ASSERT_EQ(all.rcc, RCC_SUCCESS);
   EXPECT_EQ(all.dataType, DCI_DATA_TYPE_INT32);
   ASSERT_EQ(all.rows.size(), 10u);
   // The newest value was stored with i = 9, so it lies nine minutes after the start and is 90.
   // The oldest, 0, comes last.
   EXPECT_EQ(all.rows[0].timestamp, BASE_TIME + 9 * 60000);
   EXPECT_EQ(all.rows[0].value, 90);
   EXPECT_EQ(all.rows[9].value, 0);
   // A request answered after the history shows whether a second reply
   // to the history request came behind its data.
   EXPECT_EQ(editor.rcc(CMD_GET_DC_OBJECT, node->getId(), [&](OVCPMessage &m) { m.setField(VID_DCI_ID, dciId); }), RCC_SUCCESS);
   // Takes in what has already arrived for this client. The later request has been answered by
   // now, so a second reply to the history request would be among it.
   editor.client.readArrived();
   EXPECT_EQ(editor.client.takeReply(all.requestId), nullptr) << "the history request is answered once";

   // Minutes 2 to 7 hold the values 20 to 70, both ends included. With a limit of 3 the newest are
   // taken, not the first of the range, which gives 70, 60 and 50.
   History page = ReadHistory(editor.client, node->getId(), dciId,
                              [&](OVCPMessage &m)
                              {
                                 m.setField(VID_MAX_ROWS, 3u);
                                 m.setField(VID_TIME_FROM, BASE_TIME + 2 * 60000);
                                 m.setField(VID_TIME_TO, BASE_TIME + 7 * 60000);
                              });
   ASSERT_EQ(page.rcc, RCC_SUCCESS);
   ASSERT_EQ(page.rows.size(), 3u) << "the newest three of the range";
   EXPECT_EQ(page.rows[0].value, 70);
   EXPECT_EQ(page.rows[2].value, 50);

   struct Case
   {
      const char *label;
      uint32_t objectId;
      uint32_t dciId;
      uint32_t rcc;
   } refusals[] = {
       {"unknown object", 999999, dciId, RCC_INVALID_OBJECT_ID},
       {"unknown item", node->getId(), 999999, RCC_INVALID_DCI_ID},
   };
   for (const Case &c : refusals)
      EXPECT_EQ(ReadHistory(editor.client, c.objectId, c.dciId).rcc, c.rcc) << c.label;
}

// Asking for a number of points makes the server return groups of values instead of the values
// themselves. The item holds int32 values, but the groups come as floating-point numbers with an
// average, a minimum and a maximum.
TEST_F(DciRequestTest, HistoryIsGroupedIntoBucketsOnTheFly)
{
   uint32_t dciId = addItem(L"buckets");
   storeValues(dciId, 10);
   LoggedInClient &editor = connectAs(editorId);
   History buckets = ReadHistory(editor.client, node->getId(), dciId,
                                 [&](OVCPMessage &m)
                                 {
                                    m.setField(VID_AGGREGATION_POINTS, 3u);
                                    m.setField(VID_TIME_FROM, BASE_TIME);
                                    m.setField(VID_TIME_TO, BASE_TIME + 9 * 60000);
                                 });
   ASSERT_EQ(buckets.rcc, RCC_SUCCESS);
   EXPECT_EQ(buckets.dataType, DCI_DATA_TYPE_FLOAT);
   EXPECT_EQ(buckets.flags, 2);
   // The number asked for is a lower bound here, not an exact count. The size check then ties the
   // payload to the count in its header: 8 bytes of header and 32 for each bucket.
   ASSERT_GE(buckets.count, 3u);
   ASSERT_EQ(buckets.stream.size(), 8 + 32 * buckets.count);
   // Both start outside the stored values of 0 to 90, so the first bucket replaces them.
   double lowest = 1e9, highest = -1e9;
   for (uint32_t i = 0; i < buckets.count; i++)
   {
      // Within a bucket's 32 bytes the average is at offset 8, the minimum at 16 and the maximum
      // at 24.
      size_t row = 8 + 32 * i;
      double average = DoubleAt(buckets.stream, row + 8), minimum = DoubleAt(buckets.stream, row + 16),
             maximum = DoubleAt(buckets.stream, row + 24);
      EXPECT_LE(minimum, average) << "bucket " << i;
      EXPECT_LE(average, maximum) << "bucket " << i;
      lowest = std::min(lowest, minimum);
      highest = std::max(highest, maximum);
   }
   // The extremes over all buckets must equal those of the stored values, so neither the first nor
   // the last value of the range was lost in the grouping.
   EXPECT_EQ(lowest, 0);
   EXPECT_EQ(highest, 90);
   EXPECT_EQ(DoubleAt(buckets.stream, 8 + 24), 90) << "the newest bucket comes first";
}

// A table of interfaces and their octet counters, packed as stored.
std::string PackedInterfaceTable(const wchar_t *eth1Octets)
{
   // Makes a table of two rows. Only the octets of eth1 come from the caller; eth0 has 7, so a
   // read from the wrong row would show.
   Table table;
   // The last argument marks the name as the column that identifies a row, which is how the
   // instance "eth1" finds its row in the requests below.
   table.addColumn(L"name", DCI_DATA_TYPE_STRING, nullptr, true);
   table.addColumn(L"octets", DCI_DATA_TYPE_STRING);
   for (const wchar_t *name : {L"eth0", L"eth1"})
   {
      table.addRow();
      table.set(0, name);
      table.set(1, wcscmp(name, L"eth1") == 0 ? eth1Octets : L"7");
   }
   // The packed text belongs to the caller and is released with MemFree, so it is copied into a
   // string first.
   char *packed = table.toPackedXML();
   std::string text(packed);
   MemFree(packed);
   return text;
}

// The (timestamp, text) rows of a string stream.
std::vector<std::pair<int64_t, std::wstring>> StringRows(const History &history)
{
   // Reads as many rows as the header counted, each a time followed by a text, starting behind the
   // 8-byte header. The stream must hold at least that header, or the length passed on would wrap
   // around.
   std::vector<std::pair<int64_t, std::wstring>> rows;
   ConstByteStream stream(history.stream.data() + 8, history.stream.size() - 8);
   for (uint32_t i = 0; i < history.count; i++)
   {
      int64_t timestamp = stream.readInt64B();
      wchar_t *text = stream.readString();
      // A text that can't be read comes back as null and is noted as "<cut>", so a short stream
      // fails the comparison in the test instead of ending it with a crash. Each text read is
      // owned here and freed.
      rows.emplace_back(timestamp, (text != nullptr) ? text : L"<cut>");
      MemFree(text);
   }
   // With every counted row taken, leftover bytes would mean that the count and the rows disagree.
   EXPECT_TRUE(stream.eos()) << "nothing follows the counted rows";
   return rows;
}

// Whole tables are stored as packed text, and a client can ask for one cell over time or for each
// table. The row that is no table lies between two good ones, so the test tells skipping it from
// stopping at it.
TEST_F(DciRequestTest, TableHistoryGivesOneCellsValuesOrTheWholeTablesAndSkipsRowsThatCannotBeUnpacked)
{
   // The fixture clears only the table of single values, so this test clears this one itself,
   // before and after.
   ClearTables({L"tdata"});
   uint32_t dciId = CreateUniqueId(IDG_ITEM);
   ASSERT_TRUE(node->addDCObject(new DCTable(dciId, L"interfaces", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                             DCI_RETENTION_DEFAULT, nullptr, node),
                                 false, false));
   // The value is put between quotes in the statement as it is, so it must not contain a quote
   // itself. It is widened character by character, which suits plain ASCII text.
   auto store = [&](int64_t timestamp, const std::string &value)
   {
      ExecuteSQL((L"INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (" +
                  std::to_wstring(dciId) + L"," + std::to_wstring(timestamp) + L",'" + std::wstring(value.begin(), value.end()) + L"')")
                     .c_str());
   };
   store(BASE_TIME, PackedInterfaceTable(L"100"));
   store(BASE_TIME + 60000, "not a packed table");
   store(BASE_TIME + 120000, PackedInterfaceTable(L"300"));
   LoggedInClient &editor = connectAs(editorId);
   // Sends the table request with the chosen kind of history. Without a cell, the column and
   // instance are left out altogether, not sent empty.
   auto tableHistory = [&](HistoricalDataType kind, bool withCell)
   {
      OVCPMessage request(CMD_GET_TABLE_COLLECTED_DATA, 0);
      request.setField(VID_OBJECT_ID, node->getId());
      request.setField(VID_DCI_ID, dciId);
      request.setField(VID_HISTORICAL_DATA_TYPE, static_cast<int16_t>(kind));
      if (withCell)
      {
         request.setField(VID_DATA_COLUMN, L"octets");
         request.setField(VID_INSTANCE, L"eth1");
      }
      return editor.client.request(&request);
   };

   std::unique_ptr<OVCPMessage> reply = tableHistory(HistoricalDataType::PROCESSED, true);
   ASSERT_NE(reply, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(Text(*reply, VID_DCI_NAME_PATTERN), L"interfaces");
   std::unique_ptr<OVCPMessage> data = editor.client.waitForReply(reply->getId());
   ASSERT_NE(data, nullptr);
   // The payload is taken apart by hand, since ReadHistory sends a different request. Only the
   // stream and the count are filled in, which is all that StringRows uses.
   History cells;
   cells.stream.assign(data->getBinaryData(), data->getBinaryData() + data->getBinaryDataSize());
   cells.count = static_cast<uint32_t>(ReadBigEndian(cells.stream.data(), 4));
   EXPECT_EQ(ReadBigEndian(cells.stream.data() + 4, 2), static_cast<uint64_t>(DCI_DATA_TYPE_STRING));
   EXPECT_EQ(StringRows(cells),
             (std::vector<std::pair<int64_t, std::wstring>>{{BASE_TIME + 120000, L"300"}, {BASE_TIME, L"100"}}))
       << "the stored text that is no table is left out and not counted";

   reply = tableHistory(HistoricalDataType::FULL_TABLE, false);
   ASSERT_NE(reply, nullptr);
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   std::vector<int64_t> timestamps;
   // Each table arrives as a message of its own under the id of the request, and a message with a
   // time of 0 closes the series. A missing message ends the test, so the loop can't run on
   // without an end.
   for (;;)
   {
      std::unique_ptr<OVCPMessage> table = editor.client.waitForReply(reply->getId());
      ASSERT_NE(table, nullptr);
      int64_t timestamp = table->getFieldAsInt64(VID_TIMESTAMP_MS);
      if (timestamp == 0)
         break;
      timestamps.push_back(timestamp);
      // Building the table from the message and counting its two rows shows that the content
      // arrived, not just the time.
      EXPECT_EQ(Table(*table).getNumRows(), 2);
   }
   EXPECT_EQ(timestamps, (std::vector<int64_t>{BASE_TIME + 120000, BASE_TIME}));

   struct Refusal
   {
      const char *label;
      HistoricalDataType kind;
      bool withCell;
      uint32_t rcc;
   } refusals[] = {
       {"a cell's history names column and instance", HistoricalDataType::PROCESSED, false, RCC_INVALID_ARGUMENT},
       {"tables have no raw values", HistoricalDataType::RAW, true, RCC_INCOMPATIBLE_OPERATION},
       {"nor raw and processed ones", HistoricalDataType::RAW_AND_PROCESSED, true, RCC_INCOMPATIBLE_OPERATION},
   };
   // Each of these is turned down in the first reply, so no data message is waited for.
   for (const Refusal &c : refusals)
   {
      reply = tableHistory(c.kind, c.withCell);
      ASSERT_NE(reply, nullptr) << c.label;
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.label;
   }
   uint32_t itemId = addItem(L"not a table");
   // The same kind of history that worked for the table is asked of a plain item, through the
   // request for single values.
   EXPECT_EQ(ReadHistory(editor.client, node->getId(), itemId,
                         [](OVCPMessage &m) { m.setField(VID_HISTORICAL_DATA_TYPE, static_cast<int16_t>(HistoricalDataType::FULL_TABLE)); })
                 .rcc,
             RCC_INCOMPATIBLE_OPERATION)
       << "items have no whole tables";
   ClearTables({L"tdata"});
}

// No row is written to the database here and the item is set to keep no history, so the answer has
// to come from the value the item holds in memory.
TEST_F(DciRequestTest, TheLastTableCellIsAnsweredFromTheCacheWithOneReply)
{
   uint32_t dciId = CreateUniqueId(IDG_ITEM);
   auto dci = new DCTable(dciId, L"cached", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_NONE, nullptr, node);
   ASSERT_TRUE(node->addDCObject(dci, false, false));
   std::string packed = PackedInterfaceTable(L"42");
   std::shared_ptr<Table> value(Table::createFromPackedXML(packed.c_str()));
   bool updateStatus = false;
   // Hands the item its value as if it had just been collected, stamped BASE_TIME. This comes
   // before any request, because it is the value they read.
   dci->processNewValue(Timestamp::fromMilliseconds(BASE_TIME), value, &updateStatus, false);
   LoggedInClient &editor = connectAs(editorId);
   // Asks for a single row of one cell, with no time range. If the reply or the data is missing,
   // or the request is refused, the history goes back with NO_REPLY, so a refusal code isn't
   // passed on.
   auto lastCell = [&](const wchar_t *instance)
   {
      OVCPMessage request(CMD_GET_TABLE_COLLECTED_DATA, 0);
      request.setField(VID_OBJECT_ID, node->getId());
      request.setField(VID_DCI_ID, dciId);
      request.setField(VID_MAX_ROWS, 1u);
      request.setField(VID_DATA_COLUMN, L"octets");
      request.setField(VID_INSTANCE, instance);
      History history;
      std::unique_ptr<OVCPMessage> reply = editor.client.request(&request);
      if ((reply == nullptr) || (reply->getFieldAsUInt32(VID_RCC) != RCC_SUCCESS))
         return history;
      std::unique_ptr<OVCPMessage> data = editor.client.waitForReply(reply->getId());
      if ((data == nullptr) || (data->getCode() != CMD_DCI_DATA))
         return history;
      history.rcc = RCC_SUCCESS;
      history.requestId = reply->getId();
      history.stream.assign(data->getBinaryData(), data->getBinaryData() + data->getBinaryDataSize());
      history.count = static_cast<uint32_t>(ReadBigEndian(history.stream.data(), 4));
      return history;
   };
   History known = lastCell(L"eth1");
   ASSERT_EQ(known.rcc, RCC_SUCCESS);
   EXPECT_EQ(StringRows(known), (std::vector<std::pair<int64_t, std::wstring>>{{BASE_TIME, L"42"}}));
   EXPECT_EQ(editor.rcc(CMD_GET_DC_OBJECT, node->getId(), [&](OVCPMessage &m) { m.setField(VID_DCI_ID, dciId); }), RCC_SUCCESS);
   editor.client.readArrived();
   EXPECT_EQ(editor.client.takeReply(known.requestId), nullptr) << "the cached answer is sent once";
   // The table has no row eth9, but that is no refusal: the answer is one row with the time of the
   // cached table and an empty text.
   History missing = lastCell(L"eth9");
   ASSERT_EQ(missing.rcc, RCC_SUCCESS);
   EXPECT_EQ(StringRows(missing), (std::vector<std::pair<int64_t, std::wstring>>{{BASE_TIME, L""}})) << "a row the table lacks";
}

// The viewer has no plain read right on the node, only the delegated one, which counts for nothing
// without a dashboard. The two dashboards differ in whether they show the node, so that alone
// decides between success and denial.
TEST_F(DciRequestTest, HistoryNeedsReadOrADashboardThatShowsTheTarget)
{
   uint32_t dciId = addItem(L"history");
   storeValues(dciId, 2);
   auto tmpl = Insert(std::make_shared<Template>(L"history-template"));
   uint32_t viewerId = NewUser(L"dc-viewer");
   // With read access to the template, the last case is refused for the kind of object and not for
   // a missing right.
   tmpl->setUserAccess(viewerId, OBJECT_ACCESS_READ);
   auto dashboard = Insert(std::make_shared<Dashboard>(L"dc-dashboard"));
   std::string element = "{\"objectId\":" + std::to_string(node->getId()) + "}";
   uuid guid;
   // The element refers to the node by its id. It must be in place before the viewer asks, since
   // the server looks at what the dashboard shows.
   ASSERT_EQ(dashboard->addElement(1, json_loads(element.c_str(), 0, nullptr), nullptr, 0, &guid), RCC_SUCCESS);
   auto unshownDashboard = Insert(std::make_shared<Dashboard>(L"dc-empty-dashboard"));
   node->setUserAccess(viewerId, OBJECT_ACCESS_DELEGATED_READ);
   dashboard->setUserAccess(viewerId, OBJECT_ACCESS_READ);
   unshownDashboard->setUserAccess(viewerId, OBJECT_ACCESS_READ);
   LoggedInClient &viewer = connectAs(viewerId);
   // Reads the history of the same item each time. A delegateId of 0 leaves the field out, which
   // makes it a direct read.
   auto through = [&](uint32_t objectId, uint32_t delegateId)
   {
      return ReadHistory(viewer.client, objectId, dciId,
                         [&](OVCPMessage &m)
                         {
                            if (delegateId != 0)
                               m.setField(VID_DELEGATE_OBJECT_ID, delegateId);
                         });
   };
   EXPECT_EQ(through(node->getId(), 0).rcc, RCC_ACCESS_DENIED);
   EXPECT_EQ(through(node->getId(), unshownDashboard->getId()).rcc, RCC_ACCESS_DENIED) << "the dashboard must show the node";
   History delegated = through(node->getId(), dashboard->getId());
   EXPECT_EQ(delegated.rcc, RCC_SUCCESS);
   EXPECT_EQ(delegated.rows.size(), 2u);
   EXPECT_EQ(through(tmpl->getId(), 0).rcc, RCC_INCOMPATIBLE_OPERATION) << "a template collects nothing";
}

// Clearing removes all values of one item, while deleting an entry removes one value by its time.
// The second item first shows that clearing leaves others alone and then serves for the single
// deletion.
TEST_F(DciRequestTest, ClearingRemovesTheValuesAndTellsTheClient)
{
   uint32_t dciId = addItem(L"cleared");
   uint32_t kept = addItem(L"kept");
   storeValues(dciId, 3);
   storeValues(kept, 2);
   LoggedInClient &editor = connectAs(editorId);
   AuditRecorder audit;

   EXPECT_EQ(editor.rcc(CMD_CLEAR_DCI_DATA, node->getId(), [](OVCPMessage &m) { m.setField(VID_DCI_ID, 999999u); }), RCC_INVALID_DCI_ID);
   EXPECT_FALSE(audit.contains(L"cleared"));
   EXPECT_EQ(editor.rcc(CMD_CLEAR_DCI_DATA, node->getId(), [&](OVCPMessage &m) { m.setField(VID_DCI_ID, dciId); }), RCC_SUCCESS);
   std::unique_ptr<OVCPMessage> notice = editor.client.waitForUnsolicited(CMD_NOTIFY, 10000);
   ASSERT_NE(notice, nullptr);
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_DCI_DATA_CLEARED));
   // The notice names the node whose item was cleared, so the client knows which object it
   // concerns.
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_DATA), node->getId());
   EXPECT_TRUE(audit.contains(L"Collected data for DCI \"cleared\" [" + std::to_wstring(dciId) + L"] on object \"dc-node\""))
       << audit.dump();

   auto rows = [&](uint32_t id) { return ReadHistory(editor.client, node->getId(), id).rows.size(); };
   // The values may still be there when the reply arrives, so the history is read again until it
   // is empty instead of being checked once.
   EXPECT_TRUE(WaitUntil([&] { return rows(dciId) == 0; }));
   EXPECT_EQ(rows(kept), 2u) << "other items keep their values";

   // The kept item has values at BASE_TIME and one minute later. The time sent must match a stored
   // one exactly; here it picks the second, and one row remains.
   EXPECT_EQ(editor.rcc(CMD_DELETE_DCI_ENTRY, node->getId(),
                        [&](OVCPMessage &m)
                        {
                           m.setField(VID_DCI_ID, kept);
                           m.setField(VID_TIMESTAMP_MS, BASE_TIME + 60000);
                        }),
             RCC_SUCCESS);
   EXPECT_TRUE(WaitUntil([&] { return rows(kept) == 1; })) << "one value deleted";
}

// The two requests ask for different rights. A poll is open to a user with plain read unless the
// item's own access list leaves him out; a recalculation is refused to that same user, and refused
// to the editor for a table.
TEST_F(DciRequestTest, AForcedPollNeedsTheItemsAccessListAndARecalculationASingleValueItem)
{
   uint32_t dciId = addItem(L"polled");
   uint32_t readerId = NewUser(L"dc-poll-reader");
   node->setUserAccess(readerId, OBJECT_ACCESS_READ);
   uint32_t restricted = addItem(L"restricted");
   // The list names the editor alone. The reader keeps his read right on the node, so his refusal
   // for this item comes from the list.
   IntegerArray<uint32_t> onlyEditor;
   onlyEditor.add(editorId);
   node->getDCObjectById(restricted, 0)->setAccessList(onlyEditor);
   auto table = new DCTable(CreateUniqueId(IDG_ITEM), L"table", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                            nullptr, node);
   // The id is taken before the table is handed over to the node.
   uint32_t tableId = table->getId();
   ASSERT_TRUE(node->addDCObject(table, false, false));
   LoggedInClient &editor = connectAs(editorId);
   LoggedInClient &reader = connectAs(readerId);
   AuditRecorder audit;

   auto withItem = [](uint32_t id) { return [id](OVCPMessage &m) { m.setField(VID_DCI_ID, id); }; };
   EXPECT_EQ(reader.rcc(CMD_FORCE_DCI_POLL, node->getId(), withItem(dciId)), RCC_SUCCESS);
   // The request only leaves a mark on the item; processForcePoll picks it up and returns the id
   // of the session that asked, which must be the reader's.
   EXPECT_EQ(node->getDCObjectById(dciId, 0)->processForcePoll(), reader.session->getId()) << "the poll is asked for by the session";
   EXPECT_TRUE(audit.contains(L"Forced DCI poll initiated for DCI \"polled\"")) << audit.dump();
   EXPECT_EQ(reader.rcc(CMD_FORCE_DCI_POLL, node->getId(), withItem(restricted)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on forced poll for DCI \"restricted\" [" + std::to_wstring(restricted) + L"]"))
       << audit.dump();
   EXPECT_EQ(editor.rcc(CMD_FORCE_DCI_POLL, node->getId(), withItem(restricted)), RCC_SUCCESS);

   EXPECT_EQ(reader.rcc(CMD_RECALCULATE_DCI_VALUES, node->getId(), withItem(dciId)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on recalculating DCI data")) << audit.dump();
   EXPECT_EQ(editor.rcc(CMD_RECALCULATE_DCI_VALUES, node->getId(), withItem(tableId)), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(editor.rcc(CMD_RECALCULATE_DCI_VALUES, node->getId(), withItem(dciId)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Data recalculation for DCI \"polled\" [" + std::to_wstring(dciId) + L"] on object \"dc-node\""))
       << audit.dump();
}
