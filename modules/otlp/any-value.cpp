// Attribute values as text and as JSON: what the receivers store, match and
// key instances by.
#include "otlp-codec.h"

#include <ovtext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Converts OTLP attribute values to JSON or to plain text by switching on the member that is set.
// Scalars are written as text directly, while arrays and key-value lists are first built as JSON,
// recursively, and then dumped in compact form. BuildAttributeMap applies the text form to a whole
// attribute list.
static std::string HexText(const std::string &bytes)
{
   // The extra character leaves room for a terminator, which the resize below cuts off again;
   // three bytes end as six characters.
   std::string text(bytes.size() * 2 + 1, '\0');
   BinToStrExAL(bytes.data(), bytes.size(), &text[0], 0);
   text.resize(bytes.size() * 2);
   return text;
}

json_t *AnyValueToJson(const otlp_common::AnyValue &value)
{
   switch (value.value_case())
   {
      case otlp_common::AnyValue::kStringValue:
         // Passing the length keeps a string with an embedded zero byte whole.
         return json_stringn(value.string_value().data(), value.string_value().size());
      case otlp_common::AnyValue::kBoolValue:
         return json_boolean(value.bool_value());
      case otlp_common::AnyValue::kIntValue:
         return json_integer(static_cast<json_int_t>(value.int_value()));
      case otlp_common::AnyValue::kDoubleValue:
         // JSON has no NaN or infinity, and json_real returns a null pointer for them, so they are
         // stored as JSON null.
         return std::isfinite(value.double_value()) ? json_real(value.double_value()) : json_null();
      case otlp_common::AnyValue::kArrayValue:
      {
         json_t *array = json_array();
         for (const otlp_common::AnyValue &element : value.array_value().values())
            json_array_append_new(array, AnyValueToJson(element));
         return array;
      }
      case otlp_common::AnyValue::kKvlistValue:
      {
         json_t *object = json_object();
         // Setting a key again replaces its value, so a list with a=1 and a=2 becomes an object
         // with a=2. A pair without a value keeps its key, with null.
         for (const otlp_common::KeyValue &pair : value.kvlist_value().values())
            json_object_setn_new(object, pair.key().data(), pair.key().size(),
                                 pair.has_value() ? AnyValueToJson(pair.value()) : json_null());
         return object;
      }
      case otlp_common::AnyValue::kBytesValue:
      {
         std::string hex = HexText(value.bytes_value());
         return json_stringn(hex.data(), hex.size());
      }
      default:
         return json_null();
   }
}

std::string AnyValueToString(const otlp_common::AnyValue &value)
{
   switch (value.value_case())
   {
      case otlp_common::AnyValue::kStringValue:
         return value.string_value();
      case otlp_common::AnyValue::kBoolValue:
         return value.bool_value() ? "true" : "false";
      case otlp_common::AnyValue::kIntValue:
         return std::to_string(value.int_value());
      case otlp_common::AnyValue::kDoubleValue:
      {
         // The largest double has 309 digits before the point, so with sign and six decimals it
         // still fits. Small values lose digits: 0.0000001 becomes 0.000000.
         char text[512];
         snprintf(text, sizeof(text), "%f", value.double_value());
         return text;
      }
      case otlp_common::AnyValue::kBytesValue:
         return HexText(value.bytes_value());
      case otlp_common::AnyValue::kArrayValue:
      case otlp_common::AnyValue::kKvlistValue:
      {
         json_t *json = AnyValueToJson(value);
         char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_REAL_PRECISION(15) | JSON_ENCODE_ANY);
         json_decref(json);
         std::string result = (text != nullptr) ? text : "";
         // json_dumps allocates the text with malloc. On failure it returns null, which gives an
         // empty result here and is harmless to free.
         free(text);
         return result;
      }
      // A value with no member set reads the same as an empty string.
      default:
         return std::string();
   }
}

AttributeMap BuildAttributeMap(const google::protobuf::RepeatedPtrField<otlp_common::KeyValue> &attributes)
{
   AttributeMap map;
   for (const otlp_common::KeyValue &pair : attributes)
      map.emplace(pair.key(), AnyValueToString(pair.value()));
   return map;
}
