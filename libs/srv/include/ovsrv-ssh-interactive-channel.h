// A command-and-response session on a device's command line, over an
// interactive SSH session that an agent runs for the server. The channel
// finds the device's prompt with the patterns of the device's
// SSHDriverHints, answers terminal queries (also those split across the
// agent's messages), pages through "more" listings, strips the echoed
// command and the prompt from the output, enters privileged mode and
// recognises the device's error messages; it also applies a saved
// configuration line by line.
//
// Thread-safety: the agent connection's receiving thread delivers data
// (onDataReceived); one caller at a time runs commands. The receive buffer
// is only touched under its own lock. The channel must be owned by a
// shared_ptr before open(): its data handler holds a weak reference, so data
// that arrives after the channel is gone is dropped.
//
// Debug tag "ssh.channel"; the received bytes (level 7) and the commands
// sent (level 6) are logged with passwords, secrets and keys masked.
#pragma once

#include "ovsrvndd.h"

#include <ovbytestream.h>
#include <ovinetaddr.h>
#include <ovmutex.h>
#include <ovstring.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class AgentConnection;
class ByteRegex;
class StringList;
class WideLineRegex;

class SSHInteractiveChannel : public std::enable_shared_from_this<SSHInteractiveChannel>
{
   std::shared_ptr<AgentConnection> m_agentConnection;
   uint32_t m_channelId = 0;
   SSHDriverHints m_hints;
   std::unique_ptr<ByteRegex> m_prompt;
   std::unique_ptr<WideLineRegex> m_promptWide;
   std::unique_ptr<ByteRegex> m_enabledPrompt;
   std::unique_ptr<WideLineRegex> m_enabledPromptWide;
   std::unique_ptr<ByteRegex> m_pagination;
   std::unique_ptr<ByteRegex> m_error;
   std::atomic<bool> m_connected{false};
   std::atomic<bool> m_privileged{false};
   std::atomic<uint32_t> m_lastError{0};
   String m_lastErrorMessage;
   ByteStream m_buffer;
   mutable Mutex m_bufferLock; // guards the buffer and the error message
   Condition m_dataArrived;
   std::string m_partialQuery; // only the thread that delivers data touches it

   void compilePatterns();
   void setError(uint32_t code, const wchar_t *message);
   // Under the buffer lock: control sequences out, character echo collapsed.
   void cleanBufferLocked();
   void clearBuffer();
   // Sends the text (cut to maxLength bytes) and a line end unless it has
   // one; returns the agent's code.
   uint32_t sendLine(const char *text, size_t maxLength);
   bool matchesPromptLocked();
   void debugPrintf(int level, const wchar_t *format, ...);
   bool executeStep(const char *command, uint32_t timeout, const wchar_t *failure, StringBuffer *errors);

 public:
   SSHInteractiveChannel(const std::shared_ptr<AgentConnection> &connection, const SSHDriverHints &hints);
   ~SSHInteractiveChannel();
   SSHInteractiveChannel(const SSHInteractiveChannel &) = delete;
   SSHInteractiveChannel &operator=(const SSHInteractiveChannel &) = delete;

   // Asks the agent for the session; returns the agent's error code. The
   // caller then waits for the first prompt with waitForPrompt(connectTimeout).
   uint32_t open(const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password, uint32_t sshKeyId, int width,
                 int height);
   void close();

   // Data from the agent (size > 0), or the session's end (size 0 or errorIndicator).
   void onDataReceived(const uint8_t *data, size_t size, bool errorIndicator);

   // Timeouts in milliseconds; 0 for execute means the hints' commandTimeout.
   bool waitForPrompt(uint32_t timeout);
   bool execute(const char *command, uint32_t timeout = 0);
   bool escalatePrivilege(const wchar_t *enablePassword);

   // Output of the last command without its echo and the prompt: as lines
   // (a new list for the caller), or appended as bytes to output.
   StringList *parseOutput(const char *command);
   void parseOutput(const char *command, ByteStream *output);
   bool isCommandEcho(const wchar_t *line, const char *command);

   bool checkPromptMatch();
   void processIncomingData();
   bool handlePagination();
   void collapseCharacterByCharacterOutput();
   // Answers the terminal queries in the data; returns how many bytes at its
   // end begin a query that the next data may complete.
   size_t respondToTerminalQueries(const uint8_t *data, size_t size);

   // True when the last command's output holds a device error message;
   // *errorLine gets the whole line that holds it.
   bool scanForDeviceError(const char *command, String *errorLine);
   // Sends the lines one by one and stops at the first that fails or that
   // the device rejects; failure texts are appended to errors.
   bool feedConfigurationLines(const StringList &lines, StringBuffer *errors, const std::function<void(int, int)> &progress,
                               uint32_t timeout);
   // Enters configuration mode, feeds the lines, leaves and saves.
   bool applyConfiguration(const StringList &lines, const char *configModeCommand, const char *exitCommand, const char *saveCommand,
                           StringBuffer *errors, const std::function<void(int, int)> &progress);

   uint32_t getChannelId() const { return m_channelId; }
   bool isConnected() const { return m_connected; }
   bool isPrivileged() const { return m_privileged; }
   uint32_t getLastError() const { return m_lastError; }
   String getLastErrorMessage() const;
   const SSHDriverHints &getHints() const { return m_hints; }
};

// The command lines of a saved configuration, appended to commands: blank,
// comment and listing header lines dropped, a multi-line banner kept as one
// command.
void PrepareConfigCommands(const ByteStream &config, char commentChar, StringList *commands);
