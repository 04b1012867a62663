// The data collection item an event names, as the rules' scripts, the
// notification scripts and new alarms see it. Items belong to the data
// collection layer above events, which installs the lookup at start-up;
// until then no event names an item.
//
// Thread-safety: installed on the start-up thread before events flow;
// asking is safe from any thread.
#pragma once

#include <ovsharedstring.h>

#include <cstdint>
#include <memory>

class DCObjectInfo;
class NetObj;

struct EventItemLookup
{
   // Null when the source collects no item of that identifier.
   std::shared_ptr<DCObjectInfo> (*descriptor)(const NetObj &source, uint32_t dciId);
   // Empty when the item has none or the source collects no such item.
   SharedString (*comments)(const NetObj &source, uint32_t dciId);
};

void SetEventItemLookup(const EventItemLookup &lookup);
std::shared_ptr<DCObjectInfo> FindEventItemDescriptor(const NetObj &source, uint32_t dciId);
SharedString FindEventItemComments(const NetObj &source, uint32_t dciId);
