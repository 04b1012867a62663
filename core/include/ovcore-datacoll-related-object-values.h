// What an item's values mean for the object the item relates to: each new
// value of an item goes to the hook with the item's related object and
// system tag, and so does the loss of its value (an error, a disabled or
// unsupported item, a deletion). The object classes install it at start-up
// to keep an interface's utilization from its traffic items; until then an
// item's values touch no related object.
//
// Thread-safety: installed on the start-up thread before any value is
// collected; called on the threads that process values, with the item's
// lock held where the item holds it.
#pragma once

#include <cstdint>

struct RelatedObjectValueHooks
{
   void (*valueCollected)(uint32_t relatedObject, const wchar_t *systemTag, int64_t value);
   void (*valueLost)(uint32_t relatedObject, const wchar_t *systemTag);
};

void SetRelatedObjectValueHooks(const RelatedObjectValueHooks &hooks);
