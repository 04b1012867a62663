// The select of AI operator observations: the conditions of the filter in
// a fixed order, each with its value as a parameter, and on TimescaleDB the
// time column, a timestamp there, turned into seconds both ways.
#include "ai-operators.h"

#include <ovdb.h>

String AIObservationQuery(int syntax, const AIObservationFilter &filter)
{
   bool timescale = (syntax == DB_SYNTAX_TSDB);
   StringBuffer query(L"SELECT id,");
   query.append(timescale ? L"date_part('epoch',observation_timestamp)::int" : L"observation_timestamp");
   query.append(L",instance_id,severity,title,body,object_id,refs,state FROM ai_operator_observations WHERE 1=1");
   if (filter.instanceId != 0)
      query.append(L" AND instance_id=?");
   if (filter.objectId != 0)
      query.append(L" AND object_id=?");
   if (filter.state != 0)
      query.append(L" AND state=?");
   if (filter.since != 0)
      query.append(timescale ? L" AND observation_timestamp>=to_timestamp(?)" : L" AND observation_timestamp>=?");
   query.append(L" ORDER BY id DESC");
   return String(query);
}

void BindAIObservationFilter(db_statement_t *statement, const AIObservationFilter &filter)
{
   int position = 1;
   if (filter.instanceId != 0)
      DBBind(statement, position++, DB_SQLTYPE_INTEGER, filter.instanceId);
   if (filter.objectId != 0)
      DBBind(statement, position++, DB_SQLTYPE_INTEGER, filter.objectId);
   if (filter.state != 0)
   {
      const wchar_t state[2] = {static_cast<wchar_t>(filter.state), 0};
      DBBind(statement, position++, DB_SQLTYPE_VARCHAR, state, DB_BIND_TRANSIENT);
   }
   if (filter.since != 0)
      DBBind(statement, position++, DB_SQLTYPE_BIGINT, static_cast<int64_t>(filter.since));
}
