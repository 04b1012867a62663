// The data types of collected values, as items, table columns and clients
// name them; the services below data collection build tables of them
// without the items themselves.
#pragma once

#define DCI_DATA_TYPE_INT32 0
#define DCI_DATA_TYPE_UINT32 1
#define DCI_DATA_TYPE_INT64 2
#define DCI_DATA_TYPE_UINT64 3
#define DCI_DATA_TYPE_STRING 4
#define DCI_DATA_TYPE_FLOAT 5
#define DCI_DATA_TYPE_NULL 6
#define DCI_DATA_TYPE_COUNTER32 7
#define DCI_DATA_TYPE_COUNTER64 8
