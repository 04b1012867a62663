// What both OTLP receivers share: the encoding of a request (protobuf or
// JSON by its content type), the parse of its body into the OTLP message,
// the answer in the caller's encoding, the error body, and the conversion
// of attribute values to text and JSON. All functions are thread-safe.
#pragma once

#include "opentelemetry/proto/common/v1/common.pb.h"

#include <google/protobuf/message.h>
#include <jansson.h>

#include <cstddef>
#include <map>
#include <string>

class Context;

namespace otlp_common = opentelemetry::proto::common::v1;

#define OTLP_DEBUG_TAG L"otlp"

// Attribute key -> value text, in ascending key order; the first of
// repeated keys is kept.
using AttributeMap = std::map<std::string, std::string>;

// "application/json" exactly or followed by ";": anything else, or no
// header, is protobuf.
bool IsJsonRequest(Context *context);
// False for an empty body or one that does not parse; JSON ignores
// unknown fields.
bool ParseOtlpBody(const char *data, size_t size, bool json, google::protobuf::Message *message);
// ParseOtlpBody of the request's body in its encoding.
bool ParseOtlpRequest(Context *context, google::protobuf::Message *message);
// ParseOtlpRequest; on failure logs "Failed to parse OTLP <type name>" and
// leaves the 400 body {"reason": "Invalid request payload"}.
bool ParseOtlpRequestOrReject(Context *context, google::protobuf::Message *message);
// The message in the request's encoding, "{}" when it cannot be printed
// as JSON.
void SendOtlpResponse(Context *context, const google::protobuf::Message &message);
// {"reason": reason}, typed "application/json".
void SetErrorResponse(Context *context, const char *reason);

std::string AnyValueToString(const otlp_common::AnyValue &value);
// A new JSON value owned by the caller.
json_t *AnyValueToJson(const otlp_common::AnyValue &value);
AttributeMap BuildAttributeMap(const google::protobuf::RepeatedPtrField<otlp_common::KeyValue> &attributes);

// OTLP JSON writes ids as hexadecimal text, which the standard mapping
// reads as base64: an id that arrived that way is turned back into the
// byteCount bytes it spells; any other id stays as decoded.
void RestoreHexId(std::string *field, size_t byteCount);
