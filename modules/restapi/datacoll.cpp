// Collected data: history, last values, metric lists and pushed values.
#include "restapi.h"

int H_DataCollectionHistory(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionTableValue(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionCurrentValues(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionCurrentValuesBulk(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionPerformanceView(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionAvailableAgentMetrics(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionAvailableDriverMetrics(Context *context)
{
   return H_NotImplemented(context);
}

int H_DataCollectionQueryMetric(Context *context)
{
   return H_NotImplemented(context);
}

int H_PushData(Context *context)
{
   return H_NotImplemented(context);
}
