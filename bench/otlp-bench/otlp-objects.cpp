// The objects plain points are sent to (otlp-objects.h).
#include "otlp-objects.h"

#include "payloads.h"

namespace
{
// No IP address and no poller for the nodes: they only take pushed values.
constexpr int QUIET_NODE = 0x0001 | 0x0002 | 0x0004 | 0x0040 | 0x0100 | 0x0200 | 0x0400 | 0x0800;
constexpr uint32_t INFRASTRUCTURE_ROOT_ID = 2;
constexpr int CREATION_TIMEOUT_S = 60;
} // namespace

// The JSON is joined by hand with no escaping, so the name must hold no quotes or backslashes.
// BenchNodeName gives a fixed prefix and a number, such as "otlp-bench-3".
uint32_t MakeQuietNode(const WebEndpoint &endpoint, const std::string &token, int node)
{
   WebReply reply =
       WebRequest(endpoint, "POST", "/v1/objects", token,
                  "{\"class\":\"Node\",\"name\":\"" + BenchNodeName(node) + "\",\"parentId\":" + std::to_string(INFRASTRUCTURE_ROOT_ID) +
                      ",\"creationFlags\":" + std::to_string(QUIET_NODE) + "}",
                  CREATION_TIMEOUT_S);
   // A status other than 201 becomes 0, so a caller must test for 0 before it passes the id to
   // MakeOtlpItem.
   return (reply.status == 201) ? LocatedId(reply) : 0;
}

// The definition is spliced in after a comma and before the closing brace, so it must be a bare,
// non-empty member list such as "name":"x", with no braces and no comma at its end.
uint32_t MakeOtlpItem(const WebEndpoint &endpoint, const std::string &token, uint32_t nodeId, const std::string &definition)
{
   WebReply reply = WebRequest(endpoint, "POST", "/v1/objects/" + std::to_string(nodeId) + "/data-collection/configuration", token,
                               "{\"type\":\"item\",\"origin\":\"otlp\",\"dataType\":\"float\"," + definition + "}", CREATION_TIMEOUT_S);
   return (reply.status == 201) ? LocatedItemId(reply) : 0;
}
