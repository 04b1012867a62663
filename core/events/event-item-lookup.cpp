// The installed lookup of the items events name.
#include "ovcore-events-item-lookup.h"

static EventItemLookup s_itemLookup = {nullptr, nullptr};

void SetEventItemLookup(const EventItemLookup &lookup)
{
   s_itemLookup = lookup;
}

std::shared_ptr<DCObjectInfo> FindEventItemDescriptor(const NetObj &source, uint32_t dciId)
{
   return (s_itemLookup.descriptor != nullptr) ? s_itemLookup.descriptor(source, dciId) : nullptr;
}

SharedString FindEventItemComments(const NetObj &source, uint32_t dciId)
{
   return (s_itemLookup.comments != nullptr) ? s_itemLookup.comments(source, dciId) : SharedString();
}
