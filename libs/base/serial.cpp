// Serial ports through termios: the device name, line settings, reads bounded by a
// time-out and by reply marks, and reopening with the settings kept.
#include <ovserial.h>

#include <ovunicode.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
std::string DeviceName(const wchar_t *port)
{
   char *utf8 = UTF8StringFromWideString(port);
   std::string name(utf8);
   MemFree(utf8);
   if (!name.empty() && name.back() == ':')
      name.pop_back();
   if (name.size() > 3 && strncasecmp(name.c_str(), "COM", 3) == 0 && name.find('/') == std::string::npos)
   {
      int number = atoi(name.c_str() + 3);
      if (number > 0)
         return "/dev/ttyS" + std::to_string(number - 1);
   }
   return name;
}

speed_t SpeedCode(int speed)
{
   switch (speed)
   {
      case 1200: return B1200;
      case 2400: return B2400;
      case 4800: return B4800;
      case 9600: return B9600;
      case 19200: return B19200;
      case 38400: return B38400;
      case 57600: return B57600;
      case 115200: return B115200;
      case 230400: return B230400;
      case 460800: return B460800;
      case 921600: return B921600;
      default: return B0;
   }
}

tcflag_t DataBitsFlag(int dataBits)
{
   switch (dataBits)
   {
      case 5: return CS5;
      case 6: return CS6;
      case 7: return CS7;
      default: return CS8;
   }
}
} // namespace

Serial::~Serial()
{
   close();
}

bool Serial::open(const wchar_t *port)
{
   m_device = DeviceName(port);
   return restart();
}

void Serial::close()
{
   if (m_fd != -1)
      ::close(m_fd);
   m_fd = -1;
}

bool Serial::set(int speed, int dataBits, int parity, int stopBits, int flowControl)
{
   m_speed = speed;
   m_dataBits = dataBits;
   m_parity = parity;
   m_stopBits = stopBits;
   m_flowControl = flowControl;
   m_settingsGiven = true;
   return (m_fd != -1) && applySettings();
}

bool Serial::applySettings()
{
   speed_t code = SpeedCode(m_speed);
   termios line;
   if (code == B0 || tcgetattr(m_fd, &line) != 0)
      return false;
   cfmakeraw(&line);
   cfsetispeed(&line, code);
   cfsetospeed(&line, code);
   line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
   line.c_cflag |= DataBitsFlag(m_dataBits) | CLOCAL | CREAD;
   if (m_parity == SERIAL_PARITY_ODD)
      line.c_cflag |= PARENB | PARODD;
   else if (m_parity == SERIAL_PARITY_EVEN)
      line.c_cflag |= PARENB;
   if (m_stopBits == SERIAL_TWO_STOP_BITS)
      line.c_cflag |= CSTOPB;
   if (m_flowControl == SERIAL_FLOW_HARDWARE)
      line.c_cflag |= CRTSCTS;
   return tcsetattr(m_fd, TCSANOW, &line) == 0;
}

bool Serial::restart()
{
   if (m_device.empty())
      return false;
   close();
   m_fd = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
   if (m_fd == -1)
      return false;
   if (m_settingsGiven && !applySettings())
   {
      close();
      return false;
   }
   return true;
}

bool Serial::write(const char *data, size_t size)
{
   size_t written = 0;
   while (m_fd != -1 && written < size)
   {
      ssize_t n = ::write(m_fd, data + written, size - written);
      if (n > 0)
      {
         written += static_cast<size_t>(n);
         continue;
      }
      if (n == -1 && errno != EAGAIN && errno != EINTR)
         return false;
      pollfd ready = {m_fd, POLLOUT, 0};
      if (poll(&ready, 1, static_cast<int>(m_timeout)) <= 0)
         return false;
   }
   return written == size;
}

bool Serial::write(const char *text)
{
   return write(text, strlen(text));
}

ssize_t Serial::readToMark(char *buffer, size_t size, const char *const *marks, char **where)
{
   *where = nullptr;
   if (m_fd == -1 || size < 2)
      return -1;
   size_t count = 0;
   buffer[0] = 0;
   while (count < size - 1)
   {
      pollfd ready = {m_fd, POLLIN, 0};
      int events = poll(&ready, 1, static_cast<int>(m_timeout));
      if (events == -1 && errno == EINTR)
         continue;
      if (events <= 0)
         break;
      ssize_t n = ::read(m_fd, buffer + count, size - 1 - count);
      if (n == -1 && (errno == EAGAIN || errno == EINTR))
         continue;
      if (n <= 0)
         return (count > 0) ? static_cast<ssize_t>(count) : -1;
      count += static_cast<size_t>(n);
      buffer[count] = 0;
      for (const char *const *mark = marks; *mark != nullptr; mark++)
      {
         char *found = strstr(buffer, *mark);
         if (found != nullptr && (*where == nullptr || found < *where))
            *where = found;
      }
      if (*where != nullptr)
         break;
   }
   return static_cast<ssize_t>(count);
}
