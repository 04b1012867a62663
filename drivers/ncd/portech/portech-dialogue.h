// One session with the gateway's telnet console: the login that takes over
// the GSM module, the AT dialogues that send one SMS in PDU or text mode,
// and the release of the module. Each reply is awaited with its own
// time-out; any write that fails or reply that does not come ends the step
// with false.
#pragma once

#include <ovsocket-connection.h>

bool PortechLogin(SocketConnection *connection, const char *login, const char *password);
// recipient: a phone number; text: UTF-8 without control bytes.
bool SendPortechPdu(SocketConnection *connection, const char *recipient, const char *text);
bool SendPortechText(SocketConnection *connection, const char *recipient, const char *text);
// The release byte, "logout" once the prompt is back, then the connection closed.
void ReleasePortechModule(SocketConnection *connection);
