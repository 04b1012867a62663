// The logs receiver of POST "otlp-backend/v1/logs": every log record of a
// resource that matches a node the caller may push data to goes to the
// core's OpenTelemetry log queue. Keeps no state; any thread.
#pragma once

class Context;

int HandleOtlpLogs(Context *context);
