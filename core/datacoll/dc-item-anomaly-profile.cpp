// The AI anomaly profile of an item judges each new value: a JSON document
// that an analysis component builds from the item's history, with checks
// that each apply only when enabled in it. The first check that finds an
// anomaly decides, and the checks after it neither run nor move their run
// state, which lives in memory only and starts over in copies.
#include "ovcore-datacoll-item.h"

#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovjson.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace
{
// Standard deviations a value may lie from its hour's mean when the
// profile names no sensitivity.
constexpr double DEFAULT_SENSITIVITY = 2.5;
// Weight of a new value in the smoothed level that sudden drops fall from.
constexpr double DROP_BASELINE_WEIGHT = 0.3;

const char *const WEEKDAY_NAMES[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

bool IsEnabled(json_t *check)
{
   return json_is_object(check) && json_is_true(json_object_get(check, "enabled"));
}

double Number(json_t *object, const char *name)
{
   return json_number_value(json_object_get(object, name));
}

bool OutsideHardBounds(json_t *profile, double v)
{
   json_t *bounds = json_object_get(profile, "hardBounds");
   return IsEnabled(bounds) && ((v < Number(bounds, "min")) || (v > Number(bounds, "max")));
}

bool OutsideSeasonalBaseline(json_t *profile, double v, const struct tm &local)
{
   json_t *seasonal = json_object_get(profile, "seasonalDetection");
   json_t *baselines = json_object_get(profile, "hourlyBaselines");
   if (!IsEnabled(seasonal) || !json_is_array(baselines) || (static_cast<size_t>(local.tm_hour) >= json_array_size(baselines)))
      return false;
   json_t *baseline = json_array_get(baselines, local.tm_hour);
   double sensitivity = Number(seasonal, "sensitivity");
   if (sensitivity <= 0)
      sensitivity = DEFAULT_SENSITIVITY;
   double factor = 1;
   json_t *weekdayFactor = json_object_get(json_object_get(profile, "weekdayFactors"), WEEKDAY_NAMES[local.tm_wday]);
   if (json_is_true(json_object_get(seasonal, "useWeekdayFactors")) && (weekdayFactor != nullptr))
      factor = json_number_value(weekdayFactor);
   return std::fabs(v - Number(baseline, "mean")) > Number(baseline, "stddev") * sensitivity * factor;
}

bool ChangedTooFast(json_t *profile, double v, time_t now, const ItemValue *previous)
{
   json_t *change = json_object_get(profile, "changeDetection");
   if (!IsEnabled(change) || (previous == nullptr))
      return false;
   double minutes = static_cast<double>(now - previous->getTimestamp().asMilliseconds() / 1000) / 60;
   double rate = Number(change, "maxRatePerMinute");
   return (minutes > 0) && (rate > 0) && (std::fabs(v - previous->getDouble()) > minutes * rate);
}

// A run starts with the first value beyond the threshold and ends with the
// first one that is not; it is an anomaly once it has lasted long enough.
bool SustainedTooLong(json_t *check, bool beyond, time_t now, time_t *runStart)
{
   if (!IsEnabled(check))
      return false;
   if (!beyond)
   {
      *runStart = 0;
      return false;
   }
   if (*runStart == 0)
   {
      *runStart = now;
      return false;
   }
   double duration = Number(check, "durationMinutes");
   return (duration > 0) && (static_cast<double>(now - *runStart) / 60 >= duration);
}

// A value that falls below the smoothed level leaves the level as it was.
bool DroppedSuddenly(json_t *profile, double v, double *baseline)
{
   json_t *drop = json_object_get(profile, "suddenDropDetection");
   double percent = Number(drop, "dropPercent");
   if (!IsEnabled(drop) || (percent <= 0))
      return false;
   if (!std::isnan(*baseline) && (*baseline > 0) && (v < (1 - percent / 100) * *baseline))
      return true;
   *baseline = std::isnan(*baseline) ? v : v * DROP_BASELINE_WEIGHT + *baseline * (1 - DROP_BASELINE_WEIGHT);
   return false;
}
} // namespace

bool DCItem::checkAnomalyAIProfile(const ItemValue &value, time_t now)
{
   if (m_anomalyProfile == nullptr)
      return false;
   double v = value.getDouble();
   struct tm local;
   localtime_r(&now, &local);
   json_t *profile = m_anomalyProfile;
   json_t *high = json_object_get(profile, "sustainedHighDetection");
   json_t *low = json_object_get(profile, "sustainedLowDetection");
   return OutsideHardBounds(profile, v) || OutsideSeasonalBaseline(profile, v, local) ||
          ChangedTooFast(profile, v, now, getReportedValue()) ||
          SustainedTooLong(high, v > Number(high, "threshold"), now, &m_sustainedHighStart) ||
          SustainedTooLong(low, v < Number(low, "threshold"), now, &m_sustainedLowStart) || DroppedSuddenly(profile, v, &m_dropBaseline);
}

void DCItem::setAnomalyProfile(json_t *profile)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   json_decref(m_anomalyProfile);
   m_anomalyProfile = json_incref(profile);
   m_anomalyProfileTimestamp = (profile != nullptr) ? time(nullptr) : 0;
}

void DCItem::restoreAnomalyProfile(json_t *profile, time_t setAt)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   json_decref(m_anomalyProfile);
   m_anomalyProfile = profile;
   m_anomalyProfileTimestamp = (profile != nullptr) ? setAt : 0;
}

json_t *DCItem::getAnomalyProfile() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return json_incref(m_anomalyProfile);
}

time_t DCItem::getAnomalyProfileTimestamp() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_anomalyProfileTimestamp;
}

SharedString DCItem::getAIHint() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   return m_aiHint;
}

bool DCItem::saveAnomalyProfileToDatabase() const
{
   PooledConnection hdb;
   db_statement_t *statement = DBPrepare(hdb.get(), L"UPDATE items SET anomaly_profile=?,anomaly_profile_timestamp=? WHERE item_id=?");
   if (statement == nullptr)
      return false;
   bool success;
   {
      LockGuardT<LightRecursiveMutex> lock(m_mutex);
      char *text = (m_anomalyProfile != nullptr) ? json_dumps(m_anomalyProfile, JSON_COMPACT) : nullptr;
      DBBind(statement, 1, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, text, DB_BIND_TRANSIENT);
      free(text);
      DBBind(statement, 2, DB_SQLTYPE_BIGINT, static_cast<int64_t>(m_anomalyProfileTimestamp));
      DBBind(statement, 3, DB_SQLTYPE_INTEGER, m_id);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}
