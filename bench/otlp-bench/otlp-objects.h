// The objects that the OTLP benchmark and the durability tests send plain
// points to, made as a user makes them: the matching rule "host.name is
// the node's name", a node for each sender that takes only pushed values,
// and its OTLP items of float values made through the web API.
#pragma once

#include "web-api-client.h"

#include <cstdint>
#include <string>

// Inserted in the database before the server starts.
constexpr const char *HOST_NAME_MATCHING_RULE =
    "INSERT INTO otlp_matching_rules (id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name) "
    "VALUES (1,1,'host.name','',0,'')";

// The node named BenchNodeName(node); its id, 0 when refused.
uint32_t MakeQuietNode(const WebEndpoint &endpoint, const std::string &token, int node);
// An OTLP float item of the node; definition holds its further JSON
// members ("name" at least). Its id, 0 when refused.
uint32_t MakeOtlpItem(const WebEndpoint &endpoint, const std::string &token, uint32_t nodeId, const std::string &definition);
