// Rules for the benchmarks that run events through the policy: a main chain
// of plain rules with code and source filters, of which only the last one
// lists the matching source, and optionally rules with a filter script that
// pass the same filters as that one.
#pragma once

#include <ovcore-events-policy.h>

#include <memory>

// Rule i filters on the code (even i) or on a code no event has (odd i),
// and on a source no event comes from; the matching ones list the
// matchingSources sources from matchingSource on.
inline std::shared_ptr<EPRule> BenchRule(int i, int count, uint32_t code, uint32_t matchingSource, const wchar_t *script,
                                         uint32_t matchingSources = 1)
{
   auto rule = std::make_shared<EPRule>(0);
   rule->setFlags(RF_ALL_SEVERITIES);
   bool matching = (i == count - 1) || (script != nullptr);
   rule->addEvent(((i % 2) == 0 || matching) ? code : code + 100000 + i);
   if (!matching)
      rule->addSource(0x7F000000 + i);
   for (uint32_t s = 0; matching && (s < matchingSources); s++)
      rule->addSource(matchingSource + s);
   if (script != nullptr)
      rule->setFilterScript(script);
   return rule;
}

// Replaces the main chain of the running policy. A matching rule given
// stands in for the last plain one.
inline void InstallBenchRules(int plainRules, int scriptRules, uint32_t code, uint32_t matchingSource, const wchar_t *script,
                              const std::shared_ptr<EPRule> &matchingRule = nullptr, uint32_t matchingSources = 1)
{
   auto chain = std::make_shared<EventPolicyChain>(0, L"Main", L"Main rule chain");
   for (int i = 0; i < plainRules; i++)
      chain->appendRule(((i == plainRules - 1) && matchingRule) ? matchingRule
                                                                : BenchRule(i, plainRules, code, matchingSource, nullptr, matchingSources));
   for (int i = 0; i < scriptRules; i++)
      chain->appendRule(BenchRule(i, scriptRules, code, matchingSource, script, matchingSources));
   EventProcessingPolicy *policy = GetEventProcessingPolicy();
   policy->writeLock();
   policy->putChain(chain);
   policy->unlock();
}
