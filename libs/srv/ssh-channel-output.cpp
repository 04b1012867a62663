// What the device printed: the receive buffer cleaned of terminal codes and
// character echo, paged listings continued, the prompt recognised, and the
// last command's output cut out between its echo and the prompt.
#include "ovsrv-ssh-interactive-channel.h"
#include "ovsrv-agent-connection.h"
#include "ssh-channel-regex.h"

#include <ovstrlist.h>
#include <ovunicode.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

static const size_t PAGINATION_SEARCH_SIZE = 100;
static const uint32_t PAGINATION_WAIT_MS = 200;
static const uint32_t DATA_WAIT_MS = 100;
static const size_t MAX_ECHO_COMMAND_LENGTH = 1023;

static bool IsPrintable(uint8_t b)
{
   return (b >= ' ') && (b <= '~');
}

static bool IsOutputBlank(uint8_t b)
{
   return (b == ' ') || (b == '\t') || (b == '\r') || (b == '\n');
}

// The last line that holds anything but blanks, without its trailing
// blanks, as [*start, *end); false when there is none.
static bool FindLastLine(const uint8_t *data, size_t from, size_t size, size_t *start, size_t *end)
{
   size_t e = size;
   while ((e > from) && IsOutputBlank(data[e - 1]))
      e--;
   if (e == from)
      return false;
   size_t s = e;
   while ((s > from) && (data[s - 1] != '\n'))
      s--;
   *start = s;
   *end = e;
   return true;
}

static void Replace(ByteStream *stream, const std::string &content)
{
   stream->clear();
   stream->write(content.data(), content.size());
}

// Joins runs of one-character lines, as devices that echo each typed
// character on a line of its own print them; the run's last character
// keeps its line break.
static void CollapseCharacterEcho(ByteStream *stream)
{
   const uint8_t *data = stream->buffer();
   size_t size = stream->size();
   std::string result;
   result.reserve(size);
   size_t i = 0;
   while (i < size)
   {
      if (IsPrintable(data[i]) && (i + 1 < size) && (data[i + 1] == '\n'))
      {
         size_t next = i + 1;
         while ((next < size) && (data[next] == '\n'))
            next++;
         if ((next + 1 < size) && IsPrintable(data[next]) && (data[next + 1] == '\n'))
         {
            result.push_back(static_cast<char>(data[i]));
            i = next;
            continue;
         }
      }
      result.push_back(static_cast<char>(data[i++]));
   }
   Replace(stream, result);
}

void SSHInteractiveChannel::cleanBufferLocked()
{
   m_buffer.removeTerminalControlCharacters();
   if (m_hints.collapseCharacterByCharacter)
      CollapseCharacterEcho(&m_buffer);
}

void SSHInteractiveChannel::collapseCharacterByCharacterOutput()
{
   m_bufferLock.lock();
   CollapseCharacterEcho(&m_buffer);
   m_bufferLock.unlock();
}

void SSHInteractiveChannel::clearBuffer()
{
   m_bufferLock.lock();
   m_buffer.clear();
   m_bufferLock.unlock();
}

bool SSHInteractiveChannel::handlePagination()
{
   if (m_pagination == nullptr)
      return false;

   m_bufferLock.lock();
   size_t size = m_buffer.size();
   size_t from = (size > PAGINATION_SEARCH_SIZE) ? size - PAGINATION_SEARCH_SIZE : 0;
   size_t start, end;
   bool found = m_pagination->search(m_buffer.buffer() + from, size - from, &start, &end);
   if (found)
   {
      std::string rest(reinterpret_cast<const char *>(m_buffer.buffer()), size);
      rest.erase(from + start, end - start);
      Replace(&m_buffer, rest);
   }
   m_bufferLock.unlock();
   if (!found)
      return false;

   const char *keys = (m_hints.paginationContinue != nullptr) ? m_hints.paginationContinue : " ";
   m_agentConnection->sendSSHChannelData(m_channelId, reinterpret_cast<const uint8_t *>(keys), strlen(keys));
   debugPrintf(6, L"SSHInteractiveChannel %u: pagination detected, sent continue", m_channelId);
   return true;
}

void SSHInteractiveChannel::processIncomingData()
{
   m_bufferLock.lock();
   cleanBufferLocked();
   m_bufferLock.unlock();
   while (handlePagination())
   {
      m_dataArrived.wait(PAGINATION_WAIT_MS);
      m_bufferLock.lock();
      cleanBufferLocked();
      m_bufferLock.unlock();
   }
}

bool SSHInteractiveChannel::matchesPromptLocked()
{
   size_t start, end;
   if (!FindLastLine(m_buffer.buffer(), 0, m_buffer.size(), &start, &end))
      return false;
   const uint8_t *line = m_buffer.buffer() + start;
   if ((m_enabledPrompt != nullptr) && m_enabledPrompt->search(line, end - start))
   {
      m_privileged = true;
      return true;
   }
   return (m_prompt != nullptr) && m_prompt->search(line, end - start);
}

bool SSHInteractiveChannel::checkPromptMatch()
{
   if ((m_prompt == nullptr) && (m_enabledPrompt == nullptr))
      return false;
   m_bufferLock.lock();
   bool matched = matchesPromptLocked();
   m_bufferLock.unlock();
   return matched;
}

bool SSHInteractiveChannel::waitForPrompt(uint32_t timeout)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
   do
   {
      m_bufferLock.lock();
      bool hasData = m_buffer.size() > 0;
      m_bufferLock.unlock();
      if (hasData)
      {
         processIncomingData();
         if (checkPromptMatch())
            return true;
      }
      m_dataArrived.wait(DATA_WAIT_MS);
   } while (std::chrono::steady_clock::now() < deadline);
   setError(ERR_REQUEST_TIMEOUT, L"Timeout waiting for prompt");
   return false;
}

bool SSHInteractiveChannel::isCommandEcho(const wchar_t *line, const char *command)
{
   if ((command == nullptr) || (*command == 0))
      return false;
   std::vector<wchar_t> wideCommand(MAX_ECHO_COMMAND_LENGTH + 1);
   utf8_to_wchar(command, -1, wideCommand.data(), wideCommand.size());
   return wcsstr(line, wideCommand.data()) != nullptr;
}

static bool IsCarriageReturnOrEmpty(const wchar_t *line)
{
   return (line[0] == 0) || ((line[0] == L'\r') && (line[1] == 0));
}

StringList *SSHInteractiveChannel::parseOutput(const char *command)
{
   m_bufferLock.lock();
   cleanBufferLocked();
   String text(reinterpret_cast<const char *>(m_buffer.buffer()), m_buffer.size());
   m_bufferLock.unlock();

   auto lines = new StringList(text.split(L"\n"));
   if (!lines->isEmpty() && isCommandEcho(lines->first(), command))
      lines->remove(0);
   if (!lines->isEmpty())
   {
      const wchar_t *last = lines->last();
      if ((m_privileged && (m_enabledPromptWide != nullptr) && m_enabledPromptWide->matches(last)) ||
          ((m_promptWide != nullptr) && m_promptWide->matches(last)))
         lines->remove(lines->size() - 1);
   }
   while (!lines->isEmpty() && IsCarriageReturnOrEmpty(lines->last()))
      lines->remove(lines->size() - 1);
   return lines;
}

// Where the output starts: after the first line when it echoes the command.
static size_t OutputStart(const uint8_t *data, size_t size, const char *command)
{
   if (command == nullptr)
      return 0;
   size_t commandLength = strlen(command);
   while ((commandLength > 0) && ((command[commandLength - 1] == '\n') || (command[commandLength - 1] == '\r')))
      commandLength--;
   auto newline = static_cast<const uint8_t *>(memchr(data, '\n', size));
   size_t lineLength = (newline != nullptr) ? newline - data : size;
   size_t echoLength = ((lineLength > 0) && (data[lineLength - 1] == '\r')) ? lineLength - 1 : lineLength;
   if ((commandLength == 0) || (echoLength < commandLength) || (memmem(data, echoLength, command, commandLength) == nullptr))
      return 0;
   return (newline != nullptr) ? lineLength + 1 : size;
}

void SSHInteractiveChannel::parseOutput(const char *command, ByteStream *output)
{
   m_bufferLock.lock();
   cleanBufferLocked();
   const uint8_t *data = m_buffer.buffer();
   size_t size = m_buffer.size();
   if (size > 0)
   {
      size_t start = OutputStart(data, size, command);
      size_t end = size;
      size_t lineStart, lineEnd;
      if (FindLastLine(data, start, size, &lineStart, &lineEnd))
      {
         bool enabled = m_privileged && (m_enabledPrompt != nullptr) && m_enabledPrompt->search(data + lineStart, lineEnd - lineStart);
         if (enabled || ((m_prompt != nullptr) && m_prompt->search(data + lineStart, lineEnd - lineStart)))
            end = lineStart;
      }
      while ((end > start) && ((data[end - 1] == '\r') || (data[end - 1] == '\n')))
         end--;
      output->write(data + start, end - start);
   }
   m_bufferLock.unlock();
}
