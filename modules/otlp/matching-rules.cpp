// The rule list of resource matching, read from otlp_matching_rules.
#include "matching-internal.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>

std::mutex g_matchingRulesMutex;
std::vector<OTLPMatchingRule> g_matchingRules;

static std::string Utf8Field(db_result_t *result, int row, int column)
{
   char *text = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string value = (text != nullptr) ? text : "";
   MemFree(text);
   return value;
}

void LoadMatchingRules()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result =
       DBSelect(hdb, L"SELECT id,sequence_number,otel_attribute,regex_transform,node_property,custom_attr_name FROM otlp_matching_rules "
                     L"ORDER BY sequence_number");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      ovlog_write_tag(OVLOG_ERROR, OTLP_DEBUG_TAG, L"Failed to load OTLP matching rules from database");
      return;
   }
   std::vector<OTLPMatchingRule> rules;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      OTLPMatchingRule rule;
      rule.id = DBGetFieldUInt32(result, i, 0);
      rule.sequenceNumber = DBGetFieldInt32(result, i, 1);
      rule.otelAttribute = Utf8Field(result, i, 2).substr(0, 255);
      rule.regexTransform = Utf8Field(result, i, 3).substr(0, 255);
      rule.nodeProperty = DBGetFieldInt32(result, i, 4);
      String name = DBGetFieldAsString(result, i, 5);
      rule.customAttributeName = name.substring(0, 127);
      rules.push_back(std::move(rule));
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);

   std::stable_sort(rules.begin(), rules.end(),
                    [](const OTLPMatchingRule &a, const OTLPMatchingRule &b) { return a.sequenceNumber < b.sequenceNumber; });
   std::lock_guard<std::mutex> lock(g_matchingRulesMutex);
   g_matchingRules = std::move(rules);
   ovlog_debug_tag(OTLP_DEBUG_TAG, 3, L"Loaded %d OTLP matching rules", static_cast<int>(g_matchingRules.size()));
}

void ReloadMatchingRules()
{
   LoadMatchingRules();
   ClearMatchCache();
   ovlog_debug_tag(OTLP_DEBUG_TAG, 3, L"OTLP matching rules reloaded, match cache cleared");
}
