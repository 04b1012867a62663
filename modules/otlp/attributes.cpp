// Attributes made and written into OTLP key-value lists.
#include "otlp-attributes.h"

// Makes key and value records and appends them to protobuf attribute lists. The isInteger flag
// chosen at creation decides which value AddOtlpAttribute writes; the other one is ignored.
OtlpAttribute OtlpIntegerAttribute(std::string key, int64_t value)
{
   OtlpAttribute attribute;
   attribute.key = std::move(key);
   attribute.intValue = value;
   attribute.isInteger = true;
   return attribute;
}

// Leaves isInteger at its initial value, which has to be false for the text to be written.
OtlpAttribute OtlpTextAttribute(std::string key, std::string value)
{
   OtlpAttribute attribute;
   attribute.key = std::move(key);
   attribute.stringValue = std::move(value);
   return attribute;
}

void AddOtlpAttribute(google::protobuf::RepeatedPtrField<opentelemetry::proto::common::v1::KeyValue> *attributes, const OtlpAttribute &attribute)
{
   // The new entry belongs to the list, so the pointer is only borrowed here.
   opentelemetry::proto::common::v1::KeyValue *keyValue = attributes->Add();
   keyValue->set_key(attribute.key);
   if (attribute.isInteger)
      keyValue->mutable_value()->set_int_value(attribute.intValue);
   else
      keyValue->mutable_value()->set_string_value(attribute.stringValue);
}

void AddOtlpText(google::protobuf::RepeatedPtrField<opentelemetry::proto::common::v1::KeyValue> *attributes, const char *key,
                 const std::string &value)
{
   AddOtlpAttribute(attributes, OtlpTextAttribute(key, value));
}
