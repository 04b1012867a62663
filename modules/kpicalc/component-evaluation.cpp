// The eight facility components of a day: each the sum of its DCIs with
// their proxies, an estimate from proxies alone, a fixed zero, or refused
// with its reason. Components 1 and 5 take in sub-components, evaluated
// first.
#include "kpi-computation.h"

#include <ovlog.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double SECONDS_PER_DAY = 86400;

// A refused sub-component that is required refuses its parent too. One that is not required may be
// left out, but only under the condition in addSubComponents.
struct SubComponent
{
   int index;
   bool required;
};

// None of the components named here has sub-components of its own, so the recursion through
// EvaluateComponent goes one level deep and ends. A new entry must not form a cycle.
std::vector<SubComponent> SubComponentsOf(int c)
{
   switch (c)
   {
      case 1:
         return {{2, true}, {3, true}};
      case 5:
         return {{6, false}};
      default:
         return {};
   }
}

// With two profiles for one component the first one wins. The pointer leads into the input's own
// list and holds only while that list is unchanged.
const ComponentProfile *FindProfile(const FacilityDayInput &input, int c)
{
   for (const ComponentProfile &profile : input.profiles)
      if (profile.component == c)
         return &profile;
   return nullptr;
}

// Stands in for a missing profile, so such a component is refused as absent and not as invalid.
const ComponentProfile DEFAULT_PROFILE{0, static_cast<uint16_t>(ComponentMethod::Absent), 0, 0, 0, 65535};

bool IsValid(const ComponentProfile &profile, int c)
{
   auto method = static_cast<ComponentMethod>(profile.method);
   // The switch in run() has no default branch, so a number beyond the last method would pass
   // through it without giving a result.
   if (profile.method > static_cast<uint16_t>(ComponentMethod::Ambiguous))
      return false;
   if (method == ComponentMethod::Zero && (c == 0 || c == 1))
      return false;
   // If a measured component could expect no bindings, having none would match that number and
   // pass for a measured sum of 0.
   return method != ComponentMethod::Measured || profile.expectedBindings > 0;
}

// Lives for one evaluation only. The outcome goes into the context's slot, where a parent
// component and later callers find it.
class ComponentEvaluation
{
 public:
   ComponentEvaluation(FacilityDayContext &context, int c)
       : m_context(context), m_c(c), m_slot(context.slots[c]), m_profile(FindProfile(context.input, c))
   {
      for (const ProxyEntry *proxy : context.proxies)
         if (proxy->component == c)
            m_proxies.push_back(proxy);
   }

   void run()
   {
      const ComponentProfile &profile = m_profile != nullptr ? *m_profile : DEFAULT_PROFILE;
      if (!IsValid(profile, m_c))
      {
         refuse(KPI_PROFILE_INVALID);
         return;
      }
      auto method = static_cast<ComponentMethod>(profile.method);
      // These methods use no proxies, so each one supplied is noted as ignored. This comes before
      // the switch, which puts the notes ahead of a refusal's own note.
      if (method == ComponentMethod::Absent || method == ComponentMethod::Zero || method == ComponentMethod::Ambiguous)
         for (const ProxyEntry *proxy : m_proxies)
            note(KPI_PROXY_IGNORED_STATE, proxy->proxyId);
      switch (method)
      {
         case ComponentMethod::Measured:
            evaluateMeasured(profile);
            break;
         case ComponentMethod::Proxy:
            evaluateFromProxies();
            break;
         case ComponentMethod::Absent:
            refuse(KPI_SLOT_ABSENT);
            break;
         case ComponentMethod::Zero:
            set(0, KPI_STATUS_MEASURED, 1, 0, {0, 0, 0, 0});
            // Must follow set(), which replaces the whole result and clears this flag.
            m_slot.result.zero = true;
            break;
         case ComponentMethod::Ambiguous:
            refuse(KPI_SLOT_LEVEL_AMBIGUOUS);
            break;
      }
      // Refusals have marked the slot already; the other outcomes depend on this line. Without it
      // a second call would evaluate again and repeat the notes.
      m_slot.evaluated = true;
   }

 private:
   void note(KpiReason reason, double value)
   {
      m_slot.notes.push_back(KpiDiagnostic{static_cast<int16_t>(m_c), 0, reason, 0, 0, value});
   }

   void refuse(KpiReason reason, double coverage = 0, double noteValue = KPI_NO_VALUE)
   {
      RefuseComponent(m_context, m_c, reason, coverage, noteValue);
   }

   void set(double value, int16_t status, double coverage, int16_t shareClass, std::array<double, KPI_SHARE_CLASS_COUNT> shares)
   {
      m_slot.result = ComponentResult{value, status, false, 0, 0, coverage, 0};
      m_slot.shareClass = shareClass;
      m_slot.shares = shares;
   }

   // Proxies are given per full day and scaled to the length of the period: a daily 24 over 82800
   // seconds, a day of 23 hours, counts as 23.
   double scaled(const ProxyEntry &proxy) const { return proxy.dailyValue * m_context.periodLength / SECONDS_PER_DAY; }

   void evaluateFromProxies()
   {
      if (m_proxies.empty())
         return refuse(KPI_NO_VALID_PROXY);
      // A deduction needs a measured amount to be taken from, so a single one refuses the
      // estimate, whatever the other proxies are.
      if (std::any_of(m_proxies.begin(), m_proxies.end(), [](const ProxyEntry *p) { return p->proxyKind == 'D'; }))
         return refuse(KPI_DEDUCTION_WITHOUT_MEASUREMENT);
      double value = 0;
      for (const ProxyEntry *proxy : m_proxies)
      {
         value += scaled(*proxy);
         note(KPI_PROXY_USED, proxy->proxyId);
      }
      set(value, KPI_STATUS_ESTIMATED, 1, 0, {1, 0, 0, 0});
   }

   void evaluateMeasured(const ComponentProfile &profile)
   {
      std::vector<DciDayResult> bound;
      for (const DciBinding *binding : m_context.bindings)
         if (binding->component == m_c)
         {
            auto found = m_context.dciResults.find(binding->dciId);
            // A binding without a result still gets an entry, so the count below compares bindings
            // and not the results that happened to arrive.
            bound.push_back(found != m_context.dciResults.end() ? found->second : DciDayResult{});
         }
      double minCoverage = 1;
      for (const DciDayResult &r : bound)
         minCoverage = std::min(minCoverage, r.coverage);
      // Tested before the refused inputs, so a wrong count is the reason reported when both apply.
      // With no bindings the minimum would still be its starting 1, hence the explicit 0.
      if (static_cast<int64_t>(bound.size()) != profile.expectedBindings)
         return refuse(KPI_BINDING_COUNT_MISMATCH, bound.empty() ? 0 : minCoverage, static_cast<double>(bound.size()));

      double sum = 0;
      for (const DciDayResult &r : bound)
         if (r.accepted)
            sum += r.value;
      if (std::any_of(bound.begin(), bound.end(), [](const DciDayResult &r) { return !r.accepted; }))
         return refuse(KPI_INPUT_REFUSED, minCoverage);

      bool estimated = false;
      // When this returns false it has already recorded the refusal of this component, so there is
      // nothing left to do but leave.
      if (profile.levelCode != KPI_LEVEL_WITHOUT_SUBCOMPONENTS && !addSubComponents(&sum, &minCoverage, &estimated))
         return;

      double additions = 0, deductions = 0;
      for (const ProxyEntry *proxy : m_proxies)
      {
         (proxy->proxyKind == 'A' ? additions : deductions) += scaled(*proxy);
         note(KPI_PROXY_USED, proxy->proxyId);
      }
      double total = sum + additions - deductions;
      // A total of exactly 0 is accepted. With a sum of 10, additions of 2 and deductions of 15,
      // the total is -3: the component is refused and -3 goes into the note.
      if (total < 0)
      {
         // Drops the notes on proxies used, since no result contains them; the refusal's note is
         // then the only one left.
         m_slot.notes.clear();
         return refuse(KPI_NEGATIVE_RESULT, minCoverage, total);
      }
      // One proxy, or one estimated sub-component, is enough to make the whole total an estimate.
      int16_t status = !m_proxies.empty() || estimated ? KPI_STATUS_ESTIMATED : KPI_STATUS_MEASURED;
      set(total, status, minCoverage, 0, {0, 0, 0, 0});
      if (m_c == 0)
         splitIntoShares(profile, sum, additions, deductions, total);
   }

   // False when a sub-component that cannot be done without was refused,
   // which refuses this component too.
   bool addSubComponents(double *sum, double *minCoverage, bool *estimated)
   {
      for (const SubComponent &sub : SubComponentsOf(m_c))
      {
         // Does nothing when the sub-component was evaluated earlier, so its result is the same
         // whichever component asks first.
         EvaluateComponent(m_context, sub.index);
         const ComponentResult &result = m_context.slots[sub.index].result;
         if (result.status == KPI_STATUS_REFUSED)
         {
            const ComponentProfile *subProfile = FindProfile(m_context.input, sub.index);
            // Being optional covers absence only. If component 6 has a profile with another method
            // and is refused, for instance over its binding count, component 5 is refused with it.
            bool optional = !sub.required && (subProfile == nullptr || subProfile->method == static_cast<uint16_t>(ComponentMethod::Absent));
            if (optional)
               continue;
            // The note carries the number of the sub-component that caused the refusal, and the
            // coverage is the lower of the two.
            refuse(KPI_SUBSET_UNRESOLVED, std::min(result.coverage, *minCoverage), sub.index);
            return false;
         }
         *sum += result.value;
         *minCoverage = std::min(*minCoverage, result.coverage);
         *estimated = *estimated || result.status == KPI_STATUS_ESTIMATED;
      }
      return true;
   }

   void splitIntoShares(const ComponentProfile &profile, double sum, double additions, double deductions, double total)
   {
      // A class outside the range is counted as class 0, which keeps the index within the array.
      int k = profile.shareClass < KPI_SHARE_CLASS_COUNT ? profile.shareClass : 0;
      m_slot.shares.fill(0);
      // A total of 0 leaves all the shares at 0 and avoids dividing by it.
      if (total > 0)
      {
         // With a sum of 80, additions of 30, deductions of 10 and class 2, the total is 100:
         // class 2 gets 0.7 and class 0 gets 0.3. Both lines add instead of assigning because k
         // may be 0, and then the two parts belong together.
         m_slot.shares[k] += (sum - deductions) / total;
         m_slot.shares[0] += additions / total;
      }
      // Any addition moves the component as a whole to class 0, even when most of the total lies
      // in class k.
      m_slot.shareClass = static_cast<int16_t>(additions > 0 ? 0 : k);
   }

   FacilityDayContext &m_context;
   const int m_c;
   ComponentSlot &m_slot;
   const ComponentProfile *m_profile;
   std::vector<const ProxyEntry *> m_proxies;
};
} // namespace

void RefuseComponent(FacilityDayContext &context, int c, KpiReason reason, double coverage, double noteValue)
{
   ComponentSlot &slot = context.slots[c];
   slot.result = ComponentResult{KPI_NO_VALUE, KPI_STATUS_REFUSED, false, 0, 0, coverage, 0};
   slot.shareClass = -1;
   slot.shares.fill(0);
   // Appended and not replaced, so notes made earlier in the evaluation stay beside the reason.
   slot.notes.push_back(KpiDiagnostic{static_cast<int16_t>(c), 0, reason, 0, 0, noteValue});
   ovlog_debug_tag(KPI_DEBUG_TAG, 4, L"Facility %u day %lld: component %d refused (%ls)", context.input.facilityId,
                   static_cast<long long>(context.input.dayStart), c, KpiReasonName(reason));
   // Makes the refusal final: a later EvaluateComponent for this slot returns at once and cannot
   // overwrite it.
   slot.evaluated = true;
}

// The test makes the order of calls irrelevant: if component 5 has already brought in 6, a later
// call for 6 changes nothing.
void EvaluateComponent(FacilityDayContext &context, int c)
{
   if (!context.slots[c].evaluated)
      ComponentEvaluation(context, c).run();
}
