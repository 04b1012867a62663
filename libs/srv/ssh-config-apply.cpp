// Restoring a saved configuration over an interactive SSH channel: the
// saved text turned into command lines, and the lines fed to the device in
// its configuration mode while watching for its error messages.
#include "ovsrv-ssh-interactive-channel.h"
#include "ovsrv-agent-connection.h"
#include "ssh-channel-regex.h"

#include <ovstrlist.h>

static const size_t ERROR_SCAN_BUFFER_SIZE = 8192;
static const uint32_t SAVE_TIMEOUT_MS = 120000;

static const wchar_t *const LISTING_HEADERS[] = {L"Building configuration", L"Current configuration", L"Running configuration",
                                                  L"Startup configuration"};

static bool IsListingHeader(const String &line)
{
   for (const wchar_t *header : LISTING_HEADERS)
      if (line.startsWith(header))
         return true;
   return false;
}

static bool IsBannerBlank(wchar_t c)
{
   return (c == L' ') || (c == L'\t');
}

// The delimiter of a banner line ("banner <type> <delimiter>..."): one
// character, or a caret and the character after it; empty when the line
// ends after the type word. *rest gets what follows the delimiter.
static String BannerDelimiter(const String &line, String *rest)
{
   size_t i = wcslen(L"banner");
   size_t length = line.length();
   while ((i < length) && IsBannerBlank(line.charAt(i)))
      i++;
   while ((i < length) && !IsBannerBlank(line.charAt(i)))
      i++;
   while ((i < length) && IsBannerBlank(line.charAt(i)))
      i++;
   if (i >= length)
      return String();
   size_t delimiterLength = ((line.charAt(i) == L'^') && (i + 1 < length) && !IsBannerBlank(line.charAt(i + 1))) ? 2 : 1;
   *rest = line.substring(i + delimiterLength);
   return line.substring(i, static_cast<ssize_t>(delimiterLength));
}

void PrepareConfigCommands(const ByteStream &config, char commentChar, StringList *commands)
{
   StringBuffer text(String(reinterpret_cast<const char *>(config.buffer()), config.size()));
   text.replace(L"\r", L"");
   StringList lines = text.split(L"\n");

   for (int i = 0; i < lines.size(); i++)
   {
      String line = String(lines.get(i)).trimmed();
      if (line.isEmpty() || (line.charAt(0) == static_cast<wchar_t>(commentChar)) || IsListingHeader(line))
         continue;
      if (!line.startsWith(L"banner "))
      {
         commands->add(line);
         continue;
      }

      String rest;
      String delimiter = BannerDelimiter(line, &rest);
      if (delimiter.isEmpty() || rest.contains(delimiter))
      {
         commands->add(line);
         continue;
      }
      StringBuffer block(line);
      while (++i < lines.size())
      {
         block.append(L'\n').append(lines.get(i));
         if (wcsstr(lines.get(i), delimiter) != nullptr)
            break;
      }
      commands->add(block);
   }
}

bool SSHInteractiveChannel::scanForDeviceError(const char *command, String *errorLine)
{
   if (m_error == nullptr)
      return false;

   ByteStream output(ERROR_SCAN_BUFFER_SIZE);
   parseOutput(command, &output);
   const uint8_t *data = output.buffer();
   size_t start;
   if (!m_error->search(data, output.size(), &start))
      return false;

   size_t lineStart = start;
   while ((lineStart > 0) && (data[lineStart - 1] != '\n'))
      lineStart--;
   size_t lineEnd = start;
   while ((lineEnd < output.size()) && (data[lineEnd] != '\r') && (data[lineEnd] != '\n'))
      lineEnd++;
   *errorLine = String(reinterpret_cast<const char *>(data + lineStart), lineEnd - lineStart);
   return true;
}

bool SSHInteractiveChannel::feedConfigurationLines(const StringList &lines, StringBuffer *errors,
                                                   const std::function<void(int, int)> &progress, uint32_t timeout)
{
   int total = lines.size();
   for (int n = 1; n <= total; n++)
   {
      const wchar_t *line = lines.get(n - 1);
      char *command = lines.getUTF8String(n - 1);
      bool executed = execute(command, timeout);
      String errorLine;
      bool rejected = executed && scanForDeviceError(command, &errorLine);
      MemFree(command);

      if (!executed)
      {
         errors->appendFormattedString(L"Line %d (\"%ls\"): %ls", n, line, getLastErrorMessage().cstr());
         return false;
      }
      if (rejected)
      {
         errors->appendFormattedString(L"Line %d (\"%ls\") rejected by device: %ls", n, line, errorLine.cstr());
         setError(ERR_EXEC_FAILED, errorLine);
         return false;
      }
      if (progress)
         progress(n, total);
   }
   return true;
}

// Runs a mode or save command; false, with "<failure>: <reason>" appended,
// when it fails or the device answers with an error.
bool SSHInteractiveChannel::executeStep(const char *command, uint32_t timeout, const wchar_t *failure, StringBuffer *errors)
{
   String reason;
   if (!execute(command, timeout))
      reason = getLastErrorMessage();
   else if (!scanForDeviceError(command, &reason))
      return true;
   errors->appendFormattedString(L"%ls: %ls", failure, reason.cstr());
   return false;
}

bool SSHInteractiveChannel::applyConfiguration(const StringList &lines, const char *configModeCommand, const char *exitCommand,
                                               const char *saveCommand, StringBuffer *errors, const std::function<void(int, int)> &progress)
{
   if (!m_privileged)
   {
      errors->append(L"Privileged mode is required for configuration restore");
      return false;
   }
   if (lines.isEmpty())
   {
      errors->append(L"Configuration is empty");
      return false;
   }
   if (!executeStep(configModeCommand, 0, L"Cannot enter configuration mode", errors))
      return false;
   bool fed = feedConfigurationLines(lines, errors, progress, 0);
   execute(exitCommand, 0);
   if (!fed)
      return false;
   return executeStep(saveCommand, SAVE_TIMEOUT_MS, L"Failed to save configuration", errors);
}
