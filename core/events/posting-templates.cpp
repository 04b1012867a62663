// The templates of the posting threads. Every posted event needs its
// template; finding it in the registry takes the registry's lock and a
// reference to the template, and the event's copy of the message is one
// more reference, each a count that all posting and processing threads
// change for every event of the code. A thread keeps what it found, with a
// message text of its own, until the templates change.
#include "ovcore-events-templates.h"
#include "ovcore-kernel-thread-object.h"

#include <unordered_map>

namespace
{
struct PostingTemplates
{
   uint64_t changes = UINT64_MAX;
   std::unordered_map<uint32_t, PostingTemplate> byCode;
};
} // namespace

[[gnu::tls_model("initial-exec")]] static thread_local PostingTemplates *t_postingTemplates = nullptr;

static PostingTemplate CopyForPosting(std::shared_ptr<EventTemplate> t)
{
   const SharedString &message = t->getMessage();
   SharedString own = message.isNull() ? SharedString() : SharedString(message.str());
   return PostingTemplate{std::move(t), std::move(own)};
}

const PostingTemplate *FindEventTemplateForPosting(uint32_t code)
{
   PostingTemplates &templates = ThreadObject(t_postingTemplates);
   uint64_t changes = GetEventTemplateChangeCount();
   if (changes != templates.changes)
   {
      templates.byCode.clear();
      templates.changes = changes;
   }
   auto it = templates.byCode.find(code);
   if (it == templates.byCode.end())
   {
      std::shared_ptr<EventTemplate> t = FindEventTemplateByCode(code);
      if (t == nullptr)
         return nullptr;
      it = templates.byCode.emplace(code, CopyForPosting(std::move(t))).first;
   }
   return &it->second;
}
