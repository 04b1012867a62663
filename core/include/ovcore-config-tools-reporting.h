// The link to the reporting server: an inter-server connection over which
// client requests of the reporting range are forwarded under request ids of
// the link's own, and report definitions are uploaded. One link at most;
// while there is none, or it is down, nothing is sent.
//
// Thread-safety: any thread; requests from several threads share the link,
// each waiting for its own reply.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>

class OVCPMessage;

// Opens the link (replacing one open before); false when the reporting
// server cannot be reached.
bool ConnectToReportingServer(const InetAddress &address, uint16_t port);
void DisconnectFromReportingServer();

// The reporting server's reply to the request of that user, under the
// request's own id, for the caller to send and delete; null when the link is
// down or no reply came within 600 seconds. A report execution carries a
// service token of the user valid for 300 seconds; when none can be issued
// the reply is RCC_INVALID_USER_ID and nothing is sent.
OVCPMessage *ForwardToReportingServer(OVCPMessage *request, uint32_t userId);

// Sends the file as the definition of that name, then waits up to 30
// seconds for the reporting server's result; RCC_COMM_FAILURE when the link
// is down or the file could not be sent, RCC_TIMEOUT without a reply.
uint32_t UploadReportDefinition(const wchar_t *filePath, const wchar_t *definitionName);
