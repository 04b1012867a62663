// The "otlp" forwarder's JSON configuration: values read as lenient as
// operators write them (numbers as text, flags as words), with the
// defaults for what is missing or zero.
#include "otlp-event-forwarder.h"

#include <ovjson.h>
#include <ovlog.h>


// Turns the driver's JSON settings into an OtlpForwarderConfig holding the HTTP, flush and naming
// options. ReadText and ReadCount absorb missing values, so an empty endpoint is the one case that
// yields no configuration. The header list is built last, in a fixed order: content type, bearer
// token, then the configured extras.
static const wchar_t DEBUG_TAG[] = L"otlp.export";

namespace
{
// A configured zero is replaced only when zeroMeansDefault is set: a batchSize of 0 becomes 100,
// while a queueSizeLimit of 0 stays 0.
uint32_t ReadCount(json_t *configuration, const char *key, uint32_t defaultValue, bool zeroMeansDefault)
{
   uint32_t value = static_cast<uint32_t>(json_object_get_integer_or(configuration, key, defaultValue));
   return ((value == 0) && zeroMeansDefault) ? defaultValue : value;
}

// Jansson returns null for a missing key and for a value that is not a string, so both come back
// as empty text.
std::string ReadText(json_t *configuration, const char *key)
{
   const char *text = json_string_value(json_object_get(configuration, key));
   return (text != nullptr) ? text : "";
}
} // namespace

std::unique_ptr<OtlpForwarderConfig> ReadOtlpForwarderConfig(json_t *configuration)
{
   std::string endpoint = ReadText(configuration, "endpoint");
   if (endpoint.empty())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"OTLP event forwarder driver requires \"endpoint\" in configuration");
      return nullptr;
   }
   auto config = std::make_unique<OtlpForwarderConfig>();
   config->http.endpoint = endpoint;
   config->http.verifyPeer = json_flag_unless_false(json_object_get(configuration, "verifyPeer"), true);
   config->serviceName = ReadText(configuration, "serviceName");
   config->flush.batchSize = ReadCount(configuration, "batchSize", 100, true);
   config->flush.flushInterval = ReadCount(configuration, "flushInterval", 5, true);
   int64_t timeout = json_object_get_integer_or(configuration, "timeout", 30);
   // The comparison is made on the signed 64-bit value, before the cast, so -5 gives 30 and not a
   // huge unsigned number.
   config->http.timeout = (timeout < 1) ? 30 : static_cast<long>(static_cast<uint32_t>(timeout));
   config->flush.limit = ReadCount(configuration, "queueSizeLimit", 10000, false);

   config->http.headers.push_back("Content-Type: application/x-protobuf");
   std::string token = ReadText(configuration, "authToken");
   if (!token.empty())
      config->http.headers.push_back("Authorization: Bearer " + token);
   const char *name;
   json_t *value;
   json_object_foreach(json_object_get(configuration, "headers"), name, value)
   {
      // Entries that are not strings are skipped; {"X-Env": "test"} becomes the line "X-Env:
      // test".
      if (json_is_string(value))
         config->http.headers.push_back(std::string(name) + ": " + json_string_value(value));
   }
   return config;
}
