// The security contexts of scripts on a database made by the creation
// script: what a user context grants and refuses, the read-only mask, and
// the audit rows a script writes with and without a session.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-datacoll.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Subsystem numbers passed to validateAccess. The cases also use 2, which is neither, to show that
// a user context refuses it.
constexpr int OBJECT_RIGHTS = 0;
constexpr int SYSTEM_RIGHTS = 1;

class ScriptSecurity : public testing::Test
{
 protected:
   // The identifier table comes first because creating a user needs a new identifier. The user is
   // then given system rights 0x300, against which the cases test 0x300 as held and 0x301 as one
   // bit too many.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_EQ(CreateNewUser(L"context-user", false, &s_user), static_cast<uint32_t>(RCC_SUCCESS));
      json_t *json = json_loads(R"({"systemRights":"0x300"})", 0, nullptr);
      json_t *before = nullptr;
      json_t *after = nullptr;
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(s_user, json, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(json);
      // The call hands back the user's state before and after the change, and the caller releases
      // both.
      json_decref(before);
      json_decref(after);
      // Audit records reach the table through the writer, so it has to run before a script writes
      // one.
      StartDBWriter();
   }
   static void TearDownTestSuite()
   {
      StopDBWriter();
      ShutdownUsers();
   }
   void SetUp() override
   {
      // Each test gets a new object on which the user holds read and SNMP read but not modify; the
      // object cases rest on that.
      m_object = std::make_shared<TestObject>(4300, L"guarded");
      m_object->setUserAccess(s_user, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP);
   }

   // The workstation, session and user of the row the record written last
   // became.
   static std::wstring LastAuditRow()
   {
      // Stopping the writer makes it finish its queue, so the row is in the table before it is
      // queried. It is started again at once for the next record.
      StopDBWriter();
      StartDBWriter();
      std::wstring id = std::to_wstring(GetLastAuditRecordId());
      return QueryValue((L"SELECT workstation FROM audit_log WHERE record_id=" + id).c_str()) + L" " +
             QueryValue((L"SELECT session_id FROM audit_log WHERE record_id=" + id).c_str()) + L" " +
             QueryValue((L"SELECT user_id FROM audit_log WHERE record_id=" + id).c_str()) + L" " +
             QueryValue((L"SELECT message FROM audit_log WHERE record_id=" + id).c_str());
   }

   static uint32_t s_user;
   std::shared_ptr<TestObject> m_object;
};

uint32_t ScriptSecurity::s_user = 0;
} // namespace

TEST_F(ScriptSecurity, EachContextGrantsExactlyItsRights)
{
   // One context has a workstation and a session, the other the user alone, as for a scheduled
   // script. Their access decisions must not differ, but their audit rows do.
   OVSL_UserSecurityContext user(s_user, L"desk", 12);
   OVSL_UserSecurityContext scheduled(s_user);
   OVSL_ReadOnlySecurityContext readOnly;
   // A refusal logs the whole requested mask, not just the missing part: read (0x1) with modify
   // (0x2) appears as 0x3 although read is held.
   const std::wstring userLine = L"Access denied: user " + std::to_wstring(s_user) + L", object guarded [4300], required access ";
   // The read-only mask is probed at its edge. 0x30011 is granted in full, while 0x30019 adds the
   // single bit 0x8 and is refused, even without an object. Where line is empty, a refusal must
   // happen silently.
   struct
   {
      const char *what;
      OVSL_SecurityContext *context;
      int subsystem;
      uint64_t access;
      bool withObject;
      bool granted;
      std::wstring line; // the one line a refusal writes; empty: none
   } cases[] = {
       {"user: a right held", &user, OBJECT_RIGHTS, OBJECT_ACCESS_READ, true, true, L""},
       {"user: every right held", &scheduled, OBJECT_RIGHTS, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP, true, true, L""},
       {"user: one right missing", &user, OBJECT_RIGHTS, OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, true, false,
        userLine + L"0x0000000000000003"},
       {"user: no object", &user, OBJECT_RIGHTS, OBJECT_ACCESS_READ, false, false, L""},
       {"user: system rights held", &user, SYSTEM_RIGHTS, 0x300, false, true, L""},
       {"user: a system right missing", &scheduled, SYSTEM_RIGHTS, 0x301, false, false, L""},
       {"user: another subsystem", &user, 2, OBJECT_ACCESS_READ, true, false, L""},
       {"read-only: the read mask", &readOnly, OBJECT_RIGHTS, 0x30011, true, true, L""},
       {"read-only: read and SNMP read", &readOnly, OBJECT_RIGHTS, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_SNMP, false, true, L""},
       {"read-only: modify", &readOnly, OBJECT_RIGHTS, OBJECT_ACCESS_MODIFY, true, false,
        L"Read-only script access denied: object guarded [4300], required access 0x0000000000000002"},
       {"read-only: a bit past the mask", &readOnly, OBJECT_RIGHTS, 0x30019, false, false,
        L"Read-only script access denied: object (null) [0], required access 0x0000000000030019"},
       {"read-only: system rights", &readOnly, SYSTEM_RIGHTS, 0x1, false, false, L""},
   };
   for (const auto &c : cases)
   {
      // A new capture for each case keeps refusals of earlier cases out of the counts.
      LogCapture log(7);
      EXPECT_EQ(c.context->validateAccess(c.subsystem, c.access, c.withObject ? m_object.get() : nullptr), c.granted) << c.what;
      // Counting the bare word catches a second or differently worded refusal that the check for
      // the exact line would miss.
      EXPECT_EQ(log.count(L"denied"), c.line.empty() ? 0u : 1u) << c.what << "\n" << log.dump();
      if (!c.line.empty())
         EXPECT_EQ(log.count(c.line), 1u) << c.what << "\n" << log.dump();
   }
   EXPECT_EQ(user.getUserId(), s_user);
   // The read-only context stands for no user and reports 0.
   EXPECT_EQ(readOnly.getUserId(), 0u);
}

TEST_F(ScriptSecurity, AuditRowsCarryTheSessionOrTheUserAlone)
{
   const std::wstring user = std::to_wstring(s_user);
   struct
   {
      const char *what;
      OVSL_SecurityContext *context; // the VM owns it
      // Workstation, session, user and message joined by spaces, as LastAuditRow builds them.
      // Without a session the first two read SYSTEM and -1.
      std::wstring row;
   } cases[] = {
       {"a session's script", new OVSL_UserSecurityContext(s_user, L"desk-7", 12), L"desk-7 12 " + user + L" Object guarded modified by script"},
       {"a scheduled script", new OVSL_UserSecurityContext(s_user), L"SYSTEM -1 " + user + L" Object guarded modified by script"},
   };
   for (const auto &c : cases)
   {
      OVSL_VM vm;
      // The context passes to the VM here, so the pointer in the case must not be used or deleted
      // after this iteration.
      vm.setSecurityContext(c.context);
      vm.writeAuditLog(L"OBJECTS", true, 4300, L"Object %ls modified by script", L"guarded");
      EXPECT_EQ(LastAuditRow(), c.row) << c.what;
   }

   // Neither a VM without a context nor one with the read-only context may write an audit record.
   // Both calls would move the last record id, so one comparison at the end covers the two.
   int32_t before = GetLastAuditRecordId();
   OVSL_VM unrestricted;
   unrestricted.writeAuditLog(L"OBJECTS", true, 4300, L"Object %ls modified by script", L"guarded");
   unrestricted.setSecurityContext(new OVSL_ReadOnlySecurityContext());
   unrestricted.writeAuditLog(L"OBJECTS", true, 4300, L"Object %ls modified by script", L"guarded");
   EXPECT_EQ(GetLastAuditRecordId(), before);
}
