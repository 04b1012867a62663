// The persistent storage and the scheduler's tasks through the web API:
// keys and values checked before anything is stored, each change audited
// with the value it replaced, and tasks seen, created, converted and
// deleted at each of the three scheduled task rights.
#include "script-api-fixture.h"

#include <ovcore-kernel-scheduler.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>

#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
// Drives the persistent storage and scheduled task endpoints as users with differing system
// rights, and checks the answers together with the audit rows they leave. A test takes an audit
// mark, sends its requests, and AuditedAs then narrows the rows written since that mark to those
// starting with a given text. Tasks are recognised by their comments: TaskWithComments turns a
// comment into the id from which TaskPath builds the next request. The two handlers registered for
// the suite do nothing and differ in the right they ask for, which decides who may use them.
constexpr const char *REPORT_HANDLER = "WebTest.Report";
// Asks for SYSTEM_ACCESS_SERVER_CONFIG, a right that none of the users in the task tests holds.
// The text must stay equal to the wide literal registered in SetUpTestSuite.
constexpr const char *CONFIG_HANDLER = "WebTest.Reconfigure";

class StorageAndTasksTest : public ScriptApiTest
{
 protected:
   static void SetUpTestSuite()
   {
      ScriptApiTest::SetUpTestSuite();
      // The flag lives as long as the process, so a second run of the suite, as with a repeat
      // option, still does the base set-up but does not register the same handler names again.
      static bool registered = false;
      if (registered)
         return;
      registered = true;
      RegisterSchedulerTaskHandler(
          L"WebTest.Report", [](const std::shared_ptr<ScheduledTaskParameters> &) {}, SYSTEM_ACCESS_OWN_TASKS);
      RegisterSchedulerTaskHandler(
          L"WebTest.Reconfigure", [](const std::shared_ptr<ScheduledTaskParameters> &) {}, SYSTEM_ACCESS_SERVER_CONFIG);
   }

   // Cuts each wide character down to one char, which is exact for ASCII alone: U+00FC would
   // become a single byte and not its UTF-8 pair. Values with an umlaut are therefore compared as
   // wide strings in the tests.
   static std::string Narrow(const std::wstring &text) { return std::string(text.begin(), text.end()); }

   // Matches by prefix, so a caller may leave out whatever the server appends to the message. A
   // message shorter than the text compares unequal. Rows keep the order AuditSince gave them, on
   // which callers rely when they index the first and second change.
   static std::vector<AuditRow> AuditedAs(int32_t mark, const std::string &text)
   {
      std::vector<AuditRow> rows;
      for (const AuditRow &row : AuditSince(mark))
         if (Narrow(row.message).compare(0, text.size(), text) == 0)
            rows.push_back(row);
      return rows;
   }

   static std::string StoragePath(const std::string &key) { return "/v1/persistent-storage/" + key; }
   static std::string TaskPath(uint64_t id) { return "/v1/scheduled-tasks/" + std::to_string(id); }

   // The identifiers of the tasks in the answer whose comments are these.
   static std::set<uint64_t> TaskIds(const ApiReply &reply, const std::set<std::string> &comments)
   {
      std::set<uint64_t> ids;
      size_t index;
      json_t *task;
      // An answer without a JSON array, such as a refusal, runs the loop zero times and gives an
      // empty set.
      json_array_foreach(reply.json.get(), index, task)
      {
         // The server's list may hold tasks the test did not make, so they are filtered out here
         // and the callers can compare whole sets.
         if (comments.count(Text(task, "comments")) != 0)
            ids.insert(static_cast<uint64_t>(json_integer_value(json_object_get(task, "id"))));
      }
      return ids;
   }

   // The task with these comments among every task; 0 when none has them.
   static uint64_t TaskWithComments(const std::string &comments)
   {
      // A fresh user with the widest task right makes the lookup independent of who owns the task,
      // and finds system tasks as well.
      ApiUser all = NewUser(SYSTEM_ACCESS_ALL_TASKS);
      std::set<uint64_t> ids = TaskIds(Get(all, "/v1/scheduled-tasks"), {comments});
      // Comments must be unique among the tasks existing at this moment, so a test has to delete
      // its tasks before another run can use the same comment. After a failed check the smallest
      // matching id is still returned, or 0.
      EXPECT_EQ(ids.size(), 1u) << comments;
      return ids.empty() ? 0 : *ids.begin();
   }
};

TEST_F(StorageAndTasksTest, StorageEntriesAreSetReadAndDeletedWithEachChangeAudited)
{
   ApiUser keeper = NewUser(SYSTEM_ACCESS_PERSISTENT_STORAGE);
   int32_t mark = AuditMark();
   ApiReply first = Put(keeper, StoragePath("web.colour"), R"({"value":"blue"})");
   ASSERT_EQ(first.status, 200) << first.body;
   EXPECT_EQ(Text(first.json.get(), "key"), "web.colour");
   EXPECT_EQ(Text(first.json.get(), "value"), "blue");
   // The second write to the same key is an update: its audit row must carry "blue" as the old
   // value, where the first row has an empty one.
   ASSERT_EQ(Put(keeper, StoragePath("web.colour"), R"({"value":"grün"})").status, 200);
   std::vector<AuditRow> sets = AuditedAs(mark, "Persistent storage entry \"web.colour\" set");
   ASSERT_EQ(sets.size(), 2u);
   EXPECT_EQ(sets[0].subsystem, L"SYSCFG");
   EXPECT_TRUE(sets[0].oldValue.empty()) << "a new key replaces nothing";
   EXPECT_EQ(sets[0].newValue, L"blue");
   EXPECT_EQ(sets[1].oldValue, L"blue");
   // The request carried the text as UTF-8 and the audit row holds it as wide characters, so a
   // match also shows that the letter was decoded as one character.
   EXPECT_EQ(sets[1].newValue, L"gr\u00fcn");

   ApiReply read = Get(keeper, StoragePath("web.colour"));
   ASSERT_EQ(read.status, 200);
   EXPECT_EQ(Text(read.json.get(), "value"), "grün");
   ApiReply list = Get(keeper, "/v1/persistent-storage");
   ASSERT_EQ(list.status, 200);
   // The list is one JSON object with the storage keys as member names. The dot in "web.colour" is
   // part of the name and no path into nested objects.
   EXPECT_EQ(Text(list.json.get(), "web.colour"), "grün");

   // An empty text is a value like any other, not an absent entry.
   ASSERT_EQ(Put(keeper, StoragePath("web.empty"), R"({"value":""})").status, 200);
   ApiReply empty = Get(keeper, StoragePath("web.empty"));
   EXPECT_EQ(empty.status, 200);
   EXPECT_EQ(Text(empty.json.get(), "value"), "");

   // A new mark leaves the two "set" rows behind, so that what follows is counted for the deletion
   // alone.
   mark = AuditMark();
   EXPECT_EQ(Delete(keeper, StoragePath("web.colour")).status, 204);
   std::vector<AuditRow> deletes = AuditedAs(mark, "Persistent storage entry \"web.colour\" deleted");
   ASSERT_EQ(deletes.size(), 1u);
   EXPECT_EQ(deletes[0].oldValue, L"gr\u00fcn");
   // Asks the server's storage directly, so the check does not depend on the GET handler that is
   // tested next.
   EXPECT_TRUE(GetPersistentStorageValue(L"web.colour").isEmpty());
   ApiReply gone = Get(keeper, StoragePath("web.colour"));
   EXPECT_EQ(gone.status, 404);
   EXPECT_TRUE(gone.body.empty());

   // Deleting an absent key is an error here, and the fresh mark lets the test demand that no
   // audit row at all was written, whatever its text.
   mark = AuditMark();
   EXPECT_EQ(Delete(keeper, StoragePath("web.colour")).status, 404);
   EXPECT_TRUE(AuditSince(mark).empty()) << "nothing deleted, nothing audited";
}

TEST_F(StorageAndTasksTest, StorageKeysValuesAndRightsAreCheckedBeforeAnythingIsStored)
{
   ApiUser keeper = NewUser(SYSTEM_ACCESS_PERSISTENT_STORAGE);
   ApiUser outsider = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
   // 127 characters is the longest key accepted; the next case appends one more and must fail at
   // 128.
   const std::string longestKey(127, 'k');
   struct Case
   {
      std::string key;
      std::string body;
      int status;
      const char *reason;
   };
   // Limits are tried on both sides: keys of 127 and 128 characters, values of 2000 and 2001. The
   // "%09" in a path stands for a tab, so the invalid character shows up once the path is decoded.
   // A number is refused as a value and not turned into text.
   const Case cases[] = {
       {longestKey, R"({"value":"x"})", 200, ""},
       {longestKey + "k", R"({"value":"x"})", 400, "Persistent storage key is too long"},
       {"tab%09key", R"({"value":"x"})", 400, "Persistent storage key contains invalid characters"},
       {"web.array", R"(["value","x"])", 400, "Request body must be a JSON object"},
       {"web.none", "", 400, "Request body must be a JSON object"},
       {"web.number", R"({"value":5})", 400, "Field \"value\" is missing or is not a string"},
       {"web.missing", R"({"text":"x"})", 400, "Field \"value\" is missing or is not a string"},
       {"web.longest", R"({"value":")" + std::string(2000, 'v') + R"("})", 200, ""},
       {"web.too-long", R"({"value":")" + std::string(2001, 'v') + R"("})", 400, "Persistent storage value is too long"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Put(keeper, StoragePath(c.key), c.body);
      EXPECT_EQ(reply.status, c.status) << c.key << " " << reply.body;
      // Accepted cases expect an empty reason, so one comparison serves both outcomes.
      EXPECT_EQ(Reason(reply), c.reason) << c.key;
   }
   // The key is checked on reading too: 128 characters give 400, where a well-formed but unknown
   // key gives 404.
   EXPECT_EQ(Get(keeper, StoragePath(longestKey + "k")).status, 400);
   // Looks past the answers at the storage itself: the value of 2001 characters left nothing
   // behind, and the one of 2000 was stored without being cut.
   EXPECT_TRUE(GetPersistentStorageValue(L"web.too-long").isEmpty());
   EXPECT_EQ(GetPersistentStorageValue(L"web.longest").length(), 2000u);

   // Taken after the keeper's successful writes, whose audit rows would otherwise be counted among
   // the refusals.
   int32_t mark = AuditMark();
   EXPECT_EQ(Get(outsider, "/v1/persistent-storage").status, 403);
   EXPECT_EQ(Get(outsider, StoragePath("web.longest")).status, 403);
   EXPECT_EQ(Put(outsider, StoragePath("web.longest"), R"({"value":"mine"})").status, 403);
   EXPECT_EQ(Delete(outsider, StoragePath("web.longest")).status, 403);
   std::vector<AuditRow> refusals = AuditSince(mark);
   // Four requests are refused but two rows are expected, one for the PUT and one for the DELETE,
   // both with the same message.
   ASSERT_EQ(refusals.size(), 2u) << "reads are refused without a record";
   for (const AuditRow &row : refusals)
   {
      EXPECT_EQ(row.message, L"Access denied on persistent storage update");
      EXPECT_FALSE(row.success);
   }
   // Had the refused PUT gone through, the length would be 4 for "mine"; had the DELETE, it would
   // be 0.
   EXPECT_EQ(GetPersistentStorageValue(L"web.longest").length(), 2000u);
}

TEST_F(StorageAndTasksTest, EachTaskRightSeesItsOwnShareOfTheTasks)
{
   ApiUser own = NewUser(SYSTEM_ACCESS_OWN_TASKS);
   // The wider rights are paired with SYSTEM_ACCESS_OWN_TASKS, the right the report handler asks
   // for, since this user creates a task with that handler below.
   ApiUser others = NewUser(SYSTEM_ACCESS_OTHER_USERS_TASKS | SYSTEM_ACCESS_OWN_TASKS);
   ApiUser all = NewUser(SYSTEM_ACCESS_ALL_TASKS | SYSTEM_ACCESS_OWN_TASKS);
   ApiUser none = NewUser(SYSTEM_ACCESS_PERSISTENT_STORAGE);

   int32_t mark = AuditMark();
   ASSERT_EQ(
       Post(own, "/v1/scheduled-tasks", R"({"taskHandlerId":"WebTest.Report","executionTime":"2099-01-01T00:00:00Z","comments":"own"})")
           .status,
       201);
   ASSERT_EQ(Post(others, "/v1/scheduled-tasks", R"({"taskHandlerId":"WebTest.Report","schedule":"0 3 * * *","comments":"other"})").status,
             201);
   // Added through the scheduler itself and not by a request, with the last argument marking it as
   // a system task. It leaves no "Created" audit row, so two rows are expected for three tasks.
   ASSERT_EQ(AddRecurrentScheduledTask(L"WebTest.Report", L"0 4 * * *", L"", nullptr, 0, 0, SYSTEM_ACCESS_FULL, L"system", nullptr, true),
             static_cast<uint32_t>(RCC_SUCCESS));
   std::vector<AuditRow> created = AuditedAs(mark, "Created scheduled task with handler WebTest.Report");
   EXPECT_EQ(created.size(), 2u);
   uint64_t ownTask = TaskWithComments("own"), otherTask = TaskWithComments("other"), systemTask = TaskWithComments("system");

   // The sets compared below are limited to these three comments, so unrelated tasks on the server
   // do not matter.
   const std::set<std::string> comments = {"own", "other", "system"};
   EXPECT_EQ(TaskIds(Get(own, "/v1/scheduled-tasks"), comments), (std::set<uint64_t>{ownTask}));
   EXPECT_EQ(TaskIds(Get(others, "/v1/scheduled-tasks"), comments), (std::set<uint64_t>{ownTask, otherTask}));
   EXPECT_EQ(TaskIds(Get(all, "/v1/scheduled-tasks"), comments), (std::set<uint64_t>{ownTask, otherTask, systemTask}));
   // Reading a task outside the user's share answers 404, as if it did not exist, while deleting
   // one further down answers 403.
   EXPECT_EQ(Get(own, TaskPath(otherTask)).status, 404);
   EXPECT_EQ(Get(others, TaskPath(systemTask)).status, 404);
   ApiReply system = Get(all, TaskPath(systemTask));
   ASSERT_EQ(system.status, 200);
   EXPECT_TRUE(json_is_true(json_object_get(system.json.get(), "system")));

   char hexPath[64];
   // Ids are accepted in hexadecimal as well: a task with id 26 would be asked for as 0x1a and
   // must be the same task as in decimal.
   snprintf(hexPath, sizeof(hexPath), "/v1/scheduled-tasks/0x%" PRIx64, ownTask);
   ApiReply byHex = Get(own, hexPath);
   ASSERT_EQ(byHex.status, 200) << hexPath;
   EXPECT_EQ(Text(byHex.json.get(), "comments"), "own");
   // Zero and a word are both refused as malformed ids with 400, before it matters whether such a
   // task exists.
   EXPECT_EQ(Get(own, "/v1/scheduled-tasks/0").status, 400);
   EXPECT_EQ(Get(own, "/v1/scheduled-tasks/soon").status, 400);

   ApiReply handlers = Get(own, "/v1/scheduled-task-handlers");
   ASSERT_EQ(handlers.status, 200);
   std::set<std::string> handlerIds;
   for (size_t i = 0; i < json_array_size(handlers.json.get()); i++)
      handlerIds.insert(json_string_value(json_array_get(handlers.json.get(), i)));
   EXPECT_EQ(handlerIds.count(REPORT_HANDLER), 1u);
   EXPECT_EQ(handlerIds.count(CONFIG_HANDLER), 0u) << "a handler asking for rights the user lacks is not offered";

   // This user holds a right, but none for tasks, so both lists are closed to it and not merely
   // empty.
   for (const char *path : {"/v1/scheduled-tasks", "/v1/scheduled-task-handlers"})
      EXPECT_EQ(Get(none, path).status, 403) << path;
   EXPECT_EQ(Post(none, "/v1/scheduled-tasks", R"({"taskHandlerId":"WebTest.Report","schedule":"* * * * *"})").status, 403);

   // The same mark serves the refusal and the three deletions after it; their messages start
   // differently, so each prefix counts its own rows.
   mark = AuditMark();
   EXPECT_EQ(Delete(own, TaskPath(systemTask)).status, 403);
   std::vector<AuditRow> refused = AuditedAs(mark, "Access denied on deleting scheduled task [" + std::to_string(systemTask) + "]");
   ASSERT_EQ(refused.size(), 1u);
   EXPECT_FALSE(refused[0].success);
   EXPECT_EQ(Delete(all, TaskPath(systemTask)).status, 204);
   EXPECT_EQ(Delete(others, TaskPath(otherTask)).status, 204);
   EXPECT_EQ(Delete(own, TaskPath(ownTask)).status, 204);
   EXPECT_EQ(AuditedAs(mark, "Deleted scheduled task [").size(), 3u);
   // The task is gone by now, so even its former owner gets 404. The deletions above also free the
   // three comments for another run.
   EXPECT_EQ(Delete(own, TaskPath(ownTask)).status, 404);
}

TEST_F(StorageAndTasksTest, AnUpdateConvertsATaskBetweenOneTimeAndRecurrent)
{
   ApiUser owner = NewUser(SYSTEM_ACCESS_OWN_TASKS);
   ApiUser stranger = NewUser(SYSTEM_ACCESS_OWN_TASKS);
   // The time is given as a number of seconds since 1970: 4102444800 is midnight UTC on 1 January
   // 2100, which the details return as text. It lies far ahead, so the task does not come due
   // during the test.
   ASSERT_EQ(Post(owner, "/v1/scheduled-tasks",
                  R"({"taskHandlerId":"WebTest.Report","executionTime":4102444800,"parameters":"p1",)"
                  R"("comments":"converted","taskKey":"web-key"})")
                 .status,
             201);
   uint64_t taskId = TaskWithComments("converted");
   ApiReply oneTime = Get(owner, TaskPath(taskId));
   EXPECT_FALSE(json_is_true(json_object_get(oneTime.json.get(), "recurrent")));
   EXPECT_EQ(Text(oneTime.json.get(), "scheduledExecutionTime"), "2100-01-01T00:00:00Z");
   EXPECT_EQ(Text(oneTime.json.get(), "taskKey"), "web-key");

   int32_t mark = AuditMark();
   // Sends a schedule and a time together to see which one decides, and leaves out "taskKey" to
   // see that it survives.
   ApiReply recurrent = Put(owner, TaskPath(taskId),
                            R"({"taskHandlerId":"WebTest.Report","schedule":"*/5 * * * *",)"
                            R"("executionTime":4102444800,"parameters":"p2","comments":"converted","disabled":true})");
   ASSERT_EQ(recurrent.status, 200) << recurrent.body;
   EXPECT_TRUE(json_is_true(json_object_get(recurrent.json.get(), "recurrent"))) << "a schedule wins over a time";
   EXPECT_EQ(Text(recurrent.json.get(), "schedule"), "*/5 * * * *");
   EXPECT_EQ(Text(recurrent.json.get(), "parameters"), "p2");
   EXPECT_TRUE(json_is_true(json_object_get(recurrent.json.get(), "disabled")));
   EXPECT_EQ(Text(recurrent.json.get(), "taskKey"), "web-key") << "an update keeps the key";
   EXPECT_EQ(AuditedAs(mark, "Updated scheduled task [" + std::to_string(taskId) + "] with handler WebTest.Report").size(), 1u);

   // Turns the task back into a one-time task. A date without a time is read as midnight UTC, the
   // old schedule must be cleared, and the absent "disabled" resets the flag set by the previous
   // update.
   ApiReply back =
       Put(owner, TaskPath(taskId), R"({"taskHandlerId":"WebTest.Report","executionTime":"2100-01-02","comments":"converted"})");
   ASSERT_EQ(back.status, 200) << back.body;
   EXPECT_FALSE(json_is_true(json_object_get(back.json.get(), "recurrent")));
   EXPECT_EQ(Text(back.json.get(), "schedule"), "");
   EXPECT_EQ(Text(back.json.get(), "scheduledExecutionTime"), "2100-01-02T00:00:00Z");
   EXPECT_FALSE(json_is_true(json_object_get(back.json.get(), "disabled"))) << "no \"disabled\" enables it";

   mark = AuditMark();
   // The stranger has the same system right as the owner, so the refusal comes from ownership of
   // the task.
   EXPECT_EQ(Put(stranger, TaskPath(taskId), R"({"taskHandlerId":"WebTest.Report","schedule":"* * * * *"})").status, 403);
   EXPECT_EQ(AuditedAs(mark, "Access denied on updating scheduled task [" + std::to_string(taskId) + "]").size(), 1u);
   EXPECT_EQ(Put(owner, TaskPath(999999999), R"({"taskHandlerId":"WebTest.Report","schedule":"* * * * *"})").status, 404);
   EXPECT_EQ(Delete(owner, TaskPath(taskId)).status, 204);
}

TEST_F(StorageAndTasksTest, TaskRequestsTheSchedulerCannotTakeAreRefusedWithTheirReasons)
{
   ApiUser user = NewUser(SYSTEM_ACCESS_OWN_TASKS);
   struct Case
   {
      const char *body;
      int status;
      const char *reason;
   };
   // The first six bodies fail on their fields with 400. The last two are well formed but name a
   // handler the user may not use or one that was not registered; both get 403 without a reason,
   // so the answer does not tell them apart.
   const Case cases[] = {
       {"", 400, ""},
       {R"({"schedule":"* * * * *"})", 400, "Missing or invalid taskHandlerId field"},
       {R"({"taskHandlerId":7,"schedule":"* * * * *"})", 400, "Missing or invalid taskHandlerId field"},
       {R"({"taskHandlerId":"WebTest.Report"})", 400, "Either schedule or executionTime must be provided"},
       {R"({"taskHandlerId":"WebTest.Report","executionTime":0})", 400, "Invalid executionTime format"},
       {R"({"taskHandlerId":"WebTest.Report","executionTime":"next week"})", 400, "Invalid executionTime format"},
       {R"({"taskHandlerId":"WebTest.Reconfigure","schedule":"* * * * *"})", 403, ""},
       {R"({"taskHandlerId":"WebTest.Nothing","schedule":"* * * * *"})", 403, ""},
   };
   int32_t mark = AuditMark();
   for (const Case &c : cases)
   {
      ApiReply reply = Post(user, "/v1/scheduled-tasks", c.body);
      EXPECT_EQ(reply.status, c.status) << c.body << " " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
      // Task 1 need not exist or belong to the user: bad fields must be refused before the task is
      // looked up, giving 400 and not 404. For the 403 cases the update's answer is not compared.
      ApiReply update = Put(user, TaskPath(1), c.body);
      if (c.status == 400)
      {
         EXPECT_EQ(update.status, 400) << "an update checks the same fields: " << c.body;
         EXPECT_EQ(Reason(update), c.reason) << c.body;
      }
   }
   // The loop also sent the same body as an update, but that is no "creating" message, so the POST
   // accounts for the single row.
   EXPECT_EQ(AuditedAs(mark, "Access denied on creating scheduled task with handler WebTest.Reconfigure").size(), 1u);
   // The body is valid here, so the 400 can come from the id 0 alone.
   EXPECT_EQ(Put(user, "/v1/scheduled-tasks/0", R"({"taskHandlerId":"WebTest.Report","schedule":"* * * * *"})").status, 400);
}
} // namespace
