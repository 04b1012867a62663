// A serial port on Linux (termios): opened by name ("/dev/ttyUSB0", or "COMn"
// for /dev/ttyS<n-1>), set to a line speed and character format, read with a
// time-out until one of several reply marks arrives, and reopened with the
// same settings.
//
// Not thread-safe: one owner uses a port at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int SERIAL_PARITY_NONE = 0;
constexpr int SERIAL_PARITY_ODD = 1;
constexpr int SERIAL_PARITY_EVEN = 2;
constexpr int SERIAL_ONE_STOP_BIT = 0;
constexpr int SERIAL_TWO_STOP_BITS = 2;
constexpr int SERIAL_FLOW_NONE = 0;
constexpr int SERIAL_FLOW_HARDWARE = 1;

class Serial
{
 public:
   Serial() = default;
   ~Serial();
   Serial(const Serial &) = delete;
   Serial &operator=(const Serial &) = delete;

   bool open(const wchar_t *port);
   void close();
   bool isOpen() const { return m_fd != -1; }
   // The settings are kept for restart; false when the port refuses them
   // or the speed is not one of the standard ones.
   bool set(int speed, int dataBits, int parity, int stopBits, int flowControl = SERIAL_FLOW_NONE);
   // How long one read waits for the next bytes.
   void setTimeout(uint32_t milliseconds) { m_timeout = milliseconds; }
   // Closes and opens the port again with the last settings.
   bool restart();

   bool write(const char *data, size_t size);
   bool write(const char *text);
   // Reads until the text read holds one of the marks (a list ended by a
   // null), the buffer (kept zero-terminated) is full, or no byte comes
   // within the time-out. Answers the byte count read, 0 on a time-out with
   // nothing read, -1 on an error; where points at the mark found in the
   // buffer, or is null.
   ssize_t readToMark(char *buffer, size_t size, const char *const *marks, char **where);

 private:
   bool applySettings();

   int m_fd = -1;
   std::string m_device;
   uint32_t m_timeout = 5000;
   int m_speed = 9600;
   int m_dataBits = 8;
   int m_parity = SERIAL_PARITY_NONE;
   int m_stopBits = SERIAL_ONE_STOP_BIT;
   int m_flowControl = SERIAL_FLOW_NONE;
   bool m_settingsGiven = false;
};
