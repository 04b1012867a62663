// One SSH session of the test agent to a target: log-in by password or key, a shell, a
// command or a subsystem on one channel, and reads that wait without holding the lock writers need.
#include "test-agent-ssh.h"

#include <ovsrv-agent-errors.h>

#include <libssh/libssh.h>

#include <poll.h>

TestSshSession::~TestSshSession()
{
   close();
}

uint32_t TestSshSession::connect(const std::string &host, uint16_t port, const std::string &user, const std::string &password,
                                 const std::string &keyFile)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_session = ssh_new();
   if (m_session == nullptr)
      return ERR_OUT_OF_RESOURCES;
   unsigned int portNumber = port;
   long timeoutSeconds = 10;
   bool processConfig = false; // the running user's ~/.ssh/config must not change the test
   ssh_options_set(m_session, SSH_OPTIONS_HOST, host.c_str());
   ssh_options_set(m_session, SSH_OPTIONS_PORT, &portNumber);
   ssh_options_set(m_session, SSH_OPTIONS_USER, user.c_str());
   ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeoutSeconds);
   ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
   if (ssh_connect(m_session) != SSH_OK)
      return ERR_REMOTE_CONNECT_FAILED;
   return authenticate(password, keyFile);
}

uint32_t TestSshSession::authenticate(const std::string &password, const std::string &keyFile)
{
   if (keyFile.empty())
      return (ssh_userauth_password(m_session, nullptr, password.c_str()) == SSH_AUTH_SUCCESS) ? ERR_SUCCESS : ERR_AUTH_FAILED;

   ssh_key key = nullptr;
   if (ssh_pki_import_privkey_file(keyFile.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK)
      return ERR_INVALID_SSH_KEY;
   int rc = ssh_userauth_publickey(m_session, nullptr, key);
   ssh_key_free(key);
   return (rc == SSH_AUTH_SUCCESS) ? ERR_SUCCESS : ERR_AUTH_FAILED;
}

uint32_t TestSshSession::openChannel()
{
   m_channel = ssh_channel_new(m_session);
   if (m_channel == nullptr)
      return ERR_OUT_OF_RESOURCES;
   return (ssh_channel_open_session(m_channel) == SSH_OK) ? ERR_SUCCESS : ERR_REMOTE_CONNECT_FAILED;
}

uint32_t TestSshSession::openTerminal(const std::string &terminalType, int width, int height)
{
   uint32_t rcc = openChannel();
   if (rcc != ERR_SUCCESS)
      return rcc;
   const char *terminal = terminalType.empty() ? "xterm" : terminalType.c_str();
   return (ssh_channel_request_pty_size(m_channel, terminal, width, height) == SSH_OK) ? ERR_SUCCESS : ERR_EXEC_FAILED;
}

uint32_t TestSshSession::startShell(const std::string &terminalType, int width, int height)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   uint32_t rcc = openTerminal(terminalType, width, height);
   if (rcc != ERR_SUCCESS)
      return rcc;
   return (ssh_channel_request_shell(m_channel) == SSH_OK) ? ERR_SUCCESS : ERR_EXEC_FAILED;
}

uint32_t TestSshSession::startTerminalCommand(const std::string &command, const std::string &terminalType, int width, int height)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   uint32_t rcc = openTerminal(terminalType, width, height);
   if (rcc != ERR_SUCCESS)
      return rcc;
   return (ssh_channel_request_exec(m_channel, command.c_str()) == SSH_OK) ? ERR_SUCCESS : ERR_EXEC_FAILED;
}

uint32_t TestSshSession::startCommand(const std::string &command)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   uint32_t rcc = openChannel();
   if (rcc != ERR_SUCCESS)
      return rcc;
   return (ssh_channel_request_exec(m_channel, command.c_str()) == SSH_OK) ? ERR_SUCCESS : ERR_EXEC_FAILED;
}

uint32_t TestSshSession::startSubsystem(const std::string &subsystem, const std::string &variable, const std::string &value)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   uint32_t rcc = openChannel();
   if (rcc != ERR_SUCCESS)
      return rcc;
   if (!variable.empty() && (ssh_channel_request_env(m_channel, variable.c_str(), value.c_str()) != SSH_OK))
      return ERR_EXEC_FAILED;
   return (ssh_channel_request_subsystem(m_channel, subsystem.c_str()) == SSH_OK) ? ERR_SUCCESS : ERR_EXEC_FAILED;
}

TestSshReadResult TestSshSession::readAvailableLocked(void *buffer, size_t size, size_t *bytesRead)
{
   if (m_channel == nullptr)
      return TestSshReadResult::END;
   int rc = ssh_channel_read_nonblocking(m_channel, buffer, static_cast<uint32_t>(size), 0);
   if (rc > 0)
   {
      *bytesRead = static_cast<size_t>(rc);
      return TestSshReadResult::DATA;
   }
   if (rc == SSH_ERROR)
      return TestSshReadResult::FAILURE;
   return ((rc == SSH_EOF) || ssh_channel_is_eof(m_channel)) ? TestSshReadResult::END : TestSshReadResult::NONE;
}

// The wait runs without the lock: the relay thread reads again at once, and a
// mutex is not fair, so a write waiting for a lock held across the wait (the
// answer to a device's cursor position query, say) could wait for ever.
TestSshReadResult TestSshSession::read(void *buffer, size_t size, int timeoutMs, size_t *bytesRead)
{
   *bytesRead = 0;
   pollfd socket = {};
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      TestSshReadResult result = readAvailableLocked(buffer, size, bytesRead);
      if (result != TestSshReadResult::NONE)
         return result;
      socket.fd = ssh_get_fd(m_session);
   }
   // A session closed meanwhile makes poll() return at once (or wait on an
   // unrelated descriptor for at most timeoutMs); the read after it tells.
   socket.events = POLLIN;
   poll(&socket, 1, timeoutMs);
   std::lock_guard<std::mutex> lock(m_mutex);
   return readAvailableLocked(buffer, size, bytesRead);
}

bool TestSshSession::write(const void *data, size_t size)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return (m_channel != nullptr) && (ssh_channel_write(m_channel, data, static_cast<uint32_t>(size)) == static_cast<int>(size));
}

bool TestSshSession::resize(int width, int height)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return (m_channel != nullptr) && (ssh_channel_change_pty_size(m_channel, width, height) == SSH_OK);
}

void TestSshSession::close()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   if (m_channel != nullptr)
   {
      ssh_channel_close(m_channel);
      ssh_channel_free(m_channel);
      m_channel = nullptr;
   }
   if (m_session != nullptr)
   {
      ssh_disconnect(m_session);
      ssh_free(m_session);
      m_session = nullptr;
   }
}
