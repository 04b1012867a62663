// The automatic binding changes of scripts on a container: refused without
// the modify right before the argument is looked at, audited when made, and
// a new filter left for the object's next save.
#include <ovcore-classes-autobind-script.h>
#include <ovcore-classes-container.h>
#include <ovcore-objects-changes.h>

#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Grants or refuses everything and keeps the audit texts.
class RecordingContext : public OVSL_SecurityContext
{
 public:
   // The record list is borrowed and must outlive the context. In the test it is declared before
   // the VM, and so is destroyed after it.
   RecordingContext(bool allowed, std::vector<std::wstring> *records) : m_allowed(allowed), m_records(records) {}
   // The answer is the same for every object and right, so one flag decides whether the script may
   // make the change.
   bool validateAccess(int32_t, uint64_t, const void *) override { return m_allowed; }
   void writeAuditLog(const wchar_t *, bool, uint32_t, const wchar_t *, const wchar_t *, char, const wchar_t *text) override
   {
      m_records->push_back(text);
   }

 private:
   bool m_allowed;
   std::vector<std::wstring> *m_records;
};

// A null value is spelled out as "null", which lets the table tell it from the "false" of a
// refused call.
std::wstring Shown(OVSL_Value *value)
{
   return value->isNull() ? L"null" : value->getValueAsCString();
}
} // namespace

TEST(AutoBindScriptHelpers, ChangesNeedModifyAndAreAudited)
{
   // The two rows with a null filter argument differ only in the right: with it the call fails
   // with OVSL_ERR_NOT_STRING, without it the call succeeds and returns false. A null result means
   // that no value is checked, and a null record that nothing may be audited or changed.
   struct
   {
      const char *what;
      bool allowed;
      bool filter;         // setAutoBindScript, else setAutoBindMode(true, false)
      const wchar_t *text; // the filter argument; null: a null value
      int error;
      const wchar_t *result;
      const wchar_t *record;
   } cases[] = {
       {"mode", true, false, nullptr, OVSL_ERR_SUCCESS, L"null", L"Object racks modified by script (setAutoBindMode called)"},
       {"mode refused", false, false, nullptr, OVSL_ERR_SUCCESS, L"false", nullptr},
       {"filter", true, true, L"return true;", OVSL_ERR_SUCCESS, L"null", L"Object racks modified by script (setAutoBindScript called)"},
       {"filter refused, argument not looked at", false, true, nullptr, OVSL_ERR_SUCCESS, L"false", nullptr},
       {"filter that is no text", true, true, nullptr, OVSL_ERR_NOT_STRING, nullptr, nullptr},
   };
   for (const auto &c : cases)
   {
      auto container = std::make_shared<Container>();
      container->setName(L"racks");
      // Starts with unbinding on and binding off, the opposite of what the script sets, so that
      // the mode change is visible.
      container->setAutoBindMode(0, false, true);
      // Naming the container and setting its mode mark it as modified. Completing a save clears
      // that, so the last check sees only what the script call did.
      container->endSave(container->beginSave()); // as saved
      std::vector<std::wstring> records;
      OVSL_VM vm;
      vm.setSecurityContext(new RecordingContext(c.allowed, &records));
      OVSL_Value *result = nullptr;
      int error;
      if (c.filter)
      {
         // createValue() without an argument makes a null value, which is still a valid object to
         // pass and release.
         OVSL_Value *argument = (c.text != nullptr) ? vm.createValue(c.text) : vm.createValue();
         error = SetAutoBindFilterFromScript(*container, *container, argument, &result, &vm);
         vm.releaseValue(argument);
      }
      else
      {
         OVSL_Value *bind = vm.createValue(true);
         OVSL_Value *unbind = vm.createValue(false);
         error = SetAutoBindModeFromScript(*container, *container, bind, unbind, &result, &vm);
         vm.releaseValue(bind);
         vm.releaseValue(unbind);
      }
      EXPECT_EQ(error, c.error) << c.what;
      if (c.result != nullptr)
      {
         ASSERT_NE(result, nullptr) << c.what;
         EXPECT_EQ(Shown(result), c.result) << c.what;
         vm.releaseValue(result);
      }
      EXPECT_EQ(records.size(), (c.record != nullptr) ? 1u : 0u) << c.what;
      if (c.record != nullptr && !records.empty())
      {
         EXPECT_EQ(records[0], c.record) << c.what;
      }
      // An audit record is expected exactly where a change is, so its presence stands for both.
      bool changed = (c.record != nullptr);
      // A new filter must not switch binding on: in the filter rows the bind bit stays off as set
      // up above.
      EXPECT_EQ(container->isAutoBindEnabled(0), changed && !c.filter) << c.what;
      EXPECT_EQ(container->getAutoBindFilterSource(0) != nullptr, changed && c.filter) << c.what;
      EXPECT_EQ((container->getModified() & CHANGE_CLASS_DATA) != 0, changed) << c.what << ": saved with the object";
   }
}
