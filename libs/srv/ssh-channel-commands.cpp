// Commands on the device's command line: one command and its prompt, and
// the way into privileged mode.
#include "ovsrv-ssh-interactive-channel.h"
#include "ovsrv-agent-connection.h"
#include "ssh-channel-log.h"
#include "ssh-channel-regex.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <chrono>
#include <cstring>

static const size_t MAX_ENABLE_TEXT_LENGTH = 253;
static const uint32_t ESCALATION_TIMEOUT_MS = 10000;
static const uint32_t ESCALATION_POLL_MS = 100;

bool SSHInteractiveChannel::execute(const char *command, uint32_t timeout)
{
   if (!m_connected)
   {
      setError(ERR_NOT_CONNECTED, L"Channel not connected");
      return false;
   }
   if ((command == nullptr) || (*command == 0))
   {
      setError(ERR_MALFORMED_COMMAND, L"Command is empty");
      return false;
   }
   if (timeout == 0)
      timeout = m_hints.commandTimeout;

   clearBuffer();
   uint32_t rcc = sendLine(command, strlen(command));
   if (rcc != ERR_SUCCESS)
   {
      setError(rcc, L"Failed to send command");
      return false;
   }
   if (ovlog_get_debug_level_tag(L"ssh.channel") >= 6)
   {
      std::string text = MaskSecretsForLog(command, strlen(command));
      debugPrintf(6, L"SSHInteractiveChannel %u: sent command '%hs'", m_channelId, text.c_str());
   }
   return waitForPrompt(timeout);
}

// Whether the buffer shows the device asking for the enable password.
static bool AsksForPassword(const ByteRegex *pattern, const ByteStream &buffer)
{
   return (pattern != nullptr) && pattern->search(buffer.buffer(), buffer.size());
}

bool SSHInteractiveChannel::escalatePrivilege(const wchar_t *enablePassword)
{
   if (!m_connected)
   {
      setError(ERR_NOT_CONNECTED, L"Channel not connected");
      return false;
   }
   if (m_privileged)
      return true;
   if (m_hints.enableCommand == nullptr)
   {
      setError(ERR_NOT_IMPLEMENTED, L"Enable command not configured for this device type");
      return false;
   }

   ByteRegex passwordPrompt;
   std::string error;
   bool hasPasswordPrompt = (m_hints.enablePromptPattern != nullptr) && passwordPrompt.compile(m_hints.enablePromptPattern, false, &error);

   clearBuffer();
   uint32_t rcc = sendLine(m_hints.enableCommand, MAX_ENABLE_TEXT_LENGTH);
   if (rcc != ERR_SUCCESS)
   {
      setError(rcc, L"Failed to send enable command");
      return false;
   }

   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ESCALATION_TIMEOUT_MS);
   while (std::chrono::steady_clock::now() < deadline)
   {
      m_dataArrived.wait(ESCALATION_POLL_MS);
      processIncomingData();
      if (checkPromptMatch() && m_privileged)
         return true;

      m_bufferLock.lock();
      bool asked = hasPasswordPrompt && AsksForPassword(&passwordPrompt, m_buffer);
      m_bufferLock.unlock();
      if (!asked)
         continue;

      clearBuffer();
      char *password = UTF8StringFromWideString((enablePassword != nullptr) ? enablePassword : L"");
      rcc = sendLine(password, MAX_ENABLE_TEXT_LENGTH);
      MemFree(password);
      if (rcc != ERR_SUCCESS)
      {
         setError(rcc, L"Failed to send enable password");
         return false;
      }
      if (waitForPrompt(ESCALATION_TIMEOUT_MS) && m_privileged)
         return true;
      setError(ERR_ACCESS_DENIED, L"Enable password rejected");
      return false;
   }
   setError(ERR_REQUEST_TIMEOUT, L"Timeout during privilege escalation");
   return false;
}
