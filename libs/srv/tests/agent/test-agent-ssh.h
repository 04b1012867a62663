// One SSH session with one channel that the test agent opens to a target on
// the server's behalf, as an agent relaying a terminal or running a command.
//
// Thread-safe: every libssh call goes through the object's mutex, since the
// relay thread reads while request handlers write, resize and close; no one
// holds it while waiting for data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct ssh_session_struct;
struct ssh_channel_struct;

// What one read from the channel gave.
enum class TestSshReadResult
{
   DATA,    // bytes arrived
   NONE,    // nothing within the wait
   END,     // the remote side closed the channel
   FAILURE  // the session broke
};

class TestSshSession
{
   std::mutex m_mutex;
   ssh_session_struct *m_session = nullptr;
   ssh_channel_struct *m_channel = nullptr;

   uint32_t authenticate(const std::string &password, const std::string &keyFile);
   uint32_t openChannel();
   // A channel with a terminal of the type ("xterm" when empty) and size.
   uint32_t openTerminal(const std::string &terminalType, int width, int height);
   // What the channel holds now, without waiting.
   TestSshReadResult readAvailableLocked(void *buffer, size_t size, size_t *bytesRead);

 public:
   TestSshSession() = default;
   ~TestSshSession();
   TestSshSession(const TestSshSession &) = delete;
   TestSshSession &operator=(const TestSshSession &) = delete;

   // Connects to host:port and logs in as user, with the private key in
   // keyFile when it is not empty, else with the password. Returns an agent
   // error code.
   uint32_t connect(const std::string &host, uint16_t port, const std::string &user, const std::string &password, const std::string &keyFile);
   // An interactive shell on a terminal of the given type and size.
   uint32_t startShell(const std::string &terminalType, int width, int height);
   // One command on a terminal of the given type and size, as a login
   // whose shell runs that command alone; its output is read until END.
   uint32_t startTerminalCommand(const std::string &command, const std::string &terminalType, int width, int height);
   // One command; its output is then read until END.
   uint32_t startCommand(const std::string &command);
   // A subsystem ("netconf", say), with one environment variable set on the
   // channel first when its name is not empty.
   uint32_t startSubsystem(const std::string &subsystem, const std::string &variable, const std::string &value);

   TestSshReadResult read(void *buffer, size_t size, int timeoutMs, size_t *bytesRead);
   bool write(const void *data, size_t size);
   bool resize(int width, int height);
   void close();
};
