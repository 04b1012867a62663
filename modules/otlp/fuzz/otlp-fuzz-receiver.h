// What both receivers' fuzz targets share: the server core with the
// module's matching rules and metric catalog, and the body's encoding taken
// from the first byte (odd: JSON, even: protobuf), as the content type picks
// it for a request.
#pragma once

#include "otlp-catalog.h"
#include "otlp-codec.h"
#include "otlp-matching.h"

#include <fuzz-server.h>
#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class Node;

inline std::shared_ptr<Node> StartOtlpFuzzReceiver()
{
   std::shared_ptr<Node> node = StartFuzzServer();
   // Text fields with bad UTF-8 are refused with a line on stderr each,
   // which would slow a run to a crawl.
   google::protobuf::SetLogHandler(nullptr);
   LoadMatchingRules();
   InitMetricCatalog();
   return node;
}

// False for an input with no body byte.
inline bool ParseFuzzBody(const uint8_t *data, size_t size, google::protobuf::Message *message, bool *json)
{
   if (size == 0)
      return false;
   *json = (data[0] & 1) != 0;
   return ParseOtlpBody(reinterpret_cast<const char *>(data + 1), size - 1, *json, message);
}
