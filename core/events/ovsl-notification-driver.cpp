// The script notification driver: the channel's configuration compiled as a script, run in a
// fresh VM for each message with recipient, subject, message and event, its result mapped.
#include "notification-channel.h"

#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-item-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-server.h"
#include "ovcore-script-objects-vm.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

namespace
{
const OVSL_Identifier s_recipientName("$RECIPIENT");
const OVSL_Identifier s_subjectName("$SUBJECT");
const OVSL_Identifier s_messageName("$MESSAGE");

// The script's result as a driver result: null delivered, false or zero
// failed, a positive 32-bit number a retry after so many seconds, anything
// else delivered.
int MapScriptResult(const OVSL_Value *result, const wchar_t *channelName)
{
   // Tested first, since the checks below dereference the result.
   if (result == nullptr || result->isNull())
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 6, L"OVSL script in channel \"%ls\" returned success (null)", channelName);
      return 0;
   }
   // Compared as a real number, so 0.0 fails like 0 while 0.5 does not count as failure.
   if ((result->isBoolean() && !result->isTrue()) || (result->isNumeric() && result->getValueAsReal() == 0))
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 5, L"OVSL script in channel \"%ls\" returned failure (false)", channelName);
      return -1;
   }
   // A script returning 60 asks for a retry in 60 seconds; one returning -5 passes this test and
   // the one above and ends as delivered.
   if (result->isInteger() && result->getValueAsInt32() > 0)
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 5, L"OVSL script in channel \"%ls\" returned retry in %d seconds", channelName,
                      result->getValueAsInt32());
      return result->getValueAsInt32();
   }
   ovlog_debug_tag(NC_DEBUG_TAG, 6, L"OVSL script in channel \"%ls\" returned success", channelName);
   return 0;
}

// Missing text becomes a script null, not an empty string, so the variable is set either way.
OVSL_Value *TextValue(OVSL_VM *vm, const wchar_t *text)
{
   return (text != nullptr) ? vm->createValue(text) : vm->createValue();
}

// The item behind the event, or null when there is no event, its item id is 0 or the object
// collects no data. It dereferences message.object, so the caller checks that first.
std::shared_ptr<DCObjectInfo> EventItemDescriptor(const NCMessage &message)
{
   if (message.event == nullptr || message.event->getDciId() == 0 || !message.object->isDataCollectionTarget())
      return nullptr;
   return FindEventItemDescriptor(*message.object, message.event->getDciId());
}

// Delivers a message by running the channel's script; every message gets a
// fresh VM, so scripts keep no state between messages.
class OVSLDriver : public NCDriver
{
   // Owned and deleted with the driver, which is why copying is disabled: two copies would delete
   // the same program.
   OVSL_Program *m_program;

 public:
   explicit OVSLDriver(OVSL_Program *program) : m_program(program) {}
   OVSLDriver(const OVSLDriver &) = delete;
   OVSLDriver &operator=(const OVSLDriver &) = delete;
   ~OVSLDriver() override { delete m_program; }

   int send(const NCMessage &message) override;
   // Reports healthy without running the script; a failing script shows only in the result of
   // send.
   bool checkHealth() override { return true; }
};

// A VM that cannot be created and a script that stops with an error both give -1, the same result
// as a script returning false.
int OVSLDriver::send(const NCMessage &message)
{
   std::shared_ptr<DCObjectInfo> dci = (message.object != nullptr) ? EventItemDescriptor(message) : nullptr;
   ScriptVMHandle handle = CreateServerScriptVM(m_program, message.object, dci);
   if (!handle.isValid())
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"Failed to load compiled OVSL script into VM for channel \"%ls\"", message.channelName);
      return -1;
   }
   // Owned from here on, so the early return below frees the VM too.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   // The script object wraps the copy without owning it.
   std::unique_ptr<Event> event((message.event != nullptr) ? new Event(*message.event) : nullptr);
   // For a message without an event this global is not set here, unlike the three below, which are
   // set to null when their text is missing.
   if (event != nullptr)
      SetEventScriptGlobal(vm.get(), event.get());
   vm->setGlobalVariable(s_recipientName, TextValue(vm.get(), message.wideRecipient));
   vm->setGlobalVariable(s_subjectName, TextValue(vm.get(), message.wideSubject));
   vm->setGlobalVariable(s_messageName, TextValue(vm.get(), message.wideBody));
   ovlog_debug_tag(NC_DEBUG_TAG, 7, L"Executing OVSL script for channel \"%ls\", recipient=\"%ls\", subject=\"%ls\"", message.channelName,
                   (message.wideRecipient != nullptr) ? message.wideRecipient : L"",
                   (message.wideSubject != nullptr) ? message.wideSubject : L"");
   if (!vm->run())
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"OVSL script execution error in channel \"%ls\": %ls", message.channelName,
                      vm->getErrorText());
      return -1;
   }
   // Mapped to a plain number while the VM that supplies the result still exists.
   int rc = MapScriptResult(vm->getResult(), message.channelName);
   // Destroyed explicitly because locals go in reverse order: the event copy, declared later,
   // would otherwise be freed while the VM's script object still points to it.
   vm.reset();
   return rc;
}
} // namespace

// Reads and compiles the script once, so changed text takes effect only in a new instance. Null
// means no driver was made, with the reason in the log.
NCDriver *CreateOVSLDriverInstance(Config *config, NCDriverStorageManager *)
{
   const wchar_t *source = config->getValue(L"/Configuration");
   if (source == nullptr || *source == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"OVSL script not specified for notification channel");
      return nullptr;
   }
   OVSL_CompilationDiagnostic diag;
   // Stays in the log message as the line number if the compiler reports none.
   diag.errorLineNumber = -1;
   OVSL_Program *program;
   {
      // The block ends the environment's life right after compilation; the program outlives it.
      OVSL_ServerEnv env(false);
      program = OVSLCompile(source, &env, &diag);
   }
   if (program == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, NC_DEBUG_TAG, L"OVSL script compilation error for notification channel at line %d: %ls",
                      diag.errorLineNumber, diag.errorText.cstr());
      return nullptr;
   }
   ovlog_debug_tag(NC_DEBUG_TAG, 4, L"OVSL script for notification channel compiled successfully");
   // The driver takes over the program and runs it for each message without compiling again.
   return new OVSLDriver(program);
}
