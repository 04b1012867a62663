// Yes/no questions of the database manager. -f answers yes, -E ends the
// run at the first repair, -G asks a plain Yes/No question on the terminal
// without bulk answers. A closed standard input answers no, so an
// unattended run never loops waiting for a key.
#include "dbmgr-internal.h"
#include <ovterminal.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static bool s_guiMode = false;
static bool s_forcedConfirmation = false;
static bool s_failOnFix = false;
static void (*s_failOnFixCleanup)() = nullptr;

void SetDBMgrGUIMode(bool enabled)
{
   s_guiMode = enabled;
}

void SetDBMgrForcedConfirmationMode(bool enabled)
{
   s_forcedConfirmation = enabled;
}

void SetDBMgrFailOnFixMode(bool enabled)
{
   s_failOnFix = enabled;
}

bool IsDBMgrForcedConfirmationMode()
{
   return s_forcedConfirmation;
}

void SetDBMgrFailOnFixCleanup(void (*cleanup)())
{
   s_failOnFixCleanup = cleanup;
}

static const int END_OF_INPUT = -1;
static const int CONTROL_D = 4;

// One keystroke without echo and without waiting for a line end.
static int ReadKeystroke()
{
   unsigned char ch;
   ssize_t n;
   {
      TerminalInputMode mode(true);
      if (!mode.changed())
         return END_OF_INPUT;
      do
      {
         n = read(STDIN_FILENO, &ch, 1);
      } while (n < 0 && errno == EINTR);
   }
   if (n != 1 || ch == CONTROL_D)
      return END_OF_INPUT;
   return ch;
}

// Without a terminal the answer comes as a line; its first non-blank
// character is the keystroke.
static int ReadLineAnswer()
{
   int answer = ' ';
   bool seen = false;
   int ch;
   while ((ch = getchar()) != EOF && ch != '\n')
   {
      if (!seen && !isspace(ch))
      {
         answer = ch;
         seen = true;
      }
   }
   return (ch == EOF && !seen) ? END_OF_INPUT : answer;
}

static int ReadAnswerKey()
{
   fflush(stdout);
   int key = isatty(STDIN_FILENO) ? ReadKeystroke() : ReadLineAnswer();
   return (key == END_OF_INPUT) ? END_OF_INPUT : toupper(key);
}

// Reads until a key that answers; bulk keys only with a bulk answer.
static bool ReadAnswer(BulkAnswer *bulk)
{
   while (true)
   {
      int key = ReadAnswerKey();
      if (key == END_OF_INPUT || key == 'N')
      {
         WriteToTerminal(L"N\n");
         return false;
      }
      if (key == 'Y')
      {
         WriteToTerminal(L"Y\n");
         return true;
      }
      if (bulk != nullptr && key == 'A')
      {
         WriteToTerminal(L"A\n");
         bulk->all = true;
         return true;
      }
      if (bulk != nullptr && key == 'S')
      {
         WriteToTerminal(L"S\n");
         bulk->skip = true;
         return false;
      }
   }
}

static void PrintQuestion(const wchar_t *format, va_list args, bool offerBulk)
{
   if (IsOperationInProgress())
      WriteToTerminal(L"\n");
   wchar_t question[8192];
   if (vswprintf(question, countof(question), format, args) < 0)
      question[countof(question) - 1] = 0;
   WriteToTerminal(question);
   WriteToTerminal(offerBulk ? L" (Yes/No/All/Skip) " : L" (Yes/No) ");
}

static bool AskInGUIMode(BulkAnswer *bulk, const wchar_t *format, va_list args)
{
   if (s_forcedConfirmation)
      return true;
   if (bulk != nullptr && bulk->all)
      return true;
   if (bulk != nullptr && bulk->skip)
      return false;
   PrintQuestion(format, args, false);
   return ReadAnswer(nullptr);
}

static bool Ask(BulkAnswer *bulk, const wchar_t *format, va_list args)
{
   if (s_failOnFix)
   {
      WriteToTerminal(L"\n DB fix required. Exit check.\n");
      if (s_failOnFixCleanup != nullptr)
         s_failOnFixCleanup();
      exit(1);
   }
   if (s_guiMode)
      return AskInGUIMode(bulk, format, args);

   PrintQuestion(format, args, bulk != nullptr);
   if (s_forcedConfirmation || (bulk != nullptr && bulk->all))
   {
      WriteToTerminal(L"Y\n");
      return true;
   }
   if (bulk != nullptr && bulk->skip)
   {
      WriteToTerminal(L"N\n");
      return false;
   }
   return ReadAnswer(bulk);
}

bool GetYesNo(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   bool answer = Ask(nullptr, format, args);
   va_end(args);
   return answer;
}

bool GetYesNoEx(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   bool answer = Ask(&StageBulkAnswer(), format, args);
   va_end(args);
   return answer;
}

bool GetYesNoEx(BulkAnswer &answer, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   bool result = Ask(&answer, format, args);
   va_end(args);
   return result;
}
