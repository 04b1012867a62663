// The launcher's way to systemd: the unit folder and systemctl as the environment names them,
// systemctl runs that keep its output, and reading and writing the unit file.
#include "service-manager.h"

#include <ovprocexec.h>
#include <ovterminal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static const char DEFAULT_UNIT_DIRECTORY[] = "/etc/systemd/system";
static const char DEFAULT_SYSTEMCTL[] = "systemctl";

static std::string GetEnvironmentSetting(const char *name, const char *defaultValue)
{
   const char *value = getenv(name);
   return (value != nullptr && *value != 0) ? value : defaultValue;
}

static std::string GetUnitDirectory()
{
   return GetEnvironmentSetting("ORVANE_SYSTEMD_UNIT_DIR", DEFAULT_UNIT_DIRECTORY);
}

std::string GetServiceUnitPath()
{
   return GetUnitDirectory() + "/" SERVICE_UNIT_NAME;
}

bool ConnectToServiceManager()
{
   std::string folder = GetUnitDirectory();
   if (access(folder.c_str(), W_OK | X_OK) == 0)
      return true;
   WriteToTerminalEx(L"ERROR: Cannot connect to Service Manager (%s: %s)\n", folder.c_str(), strerror(errno));
   return false;
}

namespace
{
// Keeps systemctl's standard output for the caller; standard error stays the
// terminal's, so systemctl's own diagnostics reach the operator.
class SystemctlExecutor : public ProcessExecutor
{
   std::string *m_output;

 protected:
   void onOutput(const char *text, size_t length) override { m_output->append(text, length); }

 public:
   SystemctlExecutor(const StringList &arguments, std::string *output) : ProcessExecutor(arguments), m_output(output)
   {
      m_sendOutput = (output != nullptr);
      m_includeStderr = false;
   }
   ~SystemctlExecutor() override { waitForCompletion(INFINITE); }
};
} // namespace

bool RunSystemctl(const StringList &arguments, std::string *failure, std::string *output)
{
   std::string program = GetEnvironmentSetting("ORVANE_SYSTEMCTL", DEFAULT_SYSTEMCTL);
   StringList argv;
   argv.add(String(program.c_str()));
   argv.addAll(arguments);

   SystemctlExecutor executor(argv, output);
   if (!executor.execute())
   {
      *failure = "cannot run " + program;
      return false;
   }
   executor.waitForCompletion(INFINITE);
   int exitCode = executor.getExitCode();
   if (exitCode == 0)
      return true;
   *failure = program + " exited with code " + std::to_string(exitCode);
   return false;
}

bool RunSystemctlOnUnit(const wchar_t *verb, std::string *failure)
{
   StringList arguments;
   arguments.add(verb);
   arguments.add(L"" SERVICE_UNIT_NAME);
   return RunSystemctl(arguments, failure);
}

bool ReadServiceUnit(std::string *content, std::string *failure)
{
   std::string path = GetServiceUnitPath();
   FILE *file = fopen(path.c_str(), "r");
   if (file == nullptr)
   {
      *failure = strerror(errno);
      return false;
   }
   content->clear();
   char buffer[4096];
   size_t n;
   while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
      content->append(buffer, n);
   bool success = !ferror(file);
   if (!success)
      *failure = strerror(errno);
   fclose(file);
   return success;
}

static bool WriteWhole(int fd, const std::string &content)
{
   const char *data = content.data();
   size_t remaining = content.size();
   while (remaining > 0)
   {
      ssize_t n = write(fd, data, remaining);
      if (n < 0)
      {
         if (errno == EINTR)
            continue;
         return false;
      }
      data += n;
      remaining -= static_cast<size_t>(n);
   }
   return true;
}

bool WriteServiceUnit(const std::string &content, std::string *failure)
{
   std::string path = GetServiceUnitPath();
   std::string temporary = path + ".new";
   int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
   if (fd < 0)
   {
      *failure = strerror(errno);
      return false;
   }
   bool written = WriteWhole(fd, content) && (fsync(fd) == 0);
   int writeError = errno;
   close(fd);
   if (written && rename(temporary.c_str(), path.c_str()) == 0)
      return true;
   *failure = strerror(written ? errno : writeError);
   unlink(temporary.c_str());
   return false;
}
