// The GSM driver: each message sent as an SMS through a modem on a serial port with AT
// commands, in text mode or in PDU mode. The port is open only while the driver probes
// the modem at start and while it sends.
#include "sms-pdu.h"

#include <ncd-library.h>
#include <ovconfig.h>
#include <ovlog.h>
#include <ovserial.h>

#include <cstring>
#include <string>

#define GSM_DEBUG_TAG L"ncd.gsm"

namespace
{
const char *const OK_MARKS[] = {"OK", "ERROR", nullptr};
const char *const PROMPT_MARKS[] = {">", "ERROR", nullptr};
constexpr uint32_t TEXT_MODE = 1;
constexpr uint32_t USE_QUOTES = 2;
constexpr uint32_t REPLY_TIMEOUT = 2000;
constexpr uint32_t DELIVERY_TIMEOUT = 30000;

void BlankControlCharacters(char *text)
{
   for (char *p = text; *p != 0; p++)
   {
      if (static_cast<unsigned char>(*p) < 32)
         *p = ' ';
   }
}

// Reads replies until "OK" or "ERROR"; the text before the mark goes to the capture.
bool ReadToOK(Serial *port, std::string *capture = nullptr)
{
   char buffer[1024];
   while (true)
   {
      memset(buffer, 0, sizeof(buffer));
      char *mark;
      ssize_t count = port->readToMark(buffer, sizeof(buffer), OK_MARKS, &mark);
      if (count <= 0)
      {
         ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"ReadToOK: readToMark returned %d", static_cast<int>(count));
         return false;
      }
      if (mark != nullptr && capture != nullptr)
         capture->assign(buffer, mark);
      BlankControlCharacters(buffer);
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"ReadToOK buffer content: '%hs'", buffer);
      if (mark == nullptr)
         continue;
      if (strncmp(mark, "OK", 2) == 0)
         return true;
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Non-OK response (%hs)", mark);
      return false;
   }
}

bool ResetModem(Serial *port)
{
   port->write("\x1A\r\n", 3);
   ReadToOK(port);
   if (!port->write("ATZ\r\n") || !ReadToOK(port))
      return false;
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"ATZ sent, got OK");
   if (!port->write("ATE0\r\n") || !ReadToOK(port))
      return false;
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"ATE0 sent, got OK");
   return true;
}

// Writes the send command; false, with the modem's reply (control characters
// blanked), when the message prompt does not come.
bool AwaitPrompt(Serial *port, const std::string &command, std::string *reply)
{
   port->write(command.c_str());
   char buffer[256] = {};
   char *mark;
   port->readToMark(buffer, sizeof(buffer), PROMPT_MARKS, &mark);
   if (mark != nullptr && *mark == '>')
      return true;
   BlankControlCharacters(buffer);
   reply->assign(buffer);
   return false;
}

class GSMDriver : public NCDriver
{
   Serial m_port;
   wchar_t m_portName[128];
   int32_t m_speed = 9600;
   int32_t m_dataBits = 8;
   char m_parity[2] = {0, 0};
   int32_t m_stopBits = 1;
   uint32_t m_flags = TEXT_MODE | USE_QUOTES;
   int32_t m_writeDelay = 100;
   int32_t m_blockSize = 8;

   int parityCode() const;
   bool openPort();
   void probe();
   bool sendPdu(const char *recipient, const char *text);
   bool sendText(const char *recipient, const char *text);

 public:
   explicit GSMDriver(Config *config);
   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

GSMDriver::GSMDriver(Config *config)
{
   ovlog_debug_tag(GSM_DEBUG_TAG, 1, L"Loading Generic SMS Driver");
   m_portName[0] = 0;
   OV_CFG_TEMPLATE rows[] = {{L"BlockSize", CT_LONG, 0, 0, &m_blockSize, nullptr},
                             {L"DataBits", CT_LONG, 0, 0, &m_dataBits, nullptr},
                             {L"Parity", CT_MB_STRING, sizeof(m_parity), 0, m_parity, nullptr},
                             {L"Port", CT_STRING, 128, 0, m_portName, nullptr},
                             {L"PortName", CT_STRING, 128, 0, m_portName, nullptr},
                             {L"Speed", CT_LONG, 0, 0, &m_speed, nullptr},
                             {L"StopBits", CT_LONG, 0, 0, &m_stopBits, nullptr},
                             {L"TextMode", CT_BOOLEAN_FLAG_32, TEXT_MODE, 0, &m_flags, nullptr},
                             {L"UseQuotes", CT_BOOLEAN_FLAG_32, USE_QUOTES, 0, &m_flags, nullptr},
                             {L"WriteDelay", CT_LONG, 0, 0, &m_writeDelay, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"GSM", rows))
   {
      wcscpy(m_portName, L"COM1:");
      m_parity[0] = 0;
   }
   if (m_blockSize < 1 || m_blockSize > 256)
      m_blockSize = 8;
   if (m_writeDelay < 1 || m_writeDelay > 10000)
      m_writeDelay = 100;
   int parity = parityCode();
   ovlog_debug_tag(GSM_DEBUG_TAG, 2,
                   L"Init: port=\"%ls\", speed=%d, data=%d, parity=%ls, stop=%d, pduMode=%ls, numberInQuotes=%ls blockSize=%d writeDelay=%d",
                   m_portName, m_speed, m_dataBits, (parity == SERIAL_PARITY_ODD) ? L"ODD" : (parity == SERIAL_PARITY_EVEN) ? L"EVEN" : L"NONE",
                   (m_stopBits == 2) ? 2 : 1, (m_flags & TEXT_MODE) ? L"false" : L"true", (m_flags & USE_QUOTES) ? L"true" : L"false",
                   m_blockSize, m_writeDelay);
   probe();
}

int GSMDriver::parityCode() const
{
   char first = static_cast<char>(tolower(static_cast<unsigned char>(m_parity[0])));
   return (first == 'o') ? SERIAL_PARITY_ODD : (first == 'e') ? SERIAL_PARITY_EVEN : SERIAL_PARITY_NONE;
}

bool GSMDriver::openPort()
{
   if (!m_port.open(m_portName))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 0, L"Cannot open serial port. Current configuration: port=\"%ls\" speed=%d", m_portName, m_speed);
      return false;
   }
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Port opened");
   m_port.setTimeout(REPLY_TIMEOUT);
   if (!m_port.set(m_speed, m_dataBits, parityCode(), (m_stopBits == 2) ? SERIAL_TWO_STOP_BITS : SERIAL_ONE_STOP_BIT, SERIAL_FLOW_NONE))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 0, L"Cannot configure serial port. Current configuration: port=\"%ls\" speed=%d", m_portName, m_speed);
      return false;
   }
   return true;
}

void GSMDriver::probe()
{
   std::string reply;
   if (openPort() && ResetModem(&m_port) && m_port.write("ATI3\r\n") && ReadToOK(&m_port, &reply))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Init: ATI3 sent, got OK");
      size_t start = reply.find_first_not_of(" \t\r\n");
      reply = (start == std::string::npos) ? std::string() : reply.substr(start);
      reply = reply.substr(0, reply.find_first_of("\r\n"));
      ovlog_debug_tag(GSM_DEBUG_TAG, 1, L"GSM modem found on %ls: %hs", m_portName, reply.c_str());
   }
   m_port.close();
}

bool GSMDriver::sendPdu(const char *recipient, const char *text)
{
   if (!m_port.write("AT+CMGF=0\r\n") || !ReadToOK(&m_port))
      return false;
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"AT+CMGF=0 sent, got OK");
   char truncated[161];
   TruncateUtf8(text, truncated, sizeof(truncated));
   std::string pdu;
   if (!EncodeSmsPdu(recipient, truncated, &pdu))
      return false;
   int octets = static_cast<int>(pdu.size() / 2) - 1;
   std::string reply;
   if (!AwaitPrompt(&m_port, "AT+CMGS=" + std::to_string(octets) + "\r\n", &reply))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Wrong response to AT+CMGS=%d (%hs)", octets, reply.c_str());
      return false;
   }
   return m_port.write(pdu.c_str()) && m_port.write("\x1A", 1);
}

bool GSMDriver::sendText(const char *recipient, const char *text)
{
   if (!m_port.write("AT+CMGF=1\r\n") || !ReadToOK(&m_port))
      return false;
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"AT+CMGF=1 sent, got OK");
   std::string command = (m_flags & USE_QUOTES) ? "AT+CMGS=\"" + std::string(recipient) + "\"\r\n" : "AT+CMGS=" + std::string(recipient) + "\r\n";
   std::string reply;
   if (!AwaitPrompt(&m_port, command, &reply))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Wrong response to AT+CMGS=\"%hs\" (%hs)", recipient, reply.c_str());
      return false;
   }
   char truncated[161];
   TruncateUtf8(text, truncated, sizeof(truncated));
   std::string body = std::string(truncated) + '\x1A';
   return m_port.write(body.c_str(), body.size());
}

int GSMDriver::send(const NCMessage &message)
{
   if (message.recipient == nullptr || message.body == nullptr)
      return -1;
   ovlog_debug_tag(GSM_DEBUG_TAG, 3, L"Send to {%hs}: {%hs}", message.recipient, message.body);
   if (!IsPhoneNumber(message.recipient))
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Recipient \"%hs\" is not a phone number", message.recipient);
      return -1;
   }
   if (!m_port.restart())
   {
      ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Failed to open port");
      return -1;
   }
   std::string text = WithoutControlBytes(message.body);
   bool sent = ResetModem(&m_port) && (((m_flags & TEXT_MODE) != 0) ? sendText(message.recipient, text.c_str())
                                                                     : sendPdu(message.recipient, text.c_str()));
   if (sent)
   {
      m_port.setTimeout(DELIVERY_TIMEOUT);
      sent = ReadToOK(&m_port);
      if (sent)
         ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"AT+CMGS + message body sent, got OK");
   }
   m_port.setTimeout(REPLY_TIMEOUT);
   m_port.close();
   ovlog_debug_tag(GSM_DEBUG_TAG, 5, L"Serial port closed");
   return sent ? 0 : -1;
}

NCDriver *CreateGSMDriver(Config *config)
{
   return new GSMDriver(config);
}
} // namespace

NCD_DEFINE_LIBRARY("GSM", nullptr, CreateGSMDriver)
