// The shell driver library: the command template read from the channel's configuration and
// one process started per message, its output written to the debug log.
#include "shell-driver.h"

#include "ncd-library.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

namespace
{
const NCConfigurationTemplate s_template = {true, true};

String WideText(const char *utf8)
{
   return String(utf8);
}

class ShellDriver : public NCDriver
{
   String m_command;

 public:
   explicit ShellDriver(const wchar_t *command) : m_command(command) {}

   int send(const NCMessage &message) override
   {
      String recipient = WideText(message.recipient), subject = WideText(message.subject), text = WideText(message.body);
      ShellMessageValues values = {(message.recipient != nullptr) ? recipient.cstr() : nullptr,
                                   (message.subject != nullptr) ? subject.cstr() : nullptr,
                                   (message.body != nullptr) ? text.cstr() : nullptr};
      ShellInvocation invocation;
      if (!BuildShellInvocation(m_command, values, &invocation))
      {
         ovlog_write_tag(OVLOG_WARNING, SHELL_DEBUG_TAG,
                         L"Command not run: malformed, or a macro where the shell cannot take a value safely (a here-document "
                         L"with a quoted delimiter, arithmetic with a value that is not a whole number, text read as "
                         L"commands twice over, or after text that shells read in different ways)");
         return -1;
      }
      auto executor = new OutputLoggingExecutor(invocation.arguments);
      for (const auto &variable : invocation.environment)
         executor->setEnvironmentVariable(variable.first, variable.second);
      ovlog_debug_tag(SHELL_DEBUG_TAG, 5, L"Executing command %ls", executor->getCommand());
      if (executor->execute())
         return 0;
      delete executor;
      return -1;
   }

   bool checkHealth() override { return true; }
};

NCDriver *CreateShellDriver(Config *config)
{
   const wchar_t *command = config->getValue(L"/Shell/Command");
   if (command == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, SHELL_DEBUG_TAG, L"Driver configuration not found");
      return nullptr;
   }
   return new ShellDriver(command);
}
} // namespace

void OutputLoggingExecutor::onOutput(const char *text, size_t length)
{
   String output(text, length);
   for (const wchar_t *line : output.split(L"\n", false))
      ovlog_debug_tag(SHELL_DEBUG_TAG, 5, L"Output: %ls", line);
}

NCD_DEFINE_LIBRARY("Shell", &s_template, CreateShellDriver)
