// The console dialogues of the Portech driver (portech-dialogue.h).
#include "portech-dialogue.h"
#include "sms-pdu.h"

#include <ovlog.h>
#include <ovthread.h>

#include <cstdio>
#include <string>

#define PORTECH_DEBUG_TAG L"ncd.portech"

namespace
{
// The gateway's module needs this time between some commands.
void Pause()
{
   ThreadSleepMs(1000);
}

// The modem answers with numeric result codes or with words; the form that answers ATZ is awaited after every later command.
bool DetectAcknowledgement(SocketConnection *connection, const char **acknowledgement)
{
   *acknowledgement = "0\r\n";
   if (!connection->writeLine("ATZ"))
      return false;
   if (!connection->waitForText(*acknowledgement, 10000))
   {
      *acknowledgement = "OK\r\n";
      if (!connection->writeLine("ATZ") || !connection->waitForText(*acknowledgement, 10000))
         return false;
   }
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 4, L"ATZ sent");
   Pause();
   return true;
}

bool Command(SocketConnection *connection, const char *command, const char *acknowledgement, uint32_t timeoutMs)
{
   if (!connection->writeLine(command) || !connection->waitForText(acknowledgement, timeoutMs))
      return false;
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 4, L"%hs sent", command);
   return true;
}

// Echo off and the message format chosen: what both dialogues begin with.
bool PrepareModule(SocketConnection *connection, const char *formatCommand, uint32_t formatTimeoutMs, const char **acknowledgement)
{
   if (!DetectAcknowledgement(connection, acknowledgement) || !Command(connection, "ATE0", *acknowledgement, 10000))
      return false;
   Pause();
   return Command(connection, formatCommand, *acknowledgement, formatTimeoutMs);
}

bool AwaitDelivery(SocketConnection *connection, const char *acknowledgement, uint32_t acknowledgementTimeoutMs)
{
   if (!connection->waitForText("+CMGS", 45000) || !connection->waitForText(acknowledgement, acknowledgementTimeoutMs))
      return false;
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 4, L"SMS sent successfully");
   return true;
}
} // namespace

bool PortechLogin(SocketConnection *connection, const char *login, const char *password)
{
   return connection->waitForText("username: ", 5000) && connection->writeLine(login) && connection->waitForText("password: ", 5000) &&
          connection->writeLine(password) && connection->waitForText("]", 5000) && connection->writeLine("module") &&
          connection->waitForText("got!! press 'ctrl-x' to release module", 2000);
}

bool SendPortechPdu(SocketConnection *connection, const char *recipient, const char *text)
{
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 3, L"PDU mode: rcpt=\"%hs\" text=\"%hs\"", recipient, text);
   char number[512], body[512];
   TruncateUtf8(recipient, number, sizeof(number));
   TruncateUtf8(text, body, sizeof(body));
   const char *acknowledgement;
   if (!PrepareModule(connection, "AT+CMGF=0", 10000, &acknowledgement))
      return false;
   std::string pdu;
   if (!EncodeSmsPdu(number, body, &pdu))
      return false;
   Pause();
   char command[64];
   snprintf(command, sizeof(command), "AT+CMGS=%d\r\n", static_cast<int>(pdu.size() / 2) - 1);
   if (!connection->write(command) || !connection->waitForText(">", 10000))
      return false;
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 4, L"%hs sent", command);
   std::string message = pdu + "\x1A\r\n";
   return connection->write(message.c_str()) && AwaitDelivery(connection, acknowledgement, 2000);
}

bool SendPortechText(SocketConnection *connection, const char *recipient, const char *text)
{
   ovlog_debug_tag(PORTECH_DEBUG_TAG, 3, L"Text mode:rcpt=\"%hs\" text=\"%hs\"", recipient, text);
   const char *acknowledgement;
   if (!PrepareModule(connection, "AT+CMGF=1", 5000, &acknowledgement))
      return false;
   Pause();
   char command[128];
   snprintf(command, sizeof(command), "AT+CMGS=\"%s\"\r\n", recipient);
   if (!connection->writeLine(command) || !connection->waitForText(">", 10000))
      return false;
   char body[161];
   TruncateUtf8(text, body, sizeof(body));
   return connection->writeLine(body) && connection->write("\x1A\r\n") && AwaitDelivery(connection, acknowledgement, 5000);
}

void ReleasePortechModule(SocketConnection *connection)
{
   const char release = 0x18;
   if (connection->write(&release, 1) && connection->waitForText("]", 5000))
      connection->writeLine("logout");
   connection->disconnect();
}
