// Passwords read from the output of an operator's command, with its time-out, exit code and
// length checked.
#include "ovlibcrypto.h"
#include "ovprocexec.h"
#include "ovsecret.h"
#include "ovstring.h"

#include <cstring>

// Trailing blanks, tabs and line ends are not part of the password.
static size_t TrimmedLength(const char *output, size_t length)
{
   while (length > 0 && strchr(" \t\r\n", output[length - 1]) != nullptr)
      length--;
   return length;
}

PasswordCommandResult ReadPasswordFromCommand(const wchar_t *command, uint32_t timeoutMs, size_t maxBytes, wchar_t *password,
                                              size_t size, int *exitCode)
{
   *exitCode = 0;
   OutputCapturingProcessExecutor executor(command, true);
   if (!executor.execute())
      return PasswordCommandResult::ExecuteFailed;
   if (!executor.waitForCompletion(timeoutMs))
   {
      executor.stop();
      return PasswordCommandResult::TimedOut;
   }
   *exitCode = executor.getExitCode();
   if (*exitCode != 0)
      return PasswordCommandResult::CommandFailed;
   if (executor.getOutputSize() == 0)
      return PasswordCommandResult::EmptyOutput;
   size_t length = TrimmedLength(executor.getOutput(), executor.getOutputSize());
   if (length > maxBytes)
      return PasswordCommandResult::TooLong;

   String text(executor.getOutput(), length);
   wcsncpy(password, text.cstr(), size - 1);
   password[size - 1] = 0;
   LibCrypto().OPENSSL_cleanse(const_cast<wchar_t *>(text.cstr()), text.length() * sizeof(wchar_t));
   return PasswordCommandResult::Success;
}
