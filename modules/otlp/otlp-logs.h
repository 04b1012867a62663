// The logs receiver of POST "otlp-backend/v1/logs": every log record of a
// resource that matches a node the caller may push data to goes to the
// core's OpenTelemetry log queue. Keeps no state; any thread.
#pragma once

#include "opentelemetry/proto/collector/logs/v1/logs_service.pb.h"

#include <cstdint>

class Context;

int HandleOtlpLogs(Context *context);
// Everything of the route but the body's parse and the answer's encoding:
// the ids of a JSON body are turned back into bytes first; the response
// carries the partial success.
void ProcessOtlpLogsRequest(opentelemetry::proto::collector::logs::v1::ExportLogsServiceRequest *request, bool fromJson, uint32_t userId,
                            const wchar_t *loginName, opentelemetry::proto::collector::logs::v1::ExportLogsServiceResponse *response);
