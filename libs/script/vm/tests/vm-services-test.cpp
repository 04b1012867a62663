// What a VM offers native code: access checks and audit records through the
// security context, and formatted output through the environment.
#include "vm-test-helpers.h"
#include <memory>
#include <vector>

namespace
{
struct AuditRecord
{
   std::string subsystem;
   bool success;
   uint32_t objectId;
   std::string oldValue;
   std::string newValue;
   char valueType;
   std::string text;
};

// A null pointer becomes the text "(null)", so a record can tell a missing value from an empty
// string.
std::string Text(const wchar_t *text)
{
   return (text != nullptr) ? Narrow(text) : "(null)";
}

// Grants only subsystem 1 and records every audit entry.
class RecordingContext : public OVSL_SecurityContext
{
 public:
   // Borrowed from the test: the VM takes over the context itself, so the records are kept outside
   // it.
   std::vector<AuditRecord> *records;

   explicit RecordingContext(std::vector<AuditRecord> *target) : records(target) {}
   // The subsystem alone decides; the access mask and the object play no part.
   bool validateAccess(int32_t subsystem, uint64_t access, const void *object) override { return subsystem == 1; }
   void writeAuditLog(const wchar_t *subsystem, bool success, uint32_t objectId, const wchar_t *oldValue, const wchar_t *newValue,
                      char valueType, const wchar_t *text) override
   {
      records->push_back({Text(subsystem), success, objectId, Text(oldValue), Text(newValue), valueType, Text(text)});
   }
};

// Appends each print, so the text of several printf calls can be checked as one string.
class CapturingEnvironment : public OVSL_Environment
{
 public:
   std::string output;
   void print(const wchar_t *text) override { output += Text(text); }
};
} // namespace

TEST(VMServices, AccessAndAuditGoThroughTheSecurityContext)
{
   OVSL_VM vm;
   // Without a context, access is granted even to subsystem 2, which RecordingContext refuses
   // below. The audit call that follows must return although nothing receives the entry.
   EXPECT_TRUE(vm.validateAccess(2, 0xFF, nullptr));
   vm.writeAuditLog(L"objects", true, 1, L"nothing %d", 1);

   std::vector<AuditRecord> records;
   vm.setSecurityContext(new RecordingContext(&records));
   EXPECT_TRUE(vm.validateAccess(1, 0xFF, nullptr));
   EXPECT_FALSE(vm.validateAccess(2, 0xFF, nullptr));

   vm.writeAuditLog(L"objects", true, 7, L"renamed %ls to %d", L"a", 5);
   // The format is wide, yet %s takes a narrow string here, while %ls in the call above takes a
   // wide one.
   vm.writeAuditLogWithValues(L"config", false, 9, L"old", L"new", 'T', L"changed %s", "x");
   // A wrong count ends the test here, because the checks below index both entries.
   ASSERT_EQ(records.size(), 2u);
   EXPECT_EQ(records[0].subsystem, "objects");
   EXPECT_TRUE(records[0].success);
   EXPECT_EQ(records[0].objectId, 7u);
   // writeAuditLog takes no values, so the context gets null for the old one and 0 as the value
   // type.
   EXPECT_EQ(records[0].oldValue, "(null)");
   EXPECT_EQ(records[0].valueType, 0);
   EXPECT_EQ(records[0].text, "renamed a to 5");
   EXPECT_EQ(records[1].oldValue, "old");
   EXPECT_EQ(records[1].newValue, "new");
   EXPECT_EQ(records[1].valueType, 'T');
   EXPECT_EQ(records[1].text, "changed x");

   // Replacing the context deletes the old one; none means everything is allowed.
   vm.setSecurityContext(nullptr);
   EXPECT_TRUE(vm.validateAccess(2, 0xFF, nullptr));
}

TEST(VMServices, PrintfGoesToTheEnvironment)
{
   auto env = new CapturingEnvironment();
   OVSL_VM vm(env);
   vm.printf(L"%ls=%d;", L"x", 42);
   // Longer than one printf passes on: 8191 of the 10000 characters arrive, which with the 5 of
   // "x=42;" makes 8196.
   std::wstring longText(10000, L'a');
   vm.printf(L"%ls", longText.c_str());
   EXPECT_EQ(env->output.substr(0, 5), "x=42;");
   EXPECT_EQ(env->output.size(), 5u + 8191u);
}

namespace
{
// hostTag(): the number the host put behind the VM's user data.
int HostTag(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(*static_cast<const int32_t *>(vm->getUserData()));
   return 0;
}

class HostEnvironment : public OVSL_Environment
{
 public:
   HostEnvironment()
   {
      // Static, so the table still exists after the constructor has returned.
      static const OVSL_ExtFunction functions[] = {{"hostTag", HostTag, 0, false}};
      registerFunctionSet(1, functions);
   }
};
} // namespace

TEST(VMServices, HostFunctionsReadTheUserDataOfTheRunningVM)
{
   std::unique_ptr<OVSL_VM> vm(CompileVM("return hostTag();", new HostEnvironment()));
   ASSERT_NE(vm, nullptr);
   // HostTag reads through this pointer, so setUserData has to come before the first run.
   EXPECT_EQ(vm->getUserData(), nullptr);
   // The VM gets only the addresses, so both variables must live until the last run ends.
   int32_t first = 17, second = 42;
   vm->setUserData(&first);
   EXPECT_EQ(Outcome(vm.get(), vm->run()), "17");
   vm->setUserData(&second);
   EXPECT_EQ(Outcome(vm.get(), vm->run()), "42") << "the pointer is the host's and may change between runs";
}
