// The statements with which an item's stored values are recalculated, in
// the storage layout and dialect in use. The count and the read take one
// parameter, the timestamp (ms) after which rows are read; the read
// returns one batch in ascending time of timestamp (ms) and raw value. The
// update binds the value, the item and the timestamp (ms); rows of a
// version-5 table are read for their place in the sequence, but only the
// current table is written.
#pragma once

#include <ovstring.h>

class DataCollectionTarget;
class DCItem;

String RecalculationCountQuery(const DataCollectionTarget &target, const DCItem &dci);
String RecalculationReadQuery(const DataCollectionTarget &target, const DCItem &dci);
String RecalculationUpdateQuery(const DataCollectionTarget &target, const DCItem &dci);
