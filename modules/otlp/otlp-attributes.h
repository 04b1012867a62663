// The attributes that the forwarder's log records and the export's data
// points carry, as they wait in a queue and as they are written into the
// OTLP messages.
#pragma once

#include "opentelemetry/proto/common/v1/common.pb.h"

#include <cstdint>
#include <string>

struct OtlpAttribute
{
   std::string key;
   std::string stringValue;
   int64_t intValue = 0;
   bool isInteger = false; // which of the two values is sent
};

OtlpAttribute OtlpIntegerAttribute(std::string key, int64_t value);
OtlpAttribute OtlpTextAttribute(std::string key, std::string value);

void AddOtlpAttribute(google::protobuf::RepeatedPtrField<opentelemetry::proto::common::v1::KeyValue> *attributes, const OtlpAttribute &attribute);
void AddOtlpText(google::protobuf::RepeatedPtrField<opentelemetry::proto::common::v1::KeyValue> *attributes, const char *key,
                 const std::string &value);
