// Resource to node: the match cache in front of the rule evaluation, and one
// rule applied to one attribute value.
#include "matching-internal.h"
#include "otlp-clock.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovinetaddr.h>
#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode-string.h>

// Must stand before pcre2.h, which maps its generic names to the 8-bit functions by it. Patterns
// and values are then byte strings, and match offsets fit std::string::substr.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <openssl/sha.h>
#include <pcre2.h>

#include <unordered_map>

namespace
{
// Holds the id and not a pointer, so the cache keeps no node alive and each hit looks the object
// up again. The time is that of the match and a hit does not renew it.
struct MatchCacheEntry
{
   uint32_t nodeId;
   time_t inserted;
};

std::mutex s_cacheMutex;
std::unordered_map<std::string, MatchCacheEntry> s_matchCache;

// The digest covers the serialised form, so the same attributes in another order give another key
// and an entry of their own. The key is 32 raw bytes, zeros included, and is no printable text.
std::string CacheKey(const otlp_resource::Resource &resource)
{
   std::string bytes;
   resource.SerializeToString(&bytes);
   unsigned char digest[SHA256_DIGEST_LENGTH];
   SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
   return std::string(reinterpret_cast<const char *>(digest), sizeof(digest));
}

std::shared_ptr<Node> NodeById(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

// The cached node, or none with needRules telling whether the rules must
// decide (no entry, or one that expired).
std::shared_ptr<Node> LookupCache(const std::string &key, bool *needRules)
{
   uint32_t nodeId;
   {
      // The inner block ends the lock before NodeById runs, so the cache mutex is not held during
      // the object lookup.
      std::lock_guard<std::mutex> lock(s_cacheMutex);
      auto entry = s_matchCache.find(key);
      if (entry == s_matchCache.end())
      {
         *needRules = true;
         return nullptr;
      }
      time_t ttl = ConfigReadULong(L"OTLP.MatchCacheTTL", 300);
      // An entry whose age equals the TTL has expired: with 300, one stored at second 1000 serves
      // up to 1299 and is erased by a lookup at 1300. A TTL of 0 makes an entry expire at its next
      // lookup.
      if (OtlpNow() - entry->second.inserted >= ttl)
      {
         s_matchCache.erase(entry);
         *needRules = true;
         return nullptr;
      }
      nodeId = entry->second.nodeId;
   }
   *needRules = false;
   // The cache has decided at this point, so the caller returns this result as it is and does not
   // go on to the rules.
   return NodeById(nodeId);
}

// The caller owns the result and releases it with pcre2_code_free; a pattern that does not compile
// is logged and gives nullptr.
pcre2_code *CompileTransform(const OTLPMatchingRule &rule)
{
   pcre2_compile_context *context = pcre2_compile_context_create(nullptr);
   // Set here so that matching does not depend on how the library was built: CR, LF and CRLF each
   // end a line, and \R matches just these. PCRE2_DOTALL below lets a dot match line ends too.
   pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
   pcre2_set_bsr(context, PCRE2_BSR_ANYCRLF);
   int error;
   PCRE2_SIZE offset;
   pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule.regexTransform.data()), rule.regexTransform.size(), PCRE2_DOTALL,
                                    &error, &offset, context);
   pcre2_compile_context_free(context);
   if (code == nullptr)
      ovlog_debug_tag(OTLP_DEBUG_TAG, 3, L"Failed to compile regex \"%hs\" in OTLP matching rule %u", rule.regexTransform.c_str(), rule.id);
   return code;
}

// The value the rule compares: the transform's first group, or the whole
// match when the pattern has no group. False when the transform does not
// match, or its first group took no part in the match.
bool TransformValue(const OTLPMatchingRule &rule, pcre2_code *code, const std::string &value, std::string *transformed)
{
   pcre2_match_data *match = pcre2_match_data_create(10, nullptr);
   int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(value.data()), value.size(), 0, 0, match, nullptr);
   bool matched = false;
   if (rc > 0)
   {
      PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(match);
      // A positive rc is one more than the highest group that matched. The pattern "^([^.]+)\." on
      // "web01.example.com" gives rc 2 and group 1 at offsets 0 to 5, so "web01"; "^[^.]+" gives
      // rc 1 and takes the whole match, which is the same text.
      int group = (rc >= 2) ? 1 : 0;
      // A group can be unset although a later one matched: "(a)|(b)" on "b" gives rc 3 with group
      // 1 unset. Its offset would lie outside the value and make substr throw.
      if (ovector[2 * group] != PCRE2_UNSET)
      {
         *transformed = value.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
         matched = true;
      }
   }
   pcre2_match_data_free(match);
   if (!matched)
   {
      ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Regex transform did not match value \"%hs\" (rule %u, pattern \"%hs\")", value.c_str(), rule.id,
                      rule.regexTransform.c_str());
      return false;
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Regex transform applied: \"%hs\" -> \"%hs\" (rule %u)", value.c_str(), transformed->c_str(), rule.id);
   return true;
}

// An address an array element may name: not unspecified, loopback,
// multicast or link-local (IPv4: nor from 224.0.0.0 up).
bool IsUsableElementAddress(const InetAddress &address)
{
   if (address.getFamily() == AF_INET)
   {
      uint32_t a = address.getAddressV4();
      return (a != 0) && ((a >> 24) != 127) && (a < 0xE0000000) && ((a & 0xFFFF0000) != 0xA9FE0000);
   }
   const uint8_t *b = address.getAddressV6();
   static const uint8_t zero[16] = {};
   static const uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
   // Link-local is fe80::/10, so only the top two bits of the second byte count: fe80 to febf are
   // refused, fec0 is not.
   return memcmp(b, zero, 16) && memcmp(b, loopback, 16) && (b[0] != 0xFF) && !((b[0] == 0xFE) && ((b[1] & 0xC0) == 0x80));
}

// Finds at most one node for the value the rule ends up with. A property number outside the
// enumeration finds none, so evaluation moves on to the next rule.
std::shared_ptr<Node> FindNodeByProperty(const OTLPMatchingRule &rule, const std::string &value, bool isArrayElement)
{
   switch (static_cast<MatchProperty>(rule.nodeProperty))
   {
      case MatchProperty::NodeName:
      {
         // A longer value is cut to its first 255 characters before the lookup. The class filter
         // in the next call is what makes the static cast valid.
         String name = String(UTF8ToWide(value.c_str()).c_str()).substring(0, 255);
         return std::static_pointer_cast<Node>(FindObjectByName(name, OBJECT_NODE));
      }
      case MatchProperty::DnsName:
      {
         std::wstring wanted = UTF8ToWide(value.c_str());
         // Tests nodes one by one with a comparison that ignores case, so the cost grows with the
         // number of nodes. It runs while MatchResourceToNode holds the rules mutex.
         return std::static_pointer_cast<Node>(g_idxNodeById.find(
             [&wanted](NetObj *object) { return !ov_wcsicmp(static_cast<Node *>(object)->getPrimaryHostName().cstr(), wanted.c_str()); }));
      }
      case MatchProperty::IpAddress:
      {
         InetAddress address = InetAddress::parse(value.c_str());
         // The address filter applies to array elements alone: a host's address list may well
         // include loopback or link-local entries that identify no particular host. A single value
         // is looked up as given.
         if (!address.isValid() || (isArrayElement && !IsUsableElementAddress(address)))
            return nullptr;
         return FindNodeByIP(-1, address);
      }
      case MatchProperty::CustomAttribute:
      {
         std::wstring wanted = UTF8ToWide(value.c_str());
         const wchar_t *attribute = rule.customAttributeName.cstr();
         return std::static_pointer_cast<Node>(g_idxNodeById.find(
             [&wanted, attribute](NetObj *object)
             {
                SharedString current = object->getCustomAttribute(attribute);
                return !ov_wcsicmp(current.isNull() ? L"" : current.cstr(), wanted.c_str());
             }));
      }
      default:
         return nullptr;
   }
}

std::shared_ptr<Node> ApplyMatchingRule(const OTLPMatchingRule &rule, pcre2_code *code, const std::string &value, bool isArrayElement)
{
   if (code == nullptr)
      return FindNodeByProperty(rule, value, isArrayElement);
   std::string transformed;
   if (!TransformValue(rule, code, value, &transformed))
      return nullptr;
   return FindNodeByProperty(rule, transformed, isArrayElement);
}

// Serves only the log line of a successful match. Numbers outside the enumeration never find a
// node, so the default branch stands for the custom attribute.
const wchar_t *PropertyLabel(int32_t property)
{
   switch (property)
   {
      case 0:
         return L"node name";
      case 1:
         return L"DNS name";
      case 2:
         return L"IP address";
      default:
         return L"custom attribute";
   }
}

std::shared_ptr<Node> EvaluateRule(const OTLPMatchingRule &rule, const otlp_resource::Resource &resource)
{
   const otlp_common::KeyValue *attribute = nullptr;
   // The first attribute with the rule's key decides; a later one with the same key is not looked
   // at.
   for (const otlp_common::KeyValue &pair : resource.attributes())
      if (pair.key() == rule.otelAttribute)
      {
         attribute = &pair;
         break;
      }
   if (attribute == nullptr)
      return nullptr;

   // Compiled once per evaluation and shared by all elements of an array value; freed once below,
   // after the last use.
   pcre2_code *code = rule.regexTransform.empty() ? nullptr : CompileTransform(rule);
   std::shared_ptr<Node> node;
   if (attribute->value().has_array_value())
   {
      for (const otlp_common::AnyValue &element : attribute->value().array_value().values())
      {
         node = ApplyMatchingRule(rule, code, AnyValueToString(element), true);
         if (node != nullptr)
            break;
      }
   }
   else
   {
      node = ApplyMatchingRule(rule, code, AnyValueToString(attribute->value()), false);
   }
   // Accepts nullptr, so a rule without a transform needs no branch here.
   pcre2_code_free(code);
   if (node != nullptr)
      ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Matched OTel resource to node %ls [%u] via rule %u (attribute %hs -> %ls)", node->getName(),
                      node->getId(), rule.id, rule.otelAttribute.c_str(), PropertyLabel(rule.nodeProperty));
   return node;
}

void LogUnmatchedResource(const otlp_resource::Resource &resource)
{
   // Checked first so that the attribute text is not built when nobody would see it.
   if (!ConfigReadBoolean(L"OTLP.LogUnmatchedResources", false) || (ovlog_get_debug_level_tag(OTLP_DEBUG_TAG) < 3))
      return;
   std::string text;
   for (const otlp_common::KeyValue &pair : resource.attributes())
   {
      if (!text.empty())
         text.append(", ");
      text.append(pair.key()).append("=").append(AnyValueToString(pair.value()));
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 3, L"No matching node found for OTel resource %hs", text.c_str());
}
} // namespace

std::shared_ptr<Node> MatchResourceToNode(const otlp_resource::Resource &resource)
{
   std::string key = CacheKey(resource);
   bool needRules;
   std::shared_ptr<Node> cached = LookupCache(key, &needRules);
   if (!needRules)
      return cached;

   std::shared_ptr<Node> node;
   {
      std::lock_guard<std::mutex> lock(g_matchingRulesMutex);
      // The order of the list is the priority: the first rule that finds a node ends the search,
      // even if a later one would find another.
      for (const OTLPMatchingRule &rule : g_matchingRules)
      {
         node = EvaluateRule(rule, resource);
         if (node != nullptr)
            break;
      }
   }
   // Failures are not cached. An unmatched resource costs a full rule evaluation on each request,
   // and in return a node added later is found at once.
   if (node == nullptr)
   {
      LogUnmatchedResource(resource);
      return nullptr;
   }
   // Taken only after the block above has released the rules mutex. Two threads that missed on the
   // same key may both get here; the later one overwrites the entry.
   std::lock_guard<std::mutex> lock(s_cacheMutex);
   s_matchCache[key] = MatchCacheEntry{node->getId(), OtlpNow()};
   return node;
}

void ClearMatchCache()
{
   std::lock_guard<std::mutex> lock(s_cacheMutex);
   s_matchCache.clear();
}
