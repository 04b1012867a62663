// The per-object results of the attribute rules, kept while the object's
// attribute change count stands still. Shards by object id keep the drivers'
// many value threads from meeting on one lock.
#include "ovpdsd-attribute-rules.h"

#include <ovsrv-nobject.h>

AttributeRuleCache::AttributeRuleCache(AttributeRuleOptions options) : m_options(std::move(options)) {}

std::shared_ptr<const ObjectAttributeRules> AttributeRuleCache::rulesFor(const NObject &object)
{
   // Read first: a change made while the attributes are evaluated moves the
   // count past what is stored, and the next value evaluates again.
   uint64_t changes = object.getCustomAttributeChangeCount();
   Shard &shard = m_shards[object.getId() % SHARD_COUNT];
   {
      std::lock_guard<std::mutex> guard(shard.lock);
      auto found = shard.entries.find(object.getId());
      if ((found != shard.entries.end()) && (found->second.object == &object) && (found->second.changes == changes))
         return found->second.rules;
   }

   std::shared_ptr<const ObjectAttributeRules> rules = EvaluateAttributeRules(object, m_options);
   m_evaluations.fetch_add(1, std::memory_order_relaxed);
   std::lock_guard<std::mutex> guard(shard.lock);
   shard.entries[object.getId()] = Entry{&object, object.weak_from_this(), changes, rules};
   if (shard.entries.size() >= shard.pruneAt)
   {
      pruneGoneObjects(shard);
      shard.pruneAt = std::max<size_t>(1024, shard.entries.size() * 2);
   }
   return rules;
}

// Deleted objects leave their entries behind; a growing shard drops them.
void AttributeRuleCache::pruneGoneObjects(Shard &shard)
{
   for (auto it = shard.entries.begin(); it != shard.entries.end();)
   {
      if (it->second.reference.expired())
         it = shard.entries.erase(it);
      else
         ++it;
   }
}
