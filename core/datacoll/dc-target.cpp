#include "ovcore-datacoll-target.h"

void DataCollectionTarget::onTemplateRemove(const std::shared_ptr<DataCollectionOwner> &, bool) {}

void DataCollectionTarget::updateDciCache() {}
