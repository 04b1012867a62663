// A single-value item's raw values grouped into buckets for a bucketed
// history read. On SQLite the server groups them in one pass over the
// item's rows in time order along the table's key: SQLite would otherwise
// match every stored text against seven patterns, cast it three times and
// sort the rows into groups on each request. The pass keeps what SQLite's
// own aggregate gave: the same texts taken as numbers, the same casts,
// each bucket's values summed oldest first. Other databases group in their
// own aggregate, whose order of summing the pass could not follow.
#include "history-query-sql.h"

#include <ovdb.h>

#include <algorithm>
#include <cctype>

namespace
{
const char *SkipDigits(const char *p)
{
   while (isdigit(static_cast<unsigned char>(*p)))
      p++;
   return p;
}

// The texts the dialects' numeric filter lets through:
// [-+]?[0-9]*\.?[0-9]+([eE][-+]?[0-9]+)?
bool IsNumberText(const char *text)
{
   const char *p = (*text == '+' || *text == '-') ? text + 1 : text;
   const char *integer = SkipDigits(p);
   bool digitsBefore = (integer != p);
   p = integer;
   if (*p == '.')
   {
      const char *fraction = SkipDigits(p + 1);
      if (fraction == p + 1)
         return false;
      p = fraction;
   }
   else if (!digitsBefore)
      return false;
   if (*p == 'e' || *p == 'E')
   {
      const char *sign = (p[1] == '+' || p[1] == '-') ? p + 2 : p + 1;
      p = SkipDigits(sign);
      if (p == sign)
         return false;
   }
   return *p == 0;
}

struct OpenBucket
{
   int64_t start = 0;
   double sum = 0;
   double minimum = 0;
   double maximum = 0;
   int64_t count = 0;
};

void CloseBucket(const OpenBucket &open, std::vector<HistoryBucket> *buckets)
{
   if (open.count != 0)
      buckets->push_back({open.start, open.sum / static_cast<double>(open.count), open.minimum, open.maximum});
}

// Rows come oldest first, so a bucket's rows follow one another and the
// buckets come out oldest first too. As in SQLite, the sum starts from 0
// (a bucket of -0 alone has the mean 0) and a later value equal to the
// minimum or maximum does not replace it (0 and -0 are equal).
void GroupRows(db_unbuffered_result_t *result, int64_t bucketSize, std::vector<HistoryBucket> *buckets)
{
   char text[STORED_VALUE_SIZE];
   OpenBucket open;
   while (DBFetch(result))
   {
      if (!IsNumberText(DBGetFieldUTF8(result, 1, text, STORED_VALUE_SIZE)))
         continue;
      int64_t start = DBGetFieldInt64(result, 0) / bucketSize * bucketSize;
      double value = DBGetFieldDouble(result, 2);
      if (open.count == 0 || start != open.start)
      {
         CloseBucket(open, buckets);
         open = {start, 0, value, value, 0};
      }
      open.sum += value;
      open.minimum = (value < open.minimum) ? value : open.minimum;
      open.maximum = (value > open.maximum) ? value : open.maximum;
      open.count++;
   }
   CloseBucket(open, buckets);
   std::reverse(buckets->begin(), buckets->end());
}

void CopyAggregateRows(db_unbuffered_result_t *result, std::vector<HistoryBucket> *buckets)
{
   while (DBFetch(result))
      buckets->push_back(
          {DBGetFieldInt64(result, 0), DBGetFieldDouble(result, 1), DBGetFieldDouble(result, 2), DBGetFieldDouble(result, 3)});
}

} // namespace

bool ReadHistoryBuckets(HistoryRead *read, uint32_t targetId, const DCItem &item, int64_t bucketSize, int64_t from, int64_t to,
                        std::vector<HistoryBucket> *buckets)
{
   buckets->clear();
   HistoryTimeBounds bounds{from != 0, to != 0};
   bool grouped = (g_dbSyntax == DB_SYNTAX_SQLITE);
   db_statement_t *statement = grouped ? PrepareBucketSourceSelect(read->connection(), targetId, bounds)
                                       : PrepareAggregatedDataSelect(read->connection(), targetId, item.getStorageClass(), bucketSize, bounds);
   if (!read->run(statement, item.getId(), from, to))
      return false;
   if (grouped)
      GroupRows(read->result(), bucketSize, buckets);
   else
      CopyAggregateRows(read->result(), buckets);
   return true;
}
