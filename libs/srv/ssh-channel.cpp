// The interactive SSH channel's life: patterns, opening and closing through
// the agent, and the bytes the agent delivers with the terminal queries in
// them.
#include "ovsrv-ssh-interactive-channel.h"
#include "ovsrv-agent-connection.h"
#include "ssh-channel-log.h"
#include "ssh-channel-regex.h"

#include "ovsrvagent.h"

#include <ovlog.h>
#include <ovthread.h>
#include <ovthreadpool.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

static const wchar_t DEBUG_TAG[] = L"ssh.channel";
static const size_t RECEIVE_BUFFER_SIZE = 65536;

// What the channel answers as a terminal would. No query begins another, so
// a whole query is never also held back as the start of one.
struct TerminalQuery
{
   std::string_view query;
   std::string_view reply;
   const wchar_t *name;
};
static const TerminalQuery TERMINAL_QUERIES[] = {
   {"\x1b[6n", "\x1b[1;1R", L"cursor position query (ESC[6n)"},
   {"\x1bZ", "\x1b[?1;0c", L"terminal identify query (ESC Z)"},
   {"\x1b[c", "\x1b[?1;0c", L"device attributes query (ESC[c)"},
   {"\x1b[0c", "\x1b[?1;0c", L"device attributes query (ESC[c)"},
};

SSHInteractiveChannel::SSHInteractiveChannel(const std::shared_ptr<AgentConnection> &connection, const SSHDriverHints &hints)
   : m_agentConnection(connection), m_hints(hints), m_buffer(RECEIVE_BUFFER_SIZE), m_dataArrived(false)
{
   compilePatterns();
}

// The last reference may go in the data handler, on the agent connection's
// receiving thread and under its handler lock, where a close request could
// neither take that lock nor get its reply: the close runs on the agent
// connection pool instead, or on a thread of its own where there is no pool.
SSHInteractiveChannel::~SSHInteractiveChannel()
{
   if (!m_connected.exchange(false))
      return;
   std::shared_ptr<AgentConnection> connection = m_agentConnection;
   uint32_t channelId = m_channelId;
   auto closeChannel = [connection, channelId]() {
      connection->closeSSHChannel(channelId);
      ovlog_debug_tag(DEBUG_TAG, 5, L"SSHInteractiveChannel %u: closed", channelId);
   };
   if (g_agentConnectionThreadPool != nullptr)
      ThreadPoolExecuteTask(g_agentConnectionThreadPool, closeChannel);
   else
      ThreadCreate(closeChannel);
}

void SSHInteractiveChannel::debugPrintf(int level, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag2(DEBUG_TAG, level, format, args);
   va_end(args);
}

// A byte pattern, and its wide form when wideForm is given; a pattern that
// does not compile stays absent.
static std::unique_ptr<ByteRegex> CompileBytePattern(const char *pattern, bool multiLine, const wchar_t *failure)
{
   if (pattern == nullptr)
      return nullptr;
   auto regex = std::make_unique<ByteRegex>();
   std::string error;
   if (regex->compile(pattern, multiLine, &error))
      return regex;
   ovlog_debug_tag(DEBUG_TAG, 4, failure, error.c_str());
   return nullptr;
}

static std::unique_ptr<WideLineRegex> CompileWidePattern(const char *pattern, const wchar_t *failure)
{
   if (pattern == nullptr)
      return nullptr;
   auto regex = std::make_unique<WideLineRegex>();
   std::string error;
   if (regex->compile(pattern, &error))
      return regex;
   ovlog_debug_tag(DEBUG_TAG, 4, failure, error.c_str());
   return nullptr;
}

void SSHInteractiveChannel::compilePatterns()
{
   m_prompt = CompileBytePattern(m_hints.promptPattern, false, L"SSHInteractiveChannel: failed to compile prompt pattern: %hs");
   m_promptWide = CompileWidePattern(m_hints.promptPattern, L"SSHInteractiveChannel: failed to compile prompt pattern: %hs");
   m_enabledPrompt =
      CompileBytePattern(m_hints.enabledPromptPattern, false, L"SSHInteractiveChannel: failed to compile enabled prompt pattern: %hs");
   m_enabledPromptWide =
      CompileWidePattern(m_hints.enabledPromptPattern, L"SSHInteractiveChannel: failed to compile enabled prompt pattern (wide): %hs");
   m_pagination = CompileBytePattern(m_hints.paginationPrompt, false, L"SSHInteractiveChannel: failed to compile pagination pattern: %hs");
   m_error = CompileBytePattern(m_hints.errorPattern, true, L"SSHInteractiveChannel: failed to compile error pattern: %hs");
}

uint32_t SSHInteractiveChannel::open(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                                     uint32_t sshKeyId, int width, int height)
{
   std::weak_ptr<SSHInteractiveChannel> self = weak_from_this();
   auto handler = [self](const uint8_t *data, size_t size, bool errorIndicator) {
      if (auto channel = self.lock())
         channel->onDataReceived(data, size, errorIndicator);
   };
   m_lastError = ERR_SUCCESS;
   uint32_t rcc = m_agentConnection->openSSHChannel(address, port, login, password, sshKeyId, m_hints.terminalType, width, height, handler,
                                                    &m_channelId);
   if (rcc != ERR_SUCCESS)
      return rcc;
   if (m_lastError != ERR_SUCCESS)
   {
      debugPrintf(5, L"SSHInteractiveChannel %u: closed by remote side during setup", m_channelId);
      return m_lastError;
   }
   m_connected = true;
   debugPrintf(5, L"SSHInteractiveChannel %u: opened", m_channelId);
   return ERR_SUCCESS;
}

void SSHInteractiveChannel::close()
{
   if (!m_connected.exchange(false))
      return;
   m_agentConnection->closeSSHChannel(m_channelId);
   debugPrintf(5, L"SSHInteractiveChannel %u: closed", m_channelId);
}

void SSHInteractiveChannel::setError(uint32_t code, const wchar_t *message)
{
   m_bufferLock.lock();
   m_lastError = code;
   m_lastErrorMessage = message;
   m_bufferLock.unlock();
}

String SSHInteractiveChannel::getLastErrorMessage() const
{
   m_bufferLock.lock();
   String message = m_lastErrorMessage;
   m_bufferLock.unlock();
   return message;
}

void SSHInteractiveChannel::onDataReceived(const uint8_t *data, size_t size, bool errorIndicator)
{
   if ((size == 0) || errorIndicator)
   {
      m_connected = false;
      setError(ERR_CONNECTION_BROKEN, errorIndicator ? L"SSH channel closed unexpectedly" : L"SSH channel closed by remote side");
      m_dataArrived.set();
      return;
   }

   // The count only: a device echoes what it was sent, and a secret whose
   // keyword came in an earlier message cannot be masked in this one.
   debugPrintf(7, L"SSHInteractiveChannel::onDataReceived: received %u bytes", static_cast<uint32_t>(size));
   // A query may arrive split across messages: its start waits for the rest,
   // and reaches the buffer with it.
   std::string joined;
   if (!m_partialQuery.empty())
   {
      joined = m_partialQuery;
      joined.append(reinterpret_cast<const char *>(data), size);
      data = reinterpret_cast<const uint8_t *>(joined.data());
      size = joined.size();
   }
   size_t partial = respondToTerminalQueries(data, size);
   m_partialQuery.assign(reinterpret_cast<const char *>(data) + size - partial, partial);
   m_bufferLock.lock();
   m_buffer.write(data, size - partial);
   m_bufferLock.unlock();
   m_dataArrived.set();
}

static bool IsPartialQuery(std::string_view text)
{
   for (const TerminalQuery &q : TERMINAL_QUERIES)
      if ((text.size() < q.query.size()) && (q.query.compare(0, text.size(), text) == 0))
         return true;
   return false;
}

size_t SSHInteractiveChannel::respondToTerminalQueries(const uint8_t *data, size_t size)
{
   std::string_view text(reinterpret_cast<const char *>(data), size);
   size_t partial = 0;
   for (size_t i = text.find('\x1b'); i != std::string_view::npos; i = text.find('\x1b', i + 1))
   {
      std::string_view rest = text.substr(i);
      for (const TerminalQuery &q : TERMINAL_QUERIES)
      {
         if (rest.compare(0, q.query.size(), q.query) != 0)
            continue;
         m_agentConnection->sendSSHChannelData(m_channelId, reinterpret_cast<const uint8_t *>(q.reply.data()), q.reply.size());
         debugPrintf(7, L"SSHInteractiveChannel %u: responded to %ls", m_channelId, q.name);
         break;
      }
      if ((partial == 0) && IsPartialQuery(rest))
         partial = rest.size();
   }
   return partial;
}

uint32_t SSHInteractiveChannel::sendLine(const char *text, size_t maxLength)
{
   std::string line(text, strnlen(text, maxLength));
   if (line.empty() || (line.back() != '\n'))
      line.push_back('\n');
   return m_agentConnection->sendSSHChannelData(m_channelId, reinterpret_cast<const uint8_t *>(line.data()), line.size());
}
