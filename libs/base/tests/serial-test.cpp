// The serial port on a pseudo-terminal: line settings as the port keeps them, reads that
// stop at the first mark or at the time-out, and reopening with the settings.
#include <ovserial.h>

#include <gtest/gtest.h>

#include <cstring>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace
{
struct PseudoTerminal
{
   int master = -1;
   int slave = -1;
   std::wstring name;
   PseudoTerminal()
   {
      char path[128];
      if (openpty(&master, &slave, path, nullptr, nullptr) == 0)
         name = std::wstring(path, path + strlen(path));
   }
   ~PseudoTerminal()
   {
      close(master);
      close(slave);
   }
   void say(const char *text) const { ASSERT_EQ(::write(master, text, strlen(text)), static_cast<ssize_t>(strlen(text))); }
   std::string heard() const
   {
      char buffer[256];
      ssize_t n = ::read(master, buffer, sizeof(buffer));
      return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
   }
};

const char *const OK_MARKS[] = {"OK", "ERROR", nullptr};
} // namespace

TEST(SerialTest, SettingsReachTheLineAndSurviveARestart)
{
   PseudoTerminal pty;
   ASSERT_FALSE(pty.name.empty());
   Serial port;
   ASSERT_TRUE(port.open(pty.name.c_str()));
   EXPECT_FALSE(port.set(12345, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT));
   // A pseudo-terminal keeps speed and stop bits, not the character format.
   ASSERT_TRUE(port.set(19200, 8, SERIAL_PARITY_NONE, SERIAL_TWO_STOP_BITS));
   ASSERT_TRUE(port.restart());
   termios line;
   ASSERT_EQ(tcgetattr(pty.slave, &line), 0);
   EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B19200));
   EXPECT_NE(line.c_cflag & CSTOPB, 0u);
   EXPECT_EQ(line.c_lflag & ICANON, 0u);

   Serial missing;
   EXPECT_FALSE(missing.open(L"/dev/orvane-no-such-port"));
   EXPECT_FALSE(missing.restart());
}

TEST(SerialTest, ReadsStopAtTheFirstMarkOrTheTimeOut)
{
   PseudoTerminal pty;
   Serial port;
   ASSERT_TRUE(port.open(pty.name.c_str()));
   ASSERT_TRUE(port.set(9600, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT));
   port.setTimeout(300);
   ASSERT_TRUE(port.write("ATI3\r\n"));
   EXPECT_EQ(pty.heard(), "ATI3\r\n");

   char buffer[64];
   char *where;
   pty.say("\r\nModem 1\r\nERROR after OK\r\n");
   ssize_t n = port.readToMark(buffer, sizeof(buffer), OK_MARKS, &where);
   ASSERT_GT(n, 0);
   ASSERT_NE(where, nullptr);
   EXPECT_EQ(std::string(buffer, where), "\r\nModem 1\r\n");
   EXPECT_EQ(strncmp(where, "ERROR", 5), 0);

   pty.say("no mark");
   EXPECT_EQ(port.readToMark(buffer, sizeof(buffer), OK_MARKS, &where), 7);
   EXPECT_EQ(where, nullptr);
   EXPECT_EQ(port.readToMark(buffer, sizeof(buffer), OK_MARKS, &where), 0);

   // A reply longer than the buffer fills it and stays terminated.
   pty.say("0123456789");
   EXPECT_EQ(port.readToMark(buffer, 5, OK_MARKS, &where), 4);
   EXPECT_STREQ(buffer, "0123");
}
