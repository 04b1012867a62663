// The codes an item is stored and exchanged with: its schedule and
// retention types, its statuses, its kinds and its run-time state bits,
// and the functions of its stored values' aggregates.
//
// Thread-safety: constants.
#pragma once

#define DCI_SCHEDULE_DEFAULT 0
#define DCI_SCHEDULE_CUSTOM 1
#define DCI_SCHEDULE_ADVANCED 2

#define DCI_RETENTION_DEFAULT 0
#define DCI_RETENTION_CUSTOM 1
#define DCI_RETENTION_NONE 2

#define ITEM_STATUS_ACTIVE 0
#define ITEM_STATUS_DISABLED 1
#define ITEM_STATUS_NOT_SUPPORTED 2

#define DCO_TYPE_GENERIC 0
#define DCO_TYPE_ITEM 1
#define DCO_TYPE_TABLE 2

// Run-time state bits.
#define DCI_STATE_DISABLED_BY_USER 0x00000001u

// The functions of stored-value aggregates.
enum class AggregationFunction
{
   NONE = 0,
   MIN = 1,
   MAX = 2,
   AVG = 3,
   SUM = 4
};
