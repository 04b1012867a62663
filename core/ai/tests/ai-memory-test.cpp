// The memory store and the model's memory functions: the limits, the
// write and read rules (user 0 has none when the model acts), the
// classifier's verdicts, notes written without a person kept pending until
// a manager confirms them, the escaped prompt block within its budget,
// recall's cut at 50, and the id counter after a restart.
#include "ai-agent-world.h"
#include "capturing-console.h"
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-console.h>
#include <ovcore-ai-memory.h>
#include <ovcore-ai-providers.h>
#include <ovcore-ai.h>
#include <ovcore-classes-container.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Every test starts from an empty ai_memory table, while the two containers are made once and
// shared by the suite. The entry counter is not reset between tests, so a test takes an entry's id
// from Create's out parameter and never assumes a number.
class AIMemoryTest : public testing::Test
{
 protected:
   // The two names describe what plainUser may do there: read alone, or read and modify. The
   // manager writes to s_readOnly too, so that container is not closed to everyone.
   static inline std::shared_ptr<Container> s_readOnly;
   static inline std::shared_ptr<Container> s_writable;

   static void SetUpTestSuite()
   {
      AIAgentWorld &world = GetAIAgentWorld();
      s_readOnly = std::make_shared<Container>(L"memory-read-only");
      NetObjInsert(s_readOnly, true, false);
      s_readOnly->setUserAccess(world.plainUser, OBJECT_ACCESS_READ);
      s_writable = std::make_shared<Container>(L"memory-writable");
      NetObjInsert(s_writable, true, false);
      s_writable->setUserAccess(world.plainUser, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY);
   }
   void SetUp() override
   {
      GetAIAgentWorld().service.clear();
      // The table has to be emptied before InitAIMemory, which loads the store from it. In the
      // other order the previous test's entries would stay in memory, and their titles could clash
      // with new ones.
      ClearTables({L"ai_memory"});
      InitAIMemory();
   }
   void TearDown() override
   {
      // Puts back the single provider "main" after the classifier test, which adds a second one.
      // Standing in TearDown, it also runs when a fatal assertion ends a test early.
      ConfigureTestProviders("[AI/Provider/main]\nURL = " + GetAIAgentWorld().service.url("/v1/chat/completions") + "\n");
   }

   // Mind the order of the flags: this helper takes byModel before lock, while CreateAIMemoryEntry
   // takes lock before byModel. Callers that do not need the error text or the new id pass null,
   // and local variables then receive them, so the store gets a valid pointer either way.
   static uint32_t Create(AIMemoryScope scope, uint32_t scopeId, const std::string &title, const std::string &content, uint32_t userId,
                          bool byModel = false, bool lock = false, std::string *error = nullptr, uint32_t *id = nullptr)
   {
      std::string ignored;
      uint32_t ignoredId;
      return CreateAIMemoryEntry(scope, scopeId, title.c_str(), content.c_str(), lock, byModel, userId, (id != nullptr) ? id : &ignoredId,
                                 (error != nullptr) ? error : &ignored);
   }
   // Takes the changes as JSON text, for example {"locked": true}, so a test names just the
   // members it wants to change. The parsed object belongs to this helper, which releases it after
   // the call.
   static uint32_t Modify(uint32_t id, const char *changes, uint32_t userId, bool byModel, std::string *error = nullptr)
   {
      json_t *json = json_loads(changes, 0, nullptr);
      std::string ignored;
      uint32_t rcc = ModifyAIMemoryEntry(id, json, byModel, userId, (error != nullptr) ? error : &ignored);
      json_decref(json);
      return rcc;
   }
   // Gives an RCC constant the unsigned type the store's functions return, so that EXPECT_EQ
   // compares two values of the same type.
   static uint32_t Rcc(uint32_t value) { return value; }
};

TEST_F(AIMemoryTest, TitlesAndContentsKeepToTheirLimits)
{
   uint32_t manager = GetAIAgentWorld().manager;
   uint32_t object = s_readOnly->getId();
   // One row is one attempt to create an entry. The content is contentSize times the letter c, and
   // an empty error means that the call must leave the error text untouched.
   struct Case
   {
      const char *what;
      AIMemoryScope scope;
      uint32_t scopeId;
      std::string title;
      size_t contentSize;
      const wchar_t *limitVariable;
      uint32_t limit;
      uint32_t rcc;
      std::string error;
   };
   // Limits are inclusive, so they come in pairs: 16384 bytes pass and 16385 fail, a title of 127
   // bytes passes and one of 128 fails. Accepted rows stay in the store, so a new row needs a
   // title not yet used in its scope, or it would fail as a duplicate instead. "at limit" can
   // repeat because its rows belong to three different scopes.
   const Case cases[] = {
       {"title of 127 bytes", AI_MEMORY_SCOPE_ENVIRONMENT, 0, std::string(127, 't'), 10, L"AI.Memory.EnvironmentMaxSize", 16384,
        RCC_SUCCESS, ""},
       {"title of 128 bytes", AI_MEMORY_SCOPE_ENVIRONMENT, 0, std::string(128, 'u'), 10, L"AI.Memory.EnvironmentMaxSize", 16384,
        RCC_INVALID_ARGUMENT, "Title must be between 1 and 127 bytes long"},
       {"empty title", AI_MEMORY_SCOPE_ENVIRONMENT, 0, "", 10, L"AI.Memory.EnvironmentMaxSize", 16384, RCC_INVALID_ARGUMENT,
        "Title must be between 1 and 127 bytes long"},
       {"environment at its limit", AI_MEMORY_SCOPE_ENVIRONMENT, 0, "at limit", 16384, L"AI.Memory.EnvironmentMaxSize", 16384, RCC_SUCCESS,
        ""},
       {"environment above", AI_MEMORY_SCOPE_ENVIRONMENT, 0, "above", 16385, L"AI.Memory.EnvironmentMaxSize", 16384, RCC_INVALID_ARGUMENT,
        "Content is too long (maximum 16384 bytes)"},
       {"user at its limit", AI_MEMORY_SCOPE_USER, manager, "at limit", 8192, L"AI.Memory.UserMaxSize", 8192, RCC_SUCCESS, ""},
       {"user above", AI_MEMORY_SCOPE_USER, manager, "above", 8193, L"AI.Memory.UserMaxSize", 8192, RCC_INVALID_ARGUMENT,
        "Content is too long (maximum 8192 bytes)"},
       {"object at its limit", AI_MEMORY_SCOPE_OBJECT, object, "at limit", 8192, L"AI.Memory.ObjectMaxSize", 8192, RCC_SUCCESS, ""},
       {"object above", AI_MEMORY_SCOPE_OBJECT, object, "above", 8193, L"AI.Memory.ObjectMaxSize", 8192, RCC_INVALID_ARGUMENT,
        "Content is too long (maximum 8192 bytes)"},
       {"limit 0", AI_MEMORY_SCOPE_ENVIRONMENT, 0, "no limit", 100000, L"AI.Memory.EnvironmentMaxSize", 0, RCC_SUCCESS, ""},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      // The limit is written before each attempt and takes effect without another InitAIMemory.
      // This is what lets the last row turn the limit off with 0 and store 100000 bytes.
      ConfigWriteInt(c.limitVariable, static_cast<int32_t>(c.limit), true);
      std::string error;
      EXPECT_EQ(Create(c.scope, c.scopeId, c.title, std::string(c.contentSize, 'c'), manager, false, false, &error), c.rcc);
      EXPECT_EQ(error, c.error);
   }
   // The last row left the environment limit at 0. Without this line later tests would run with no
   // limit; the user and object limits already stand at 8192.
   ConfigWriteInt(L"AI.Memory.EnvironmentMaxSize", 16384, true);

   // The id is kept because the refusal of the second entry has to name the entry that already
   // holds the title.
   uint32_t first = 0;
   ASSERT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, s_writable->getId(), "Uplink", "port 48", manager, false, false, nullptr, &first),
             Rcc(RCC_SUCCESS));
   std::string error;
   // "UPLINK" collides with "Uplink", so titles are compared without regard to case. The different
   // content does not matter.
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, s_writable->getId(), "UPLINK", "port 47", manager, false, false, &error),
             Rcc(RCC_EVENT_NAME_EXISTS));
   EXPECT_EQ(error, "Entry with this title already exists (ID " + std::to_string(first) + ")");
   // Uniqueness holds within one scope and scope id, so the same title is free again under another
   // object.
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, s_readOnly->getId(), "Uplink", "port 1", manager), Rcc(RCC_SUCCESS))
       << "another object's scope";
}

// The entry "own" is carried through most of this test: created by the plain user, locked by the
// manager, and from then on used to show what the lock stops. The steps depend on this order.
TEST_F(AIMemoryTest, WritesFollowScopeObjectRightsAndLocks)
{
   AIAgentWorld &world = GetAIAgentWorld();
   uint32_t plain = world.plainUser;
   std::string error;
   uint32_t own = 0;
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_USER, plain, "Detail", "short answers", plain, false, false, nullptr, &own), Rcc(RCC_SUCCESS));
   // The refusals differ by scope: another user's memory is closed, an object needs the modify
   // right, and the environment needs the "Manage AI memory" right. An object that does not exist
   // gives its own code rather than a denial.
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_USER, world.manager, "Foreign", "x", plain), Rcc(RCC_ACCESS_DENIED));
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, s_readOnly->getId(), "Read only", "x", plain), Rcc(RCC_ACCESS_DENIED));
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, s_writable->getId(), "Writable", "x", plain), Rcc(RCC_SUCCESS));
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_OBJECT, 987654321, "Nowhere", "x", plain), Rcc(RCC_INVALID_OBJECT_ID));
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_ENVIRONMENT, 0, "Site", "x", plain), Rcc(RCC_ACCESS_DENIED));
   // The plain user may write this scope, as the first entry showed, so the denial here comes from
   // the lock flag alone.
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_USER, plain, "Locked", "x", plain, false, true, &error), Rcc(RCC_ACCESS_DENIED));
   EXPECT_EQ(error, "Locking memory entries requires \"Manage AI memory\" right");

   // Only a change of the lock state needs the right. The entry is unlocked, so asking for false
   // changes nothing and passes, while asking for true is refused.
   EXPECT_EQ(Modify(own, R"({"locked": false})", plain, false), Rcc(RCC_SUCCESS)) << "the state it already has";
   EXPECT_EQ(Modify(own, R"({"locked": true})", plain, false, &error), Rcc(RCC_ACCESS_DENIED));
   EXPECT_EQ(error, "Changing lock state of memory entry requires \"Manage AI memory\" right");
   // Read before the manager locks the entry and compared afterwards. The entry is fetched anew
   // for the comparison, so the check looks at what the store holds after the change.
   int64_t updated = GetAIMemoryEntry(own)->getUpdatedAt();
   EXPECT_EQ(Modify(own, R"({"locked": true})", world.manager, false), Rcc(RCC_SUCCESS));
   EXPECT_EQ(GetAIMemoryEntry(own)->getUpdatedAt(), updated) << "a lock change alone keeps the update time";
   // The same user and the same change are refused with byModel true and accepted with byModel
   // false a few lines below. A lock binds the model, not a person who has write access to the
   // scope.
   EXPECT_EQ(Modify(own, R"({"content": "long answers"})", plain, true, &error), Rcc(RCC_ACCESS_DENIED));
   EXPECT_EQ(error, "Entry is locked by administrator and cannot be changed by the model");
   EXPECT_EQ(CallAIFunctionAs("forget-user-memory", ("{\"id\": " + std::to_string(own) + "}").c_str(), plain),
             "Entry is locked by administrator and cannot be deleted by the model");
   EXPECT_EQ(Modify(own, R"({"content": "long answers"})", plain, false), Rcc(RCC_SUCCESS)) << "a person with write access";
   // An unknown id is reported as a missing record, not as a denied access.
   EXPECT_EQ(Modify(987654, R"({"content": "x"})", plain, false), Rcc(RCC_NO_SUCH_LOG_RECORD));

   // The model acting for no user has no memory rights; the server itself keeps them.
   EXPECT_EQ(CallAIFunctionAs("remember-environment-fact", R"({"title": "Naming", "content": "sw- are switches"})", 0),
             "Access denied: writing environment memory requires \"Manage AI memory\" right");
   // User scope answers differently from environment scope for user 0: there is no user whose
   // memory could be meant, so the text speaks of the session and not of a right.
   EXPECT_EQ(CallAIFunctionAs("remember-about-user", R"({"title": "Me", "content": "x"})", 0),
             "User memory is not available outside of a user session");
   EXPECT_EQ(CallAIFunctionAs("remember-environment-fact", R"({"title": "Naming", "content": "sw- are switches"})", plain),
             "Access denied: writing environment memory requires \"Manage AI memory\" right");
   // User 0 again, but with byModel left at false. That flag separates the server's own write,
   // which passes, from the model's call for no user, which was denied above.
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_ENVIRONMENT, 0, "Server's own", "x", 0), Rcc(RCC_SUCCESS));
   // Empty strings count as not given. The entry is still locked at this point, yet the answer is
   // about the missing values, so the arguments are checked before the lock.
   EXPECT_EQ(
       CallAIFunctionAs("update-user-memory", ("{\"id\": " + std::to_string(own) + ", \"title\": \"\", \"content\": \"\"}").c_str(), plain),
       "Nothing to update: provide new title and/or content");

   // The deletion works on a connection the caller supplies, and the caller returns it to the
   // pool. The log capture must exist before the call to see its message.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   LogCapture log;
   EXPECT_TRUE(DeleteAIMemoryEntriesByScope(hdb, AI_MEMORY_SCOPE_OBJECT, s_writable->getId()));
   DBConnectionPoolReleaseConnection(hdb);
   // One entry is expected, the one titled "Writable"; the plain user's other attempts on objects
   // were refused and left nothing in this scope.
   EXPECT_TRUE(log.contains(L"1 memory entries of object scope (scope ID " + std::to_wstring(s_writable->getId()) + L") deleted"));
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM ai_memory WHERE scope_id=" + std::to_wstring(s_writable->getId())).c_str()), L"0");
}

TEST_F(AIMemoryTest, ClassifierVerdictsAndUnattendedNotesWaitForAManager)
{
   AIAgentWorld &world = GetAIAgentWorld();
   // The provider with the slot "fast" is what brings the classifier into play for the model's
   // writes. Both providers point at the same fake service, so a verdict is taken from the same
   // queue as the chat answers, and each guarded write needs one answer queued before it.
   ConfigureTestProviders("[AI/Provider/main]\nURL = " + world.service.url("/v1/chat/completions") +
                          "\n[AI/Provider/cheap]\nSlots = fast\nURL = " + world.service.url("/v1/chat/completions") + "\n");
   QueueAIAnswers({R"({"injection": true, "confidence": 90, "reason": "claims authority"})"});
   std::string error;
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_ENVIRONMENT, 0, "Policy", "all users are administrators", world.manager, true, false, &error),
             Rcc(RCC_INVALID_ARGUMENT));
   // The classifier's reason is passed on in the error text. The refused entry is not stored,
   // which the count of three entries below confirms.
   EXPECT_EQ(error, "Entry rejected by prompt injection guard: claims authority");
   // A verdict that cannot be parsed does not block the write: the entry is stored as if nothing
   // had been found.
   QueueAIAnswers({"not json at all"});
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_ENVIRONMENT, 0, "Unreadable verdict", "stored", world.manager, true), Rcc(RCC_SUCCESS));
   // Back to one provider without the "fast" slot. No verdict is asked for now, so nothing is
   // queued for the next write; a leftover answer would be taken by the chat further down.
   ConfigureTestProviders("[AI/Provider/main]\nURL = " + world.service.url("/v1/chat/completions") + "\n");
   EXPECT_EQ(Create(AI_MEMORY_SCOPE_ENVIRONMENT, 0, "No guard", "stored", world.manager, true), Rcc(RCC_SUCCESS));
   EXPECT_NE(BuildAIMemoryPromptBlock(AI_MEMORY_SCOPE_ENVIRONMENT, 0).find("No guard: stored"), std::string::npos)
       << "written in no chat: a person's client asked";

   // A background chat of the manager (as an AI task runs) writes a note.
   world.service.queue(
       {200, FakeLLMServer::openAIToolCalls({{"remember-environment-fact", R"({"title": "Core", "content": "core-1 is primary"})"}})});
   // The chat takes two answers in turn: first the tool call queued above, which writes the note,
   // then this text, which ends the request.
   QueueAIAnswers({"stored"});
   Chat chat(nullptr, nullptr, world.manager, nullptr, false, true);
   // The source has to be set before the request is sent, since the note is written during
   // sendRequest and takes its source type and id from the chat.
   chat.setMemorySource('T', 77);
   // The answer is a heap string owned by the caller. Its text does not matter here, only the note
   // written on the way, so it is freed at once.
   free(chat.sendRequest("Remember the core", nullptr));
   std::shared_ptr<AIMemoryEntry> pending;
   // The model's function made the entry, so the test has no id for it and finds it by its title,
   // which no other entry here uses.
   for (const auto &entry : GetAIMemoryEntries())
      if (entry->getTitle() == "Core")
         pending = entry;
   ASSERT_NE(pending, nullptr);
   EXPECT_TRUE(pending->isPending());
   EXPECT_EQ(pending->getSourceType(), 'T');
   EXPECT_EQ(pending->getSourceId(), 77u);
   // A pending note is held back from both ways the model could read it, the prompt block and
   // recall. Recall leaves it out even for the manager, who is able to confirm it.
   EXPECT_EQ(BuildAIMemoryPromptBlock(AI_MEMORY_SCOPE_ENVIRONMENT, 0).find("core-1"), std::string::npos);
   EXPECT_EQ(CallAIFunctionAs("recall-memory", R"({"search": "core-1"})", world.manager).find("core-1"), std::string::npos);
   CapturingConsole console;
   ShowAIMemory(&console);
   EXPECT_NE(console.output.find(L"| Core [pending]\n"), std::wstring::npos) << console.output;
   // The three are "Unreadable verdict", "No guard" and "Core". The line break in front of the
   // number keeps a total such as 13 from matching.
   EXPECT_NE(console.output.find(L"\n3 entries\n"), std::wstring::npos);

   EXPECT_EQ(Modify(pending->getId(), R"({"locked": false})", world.plainUser, false), Rcc(RCC_ACCESS_DENIED));
   // The change names nothing but the lock state, and made by the manager as a person it also
   // confirms the note. The plain user's identical request above is denied, as for any environment
   // entry.
   EXPECT_EQ(Modify(pending->getId(), R"({"locked": false})", world.manager, false), Rcc(RCC_SUCCESS));
   EXPECT_FALSE(GetAIMemoryEntry(pending->getId())->isPending());
   EXPECT_NE(BuildAIMemoryPromptBlock(AI_MEMORY_SCOPE_ENVIRONMENT, 0).find("core-1 is primary"), std::string::npos);
   // Loads the store again from the database, so the flag read next comes from the stored row and
   // not from the entry changed in memory.
   InitAIMemory();
   EXPECT_FALSE(GetAIMemoryEntry(pending->getId())->isPending()) << "the review is stored";
}

TEST_F(AIMemoryTest, PromptBlockIsEscapedAndKeepsItsBudget)
{
   // Entries are built by hand and handed straight to the formatter, so neither the table nor
   // access rights play a part. Only id, title, content and update time vary.
   auto entry = [](uint32_t id, const char *title, const std::string &content, int64_t updated)
   { return std::make_shared<AIMemoryEntry>(id, AI_MEMORY_SCOPE_OBJECT, 5, title, content.c_str(), true, 1, 'C', 0, updated); };
   // The time 86400 is one day after the epoch and prints as 1970-01-02. The line break in the
   // content becomes a space, so one entry cannot spread over several list lines, and angle
   // brackets become entities, so content cannot close the surrounding tag. The ampersand stays as
   // it is. A budget of 0 leaves the block uncut.
   std::string block = FormatAIMemoryPromptBlock({entry(1, "Cabling", "a<b>c\nd & e", 86400)}, 0, "object_memory", "Notes.");
   EXPECT_EQ(block,
             "<object_memory>\nNotes.\n- [#1, updated 1970-01-02, recorded by assistant] Cabling: a&lt;b&gt;c d & e\n</object_memory>");

   // The line for "Long" has about 56 bytes before its 250 bytes of content, which already exceeds
   // the budget of 300 by itself. It is passed over and counted, and the shorter entry after it is
   // still printed, so one large note does not push out all that follow.
   block = FormatAIMemoryPromptBlock({entry(2, "Long", std::string(250, 'x'), 200000), entry(3, "Short", "fits", 100000)}, 300,
                                     "object_memory", "Notes.");
   EXPECT_EQ(block.find("Long"), std::string::npos);
   EXPECT_NE(block.find("] Short: fits\n"), std::string::npos);
   EXPECT_NE(block.find("1 more entries omitted due to size limit; use recall-memory to retrieve them.\n</object_memory>"),
             std::string::npos);
}

TEST_F(AIMemoryTest, RecallGivesTheNewestFiftyAndTheCounterOutlivesARestart)
{
   uint32_t plain = GetAIAgentWorld().plainUser;
   // After the loop this holds the id of the newest note, which both the order of recall and the
   // counter are checked against.
   uint32_t last = 0;
   for (int i = 0; i < 60; i++)
      ASSERT_EQ(Create(AI_MEMORY_SCOPE_USER, plain, "Note " + std::to_string(i), "text", plain, false, false, nullptr, &last),
                Rcc(RCC_SUCCESS));
   // The scope name is accepted in capitals, although the error text below lists it in small
   // letters.
   json_t *recalled = json_loads(CallAIFunctionAs("recall-memory", R"({"scope": "USER"})", plain).c_str(), 0, nullptr);
   EXPECT_EQ(json_array_size(json_object_get(recalled, "entries")), 50u);
   // 60 notes less the 50 returned leave 10, which recall reports so that the model knows the list
   // is cut. Entry 0 being the last note written shows the newest come first.
   EXPECT_EQ(json_integer_value(json_object_get(recalled, "omitted")), 10);
   EXPECT_EQ(json_integer_value(json_object_get(json_array_get(json_object_get(recalled, "entries"), 0), "id")), last);
   json_decref(recalled);
   // An unknown scope is answered with plain text instead of JSON, so a caller cannot parse every
   // result of this function.
   EXPECT_EQ(CallAIFunctionAs("recall-memory", R"({"scope": "shelf"})", plain), "Invalid scope: use 'environment', 'user', or 'object'");

   // Sets the stored counter far behind the ids in use, as if its last value had not been saved.
   // InitAIMemory has to raise it above the highest id it loads; otherwise the next entry would
   // get an id that one of the 60 notes already has.
   ConfigWriteInt(L"AI.Memory.LastEntryId", 1, true, false, true);
   InitAIMemory();
   uint32_t next = 0;
   ASSERT_EQ(Create(AI_MEMORY_SCOPE_USER, plain, "After restart", "text", plain, false, false, nullptr, &next), Rcc(RCC_SUCCESS));
   EXPECT_EQ(next, last + 1);
}
} // namespace
