// Which node an OTLP resource stands for: the administrator's rules of
// otlp_matching_rules, tried by ascending sequence number, and a cache of
// successful matches keyed by the SHA-256 of the resource's protobuf form
// that lives for "OTLP.MatchCacheTTL" seconds.
//
// Thread-safety: every function may be called from any thread. The rules
// mutex is held for a whole rule evaluation, the cache mutex only for a
// lookup or a store; the two are never held together.
#pragma once

#include "otlp-codec.h"
#include "opentelemetry/proto/resource/v1/resource.pb.h"

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>

class Node;

namespace otlp_resource = opentelemetry::proto::resource::v1;

// Node properties a rule compares the attribute value with.
enum class MatchProperty : int32_t
{
   NodeName = 0,
   DnsName = 1,
   IpAddress = 2,
   CustomAttribute = 3
};

struct OTLPMatchingRule
{
   uint32_t id = 0;
   int32_t sequenceNumber = 0;
   std::string otelAttribute;  // UTF-8
   std::string regexTransform; // UTF-8, empty: none
   int32_t nodeProperty = 0;
   String customAttributeName;
};

// Replaces the rules with those of the table; a failed read keeps the
// rules that were loaded before.
void LoadMatchingRules();
void ReloadMatchingRules();
void ClearMatchCache();

std::shared_ptr<Node> MatchResourceToNode(const otlp_resource::Resource &resource);
