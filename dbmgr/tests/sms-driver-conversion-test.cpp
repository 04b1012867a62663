// The old SMS driver settings as a notification channel: the driver chosen
// by its base file name, and each form of configuration conversion with the
// edges where the text ends early.
#include <gtest/gtest.h>
#include <db-test-backend.h>
#include <upgrade/sms-driver-conversion.h>

namespace
{
// One old driver setting and the channel settings expected from it.
struct ConversionCase
{
   // Shown through SCOPED_TRACE when the case fails, so it may hold blanks and punctuation.
   const char *name;
   const wchar_t *driver, *configuration;
   // Compared in full, so line ends count. Each agent value ends in one, a serial port text that
   // stops after the parity has none, and a write delay comes after an empty line.
   const wchar_t *channelDriver, *channelConfiguration;
};

// A known driver gets its channel name and its own form of conversion; an unknown one keeps its
// lower-cased name and its configuration unchanged, so MyDriver.dll becomes mydriver. Serial port
// fields are read in order up to the first one missing or unusable: COM2:,9600,9,N yields PortName
// and Speed, because 9 data bits are refused and the parity behind them is not reached. Block size
// and write delay fall back instead: 0 or 300 becomes 8, and 20000 becomes 100.
const ConversionCase s_cases[] = {
    {"windows path, mixed case, .sms", L"C:\\Program Files\\Server\\lib\\GeNeRiC.sms", L"COM1:", L"GSM", L"PortName=COM1:\n"},
    {"shared library with a prefix", L"/usr/lib/libovsms_kannel.so", L"a=1;b=2", L"Kannel", L"a=1\nb=2"},
    {"shared library without underscore", L"kannel.so", L"", L"Kannel", L""},
    {"forward slashes keep their directory", L"/opt/lib/nexmo.so", L"x=1", L"/opt/lib/nexmo", L"x=1"},
    {"forward slashes before an extension other than so", L"/opt/lib/ovsms_dummy.ddr", L"x", L"/opt/lib/ovsms_dummy", L"x"},
    {"unknown driver keeps name and configuration", L"MyDriver.dll", L"p1;p2,p3", L"mydriver", L"p1;p2,p3"},
    {"no extension", L"websms", L"user=a;password=b", L"WebSMS", L"user=a\npassword=b"},
    {"dbemu takes no configuration", L"dbemu.sms", L"anything;at=all", L"SQLTable", L""},
    {"dummy takes no configuration", L"dummy.so", L"x;y", L"Dummy", L""},
    {"separator drivers", L"anysms.sms", L"a;b;c", L"AnySMS", L"a\nb\nc"},
    {"mymobile", L"mymobile.sms", L"a", L"MyMobile", L"a"},
    {"portech", L"portech.sms", L"a;", L"Portech", L"a\n"},
    {"slack", L"slack.sms", L"url=x", L"Slack", L"url=x"},
    {"smseagle", L"smseagle.sms", L"a;b", L"SMSEagle", L"a\nb"},
    {"text2reach", L"text2reach.sms", L"a;b", L"Text2Reach", L"a\nb"},
    {"serial port, all nine fields", L"generic.sms", L"/dev/ttyS0,9600,8,N,1,T,N,32,200",
     L"GSM", L"PortName=/dev/ttyS0\nSpeed=9600\nDataBits=8\nParity=N\nStopBits=1\nTextMode=yes\nUseQuotes=no\nBlockSize=32\n\nWriteDelay=200"},
    {"serial port, speed 0", L"generic.sms", L"COM2:,0,8", L"GSM", L"PortName=COM2:\n"},
    {"serial port, speed not a number", L"generic.sms", L"COM2:,fast,8", L"GSM", L"PortName=COM2:\n"},
    {"serial port, leading blanks and sign", L"generic.sms", L"COM2:, +19200x", L"GSM", L"PortName=COM2:\nSpeed=19200\n"},
    {"serial port, data bits 9", L"generic.sms", L"COM2:,9600,9,N", L"GSM", L"PortName=COM2:\nSpeed=9600\n"},
    {"serial port, ends after parity", L"generic.sms", L"COM2:,9600,7,Even", L"GSM", L"PortName=COM2:\nSpeed=9600\nDataBits=7\nParity=E"},
    {"serial port, ends after stop bits", L"generic.sms", L"COM2:,9600,7,E,2", L"GSM",
     L"PortName=COM2:\nSpeed=9600\nDataBits=7\nParity=E\nStopBits=2"},
    {"serial port, text mode neither T nor P, quotes", L"generic.sms", L"COM2:,9600,8,N,1,X,Y", L"GSM",
     L"PortName=COM2:\nSpeed=9600\nDataBits=8\nParity=N\nStopBits=1\nTextMode=\nUseQuotes=yes"},
    {"serial port, PDU mode", L"generic.sms", L"COM2:,9600,8,N,1,P", L"GSM",
     L"PortName=COM2:\nSpeed=9600\nDataBits=8\nParity=N\nStopBits=1\nTextMode=no"},
    {"serial port, block size 0 and write delay 20000", L"generic.sms", L"COM2:,9600,8,N,1,T,Y,0,20000", L"GSM",
     L"PortName=COM2:\nSpeed=9600\nDataBits=8\nParity=N\nStopBits=1\nTextMode=yes\nUseQuotes=yes\nBlockSize=8\n\nWriteDelay=100"},
    {"serial port, block size 300 and no write delay", L"generic.sms", L"COM2:,9600,8,N,1,T,Y,300", L"GSM",
     L"PortName=COM2:\nSpeed=9600\nDataBits=8\nParity=N\nStopBits=1\nTextMode=yes\nUseQuotes=yes\nBlockSize=8\n"},
    {"serial port, empty parity field", L"generic.sms", L"COM2:,9600,8,", L"GSM", L"PortName=COM2:\nSpeed=9600\nDataBits=8\nParity="},
    {"agent, empty configuration", L"ovagent.sms", L"", L"OVAgent", L"hostname=\n"},
    {"agent, two values", L"ovagent.sms", L"10.0.0.1,4700", L"OVAgent", L"hostname=10.0.0.1\nport=4700\n"},
    {"agent, all four", L"ovagent.sms", L"host,4700,30,s3cret", L"OVAgent", L"hostname=host\nport=4700\ntimeout=30\nsecret=s3cret\n"},
    {"agent, a secret holding commas stays whole", L"ovagent.sms", L"host,4700,30,a,b", L"OVAgent",
     L"hostname=host\nport=4700\ntimeout=30\nsecret=a,b\n"},
};

// All cases run inside one test, so the checks are EXPECT: a failing case is reported and the ones
// after it still run.
TEST(SmsDriverConversionTest, DriverNameAndConfigurationByBaseName)
{
   for (const ConversionCase &c : s_cases)
   {
      SCOPED_TRACE(c.name);
      // Driver and configuration go in together because the driver's name decides how the
      // configuration is read: "a;b" is split into lines for smseagle, but "p1;p2,p3" stays whole
      // for an unknown driver.
      NotificationChannelSettings settings = ConvertSMSDriverConfiguration(c.driver, c.configuration);
      // Passing the wchar_t pointers straight to EXPECT_EQ would compare addresses, not text.
      EXPECT_EQ(Narrow(settings.driverName.cstr()), Narrow(c.channelDriver));
      EXPECT_EQ(Narrow(settings.configuration.cstr()), Narrow(c.channelConfiguration));
   }
}
} // namespace
