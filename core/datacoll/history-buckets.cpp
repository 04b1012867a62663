// A single-value item's raw values grouped into buckets for a bucketed
// history read. On SQLite and PostgreSQL the server groups them in one pass
// over the item's rows in time order along the table's key (on PostgreSQL a
// page of rows at a time): the database would otherwise match every stored
// text against its numeric filter, cast it once for each aggregate and sort
// the rows into groups on each request. The pass keeps what the database's
// own aggregate gave: the same texts taken as numbers, the same casts, the
// same choice among equal minima and maxima, each bucket's values summed
// oldest first, and where PostgreSQL refuses a bucket, the read fails as its
// aggregate did. Other databases group in their own aggregate, whose order
// of summing the pass could not follow.
#include "history-query-sql.h"

#include <ovdb.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>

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

// PostgreSQL's cast of a number text: strtod in the C locale, refused where
// the text rounds to zero or beyond the largest double (a subnormal number
// is taken).
bool PostgresNumber(const char *text, double *value)
{
   static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
   errno = 0;
   *value = strtod_l(text, nullptr, cLocale);
   return (errno != ERANGE) || ((*value != 0) && !std::isinf(*value));
}

// How the database's aggregate takes a bucket's values. SQLite sums from 0
// and keeps the first of equal minima or maxima (0 and -0 are equal).
// PostgreSQL's AVG also keeps the spread of the values (Youngs-Cramer) and
// refuses the bucket when the sum or the spread passes the largest double;
// its MIN and MAX take the later of equal values.
struct BucketRules
{
   bool laterOfEqualWins;
   bool refusesOverflow;
};

constexpr BucketRules SQLITE_RULES{false, false};
constexpr BucketRules POSTGRES_RULES{true, true};

class OpenBucket
{
 public:
   OpenBucket(int64_t start, double value) : m_start(start), m_minimum(value), m_maximum(value) {}

   int64_t start() const { return m_start; }

   // False where the database's aggregate refuses the bucket.
   bool add(double value, BucketRules rules)
   {
      double count = m_count + 1.0;
      m_sum += value;
      if (m_count > 0)
      {
         double spread = value * count - m_sum;
         m_spread += spread * spread / (count * m_count);
      }
      m_count = count;
      m_minimum = Replaces(value, m_minimum, rules) ? value : m_minimum;
      m_maximum = Replaces(m_maximum, value, rules) ? value : m_maximum;
      return !rules.refusesOverflow || (std::isfinite(m_sum) && std::isfinite(m_spread));
   }

   HistoryBucket closed() const { return {m_start, m_sum / m_count, m_minimum, m_maximum}; }

 private:
   // Whether the value replaces the kept one, given that "smaller" must be
   // below "larger" for it to.
   static bool Replaces(double smaller, double larger, BucketRules rules)
   {
      return rules.laterOfEqualWins ? !(larger < smaller) : (smaller < larger);
   }

   int64_t m_start;
   double m_count = 0;
   double m_sum = 0;
   double m_spread = 0;
   double m_minimum;
   double m_maximum;
};

// The buckets of rows that come oldest first: a bucket's rows follow one
// another and the buckets close oldest first.
class BucketPass
{
 public:
   BucketPass(int64_t bucketSize, BucketRules rules) : m_bucketSize(bucketSize), m_rules(rules) {}

   // False where the database's aggregate refuses the bucket.
   bool add(int64_t timestamp, double value)
   {
      int64_t start = timestamp / m_bucketSize * m_bucketSize;
      if (!m_open.has_value() || start != m_open->start())
      {
         if (m_open.has_value())
            m_buckets.push_back(m_open->closed());
         m_open.emplace(start, value);
      }
      return m_open->add(value, m_rules);
   }

   // Newest first, as the database's aggregate ordered them.
   void finish(std::vector<HistoryBucket> *buckets)
   {
      if (m_open.has_value())
         m_buckets.push_back(m_open->closed());
      buckets->assign(m_buckets.rbegin(), m_buckets.rend());
   }

 private:
   int64_t m_bucketSize;
   BucketRules m_rules;
   std::optional<OpenBucket> m_open;
   std::vector<HistoryBucket> m_buckets;
};

// SQLite's source row holds SQLite's own cast beside the text.
void GroupSqliteRows(db_unbuffered_result_t *result, BucketPass *pass)
{
   char text[STORED_VALUE_SIZE];
   while (DBFetch(result))
      if (IsNumberText(DBGetFieldUTF8(result, 1, text, STORED_VALUE_SIZE)))
         pass->add(DBGetFieldInt64(result, 0), DBGetFieldDouble(result, 2));
}

enum class PageEnd
{
   LAST,
   MORE,
   REFUSED
};

// One page's rows into the pass; *last is the page's last timestamp.
PageEnd GroupPostgresPage(db_result_t *page, BucketPass *pass, int64_t *last)
{
   int rows = DBGetNumRows(page);
   for (int row = 0; row < rows; row++)
   {
      *last = DBGetFieldInt64(page, row, 0);
      const char *text = DBGetFieldUTF8View(page, row, 1);
      double value;
      if ((text == nullptr) || !IsNumberText(text))
         continue;
      if (!PostgresNumber(text, &value) || !pass->add(*last, value))
         return PageEnd::REFUSED;
   }
   return (rows < BUCKET_PAGE_ROWS) ? PageEnd::LAST : PageEnd::MORE;
}

// The range page by page; an item's timestamps are unique, so the next page
// starts just after the last row. False when a page cannot be read or the
// database would have refused the read: a text it cannot cast, a bucket it
// cannot sum.
bool GroupPostgresPages(db_handle_t *hdb, uint32_t targetId, uint32_t itemId, int64_t from, int64_t to, BucketPass *pass)
{
   db_statement_t *statement = PrepareBucketPageSelect(hdb, targetId);
   if (statement == nullptr)
      return false;
   int64_t first = (from != 0) ? from : INT64_MIN;
   const int64_t end = (to != 0) ? to : INT64_MAX;
   PageEnd pageEnd = PageEnd::MORE;
   while (pageEnd == PageEnd::MORE)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, itemId);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, first);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, end);
      db_result_t *page = DBSelectPrepared(statement);
      if (page == nullptr)
         break;
      int64_t last = first;
      pageEnd = GroupPostgresPage(page, pass, &last);
      DBFreeResult(page);
      if (last == end)
         pageEnd = (pageEnd == PageEnd::REFUSED) ? pageEnd : PageEnd::LAST;
      first = last + 1;
   }
   DBFreeStatement(statement);
   return pageEnd == PageEnd::LAST;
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
   if (g_dbSyntax == DB_SYNTAX_PGSQL)
   {
      BucketPass pass(bucketSize, POSTGRES_RULES);
      if (!GroupPostgresPages(read->connection(), targetId, item.getId(), from, to, &pass))
         return false;
      pass.finish(buckets);
      return true;
   }
   HistoryTimeBounds bounds{from != 0, to != 0};
   bool grouped = (g_dbSyntax == DB_SYNTAX_SQLITE);
   db_statement_t *statement = grouped ? PrepareBucketSourceSelect(read->connection(), targetId, bounds)
                                       : PrepareAggregatedDataSelect(read->connection(), targetId, item.getStorageClass(), bucketSize, bounds);
   if (!read->run(statement, item.getId(), from, to))
      return false;
   if (!grouped)
   {
      CopyAggregateRows(read->result(), buckets);
      return true;
   }
   BucketPass pass(bucketSize, SQLITE_RULES);
   GroupSqliteRows(read->result(), &pass);
   pass.finish(buckets);
   return true;
}
