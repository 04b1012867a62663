// The reporting server connector: a thread that keeps an inter-server link
// to the reporting server up and sends it its configuration after every new
// connection; client requests of the reporting range forwarded over it
// under request ids of the link's own, with the user's identity, a service
// token and, when the report needs one, a view of the history the user may
// read; result files routed back to the session that asked; report
// definitions uploaded; and the scheduled task that runs reports.
//
// Thread-safety: any thread; the connector thread, sessions and the
// scheduler share the link, each waiting for its own reply.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <ctime>
#include <memory>

class ClientSession;
class OVCPMessage;
struct ScheduledTaskParameters;
struct db_handle_t;
typedef int32_t session_id_t;

// The connector thread ("ReportingServer.Hostname", "ReportingServer.Port"),
// detached; it stops at shutdown.
void StartReportingServerConnector();

// Makes a connector for that reporting server the current one (replacing one
// made before) and runs one keep-alive cycle at once; whether it connected.
bool ConnectToReportingServer(const InetAddress &address, uint16_t port);
// One cycle of the connector: a keep-alive, and when that fails a new
// connection followed by the configuration. Whether the link is up.
bool KeepReportingServerConnection();
void DisconnectFromReportingServer();

// The reporting server's reply to the session's request, under the
// request's own id, for the caller to send and delete; null when the link
// is down, the send failed or no reply came within 600 seconds.
OVCPMessage *ForwardToReportingServer(OVCPMessage *request, ClientSession *session);

// Announces the definition, streams the file and answers the reporting
// server's result: RCC_COMM_FAILURE when the link is down or the file could
// not be sent, RCC_TIMEOUT without a reply.
uint32_t UploadReportDefinition(const wchar_t *filePath, const wchar_t *definitionName);

// Drops the session's pending file requests; later chunks for them are
// dropped too.
void RemoveFileRequestsForSession(session_id_t sessionId);

// Scheduled task handler "Report.Execute".
void ExecuteScheduledReport(const std::shared_ptr<ScheduledTaskParameters> &parameters);

// Housekeeper: drops the data views made for report runs a day or more
// before now.
void DropExpiredReportDataViews(db_handle_t *hdb, time_t now);
