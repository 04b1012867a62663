// The tree, users and script runner the NetObj script tests share.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "object-script-run.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-users.h>
#include <ovcore-server.h>

#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovthreadpool.h>

#include <cstring>

// Builds a small object tree around each test, runs scripts on it and judges a run by its result,
// its security log line and its audit records together. The suite setup starts the main pool and
// the identifier table and makes two users, whose identifiers stay in static fields for later
// suites. Run turns the user kind into a security context and hands object and script to the
// runner. CheckCase wraps such a run and then tears the tree down and builds it again, so no row
// of a table sees what an earlier row changed.
uint32_t NetObjScriptTest::s_operator = 0;
uint32_t NetObjScriptTest::s_viewer = 0;

// Location changes write their history on the main pool.
void NetObjScriptTest::SetUpTestSuite()
{
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   ASSERT_TRUE(InitIdTable());
   // The suites of derived fixtures run this setup again in the same process, so a nonzero
   // identifier means that both users were already made and must not be made twice.
   if (s_operator == 0)
   {
      ASSERT_EQ(CreateNewUser(L"script-operator", false, &s_operator), static_cast<uint32_t>(RCC_SUCCESS));
      ASSERT_EQ(CreateNewUser(L"script-viewer", false, &s_viewer), static_cast<uint32_t>(RCC_SUCCESS));
   }
}

void NetObjScriptTest::TearDownTestSuite()
{
   ThreadPoolDestroy(g_mainThreadPool);
   g_mainThreadPool = nullptr;
}

void NetObjScriptTest::SetUp()
{
   site = Insert(std::make_shared<Container>(L"site"));
   node = Insert(std::make_shared<Node>(L"switch", Address(L"10.60.0.1"), 0));
   InetAddressList addresses;
   addresses.add(Address(L"10.60.0.1", 24));
   port = Insert(std::make_shared<Interface>(L"ge-1", L"ge-1", nullptr, 1, addresses, 6, 0));
   spareNode = Insert(std::make_shared<Node>(L"spare-node", Address(L"10.60.0.2"), 0));
   spare = Insert(std::make_shared<Container>(L"spare"));
   subnet = Insert(std::make_shared<Subnet>(Address(L"10.60.0.0", 24), 0, true));
   ASSERT_TRUE(NetObj::linkObjects(site, node));
   ASSERT_TRUE(NetObj::linkObjects(node, port));
   node->setCustomAttribute(L"site", SharedString(L"north"), 0, StateChange::IGNORE);
   for (const std::shared_ptr<NetObj> &object : std::initializer_list<std::shared_ptr<NetObj>>{site, node, port, spareNode, spare, subnet})
   {
      // Rights are entered on each object by itself, so a test can replace the entry of one object
      // and leave the others as they are.
      object->setUserAccess(s_operator, UINT64_MAX);
      object->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
   }
}

void NetObjScriptTest::TearDown()
{
   ResetObjectStore();
   ClearTables({L"maintenance_journal", L"images"});
}

void NetObjScriptTest::CheckCase(const char *what, ScriptUser user, const std::function<std::wstring()> &run, const wchar_t *expected,
                                 const wchar_t *audit)
{
   {
      // The recorder and the log capture live in this inner block so that they are gone before the
      // tree is rebuilt below and hold only what the script caused.
      AuditRecorder recorder;
      LogCapture log(7);
      std::wstring result = run();
      EXPECT_EQ(result, expected) << what;
      // Only false or null counts as a refusal: a viewer's row that ends in "error 17" expects no
      // security line. The comparison works both ways, so a stray line on an allowed call fails
      // too.
      bool refused = (user == ScriptUser::VIEWER) && ((result == L"false") || (result == L"null"));
      EXPECT_EQ(log.contains(SECURITY_LINE), refused) << what;
      std::vector<std::shared_ptr<OVCPMessage>> records = recorder.records();
      if (audit == nullptr)
      {
         EXPECT_TRUE(records.empty()) << what << "\n" << recorder.dump();
      }
      else
      {
         EXPECT_EQ(records.size(), 1u) << what << "\n" << recorder.dump();
         EXPECT_TRUE(recorder.contains(audit)) << what << "\n" << recorder.dump();
      }
   }
   // From here the fields point to new objects. A caller has to read them inside run, since a
   // pointer copied before an earlier call still names an object of the old tree.
   TearDown();
   SetUp();
}

void NetObjScriptTest::CheckCase(const ScriptCase &c)
{
   CheckCase(c.what, c.user, [&] { return Run(c.source, Named(c.on), c.user, (c.other != nullptr) ? Named(c.other) : nullptr); }, c.expected,
             c.audit);
}

std::shared_ptr<NetObj> NetObjScriptTest::Named(const char *name) const
{
   const std::pair<const char *, std::shared_ptr<NetObj>> objects[] = {{"site", site}, {"switch", node}, {"ge-1", port},
                                                                       {"spare-node", spareNode}, {"spare", spare}, {"subnet", subnet}};
   for (const auto &entry : objects)
      if (strcmp(entry.first, name) == 0)
         return entry.second;
   // An unknown name gives null, so a misspelt row runs without its object.
   return nullptr;
}

std::wstring NetObjScriptTest::Run(const wchar_t *source, const std::shared_ptr<NetObj> &object, ScriptUser user,
                                   const std::shared_ptr<NetObj> &other)
{
   OVSL_SecurityContext *context =
       (user == ScriptUser::NONE) ? nullptr : new OVSL_UserSecurityContext((user == ScriptUser::OPERATOR) ? s_operator : s_viewer, L"test", 0);
   return RunObjectScript(source, object, context,
                          [&other](OVSL_VM *vm)
                          {
                             if (other != nullptr)
                                vm->setGlobalVariable(OVSL_Identifier("$other"), other->createOVSLObject(vm));
                          });
}
