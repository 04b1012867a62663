// A data collection target's construction, its proxy load recalculated when its items load or
// change, and its items' polling and retention intervals brought up to date.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"

#include <ovtext.h>

DataCollectionTarget::DataCollectionTarget(uint32_t pollTypes) : Pollable(this, pollTypes | POLL_TYPE_INSTANCE_DISCOVERY)
{
}

DataCollectionTarget::DataCollectionTarget(const wchar_t *targetName, uint32_t pollTypes) : DataCollectionTarget(pollTypes)
{
   wcslcpy(name, targetName, NAME_SIZE);
}

void DataCollectionTarget::onDataCollectionLoad()
{
   calculateProxyLoad();
}

void DataCollectionTarget::onDataCollectionChange()
{
   calculateProxyLoad();
}

void DataCollectionTarget::updateDataCollectionTimeIntervals()
{
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *)
       {
          LightLockGuard guard(item->m_mutex);
          item->updateTimeIntervalsInternal();
          return true;
       },
       nullptr);
}
