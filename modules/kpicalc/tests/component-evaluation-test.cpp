// The eight components of a facility day from their profiles, DCIs and
// proxies: measured, by proxy, absent, zero and ambiguous, sub-components,
// shares of component 0, the order of the notes, and periods without length.
#include "kpi-test-samples.h"
#include "log-capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The defaults describe a component that expects one DCI, has level code 0 and share class 0. The
// cast lets a case pass a method number outside the enum.
ComponentProfile Profile(int16_t c, ComponentMethod method, int32_t expected = 1, int32_t level = 0, uint16_t share = 0)
{
   return ComponentProfile{c, static_cast<uint16_t>(method), expected, level, 0, share};
}

ProxyEntry Proxy(uint32_t id, int16_t c, char kind, double daily)
{
   return ProxyEntry{id, c, kind, daily};
}

// Facility id 9 is what the log line checked in the last test prints.
FacilityDayInput Day(std::vector<DciBinding> bindings, std::vector<ComponentProfile> profiles, std::vector<ProxyEntry> proxies = {})
{
   return FacilityDayInput{9, DAY, DAY_END, std::move(bindings), std::move(profiles), std::move(proxies)};
}

FacilityDayResult Compute(const FacilityDayInput &input)
{
   FacilityDayResult result{};
   ComputeFacilityDay(input, &result);
   return result;
}

// Keeps the notes in their original order, so callers can check sequence as well as content.
// Passing -1 selects the notes on DCIs.
std::vector<KpiDiagnostic> NotesOf(const FacilityDayResult &result, int c)
{
   std::vector<KpiDiagnostic> notes;
   for (const KpiDiagnostic &n : result.diagnostics)
      if (n.component == c)
         notes.push_back(n);
   return notes;
}

// What one component should come out as. The reasons must match in number and order, so an empty
// list means that the component has no notes.
struct Expected
{
   int component;
   double value; // NaN: refused
   int16_t status;
   std::vector<int> reasons;
   double noteValue = NAN; // of the last note, when given
};

void Check(const char *name, const FacilityDayResult &result, const Expected &e)
{
   const ComponentResult &r = result.components[e.component];
   // NaN compares unequal even to itself, so a refused value needs its own test.
   if (std::isnan(e.value))
      EXPECT_TRUE(std::isnan(r.value)) << name << ": component " << e.component;
   else
      EXPECT_NEAR(r.value, e.value, 1e-9) << name << ": component " << e.component;
   EXPECT_EQ(r.status, e.status) << name << ": component " << e.component;
   std::vector<KpiDiagnostic> notes = NotesOf(result, e.component);
   EXPECT_EQ(Reasons(notes), e.reasons) << name << ": component " << e.component;
   // Only the last note's value is compared. The check for an empty list keeps back() from being
   // called without a note; the reasons comparison above already reports one that is missing.
   if (!std::isnan(e.noteValue) && !notes.empty())
      EXPECT_NEAR(notes.back().value, e.noteValue, 1e-9) << name << ": component " << e.component;
}

// Components 1 to 7 measured by one accepted DCI each, which a case then
// changes; component 0 left to the case.
std::vector<ComponentProfile> MeasuredProfiles()
{
   std::vector<ComponentProfile> profiles;
   for (int16_t c = 1; c < KPI_COMPONENT_COUNT; c++)
      profiles.push_back(Profile(c, ComponentMethod::Measured));
   return profiles;
}

std::vector<DciBinding> OneDciEach()
{
   std::vector<DciBinding> bindings;
   for (int16_t c = 1; c < KPI_COMPONENT_COUNT; c++)
      bindings.push_back(AcceptedDci(100 + c, c, 10 * c));
   // DCI 100 + c carries ten times its component's number, so a sum shows which components went
   // into it: 60 for component 1 is 10 + 20 + 30. Component c sits at index c - 1.
   return bindings;
}

// Works on its own copy, so one base list can serve several cases.
std::vector<ComponentProfile> Without(std::vector<ComponentProfile> profiles, int16_t c)
{
   std::erase_if(profiles, [c](const ComponentProfile &p) { return p.component == c; });
   return profiles;
}

std::vector<ComponentProfile> With(std::vector<ComponentProfile> profiles, ComponentProfile profile)
{
   // The old profile goes first, so that a component never has two. The new one is put at the
   // front, which also leaves the list out of component order.
   profiles = Without(std::move(profiles), profile.component);
   profiles.insert(profiles.begin(), profile);
   return profiles;
}
} // namespace

TEST(ComponentEvaluation, EachMethodGivesItsValueStatusAndNotes)
{
   const double R = NAN;
   std::vector<DciBinding> refused6 = OneDciEach();
   // Index 5 is component 6, because the list starts with component 1.
   refused6[5] = RefusedDci(106, 6);
   // Half a day takes half of each daily value: (12 + 24) * 0.5 = 18, so kind 'x' adds just as 'A'
   // does. The proxies are given in descending id, and a last note value of 2 shows that they are
   // used in ascending id.
   FacilityDayInput halfDay = Day({}, {Profile(4, ComponentMethod::Proxy)}, {Proxy(2, 4, 'A', 12), Proxy(1, 4, 'x', 24)});
   halfDay.dayEnd = DAY + 12 * HOUR;
   struct Case
   {
      const char *name;
      FacilityDayInput input;
      // Only the components listed are checked. For an unresolved subset the note value is the
      // number of the sub-component that failed, for a count mismatch the number of DCIs bound,
      // and for a negative result the result itself, as in 5 + 1 - 10 = -4.
      std::vector<Expected> expected;
   } cases[] = {
       {"every component measured: 1 takes in 2 and 3, 5 takes in 6",
        Day(OneDciEach(), MeasuredProfiles()),
        {{1, 10 + 20 + 30, 0, {}}, {2, 20, 0, {}}, {5, 50 + 60, 0, {}}, {0, R, 4, {KPI_SLOT_ABSENT}}}},
       {"no profile for component 3, which 1 requires",
        Day(OneDciEach(), Without(MeasuredProfiles(), 3)),
        {{3, R, 4, {KPI_SLOT_ABSENT}}, {1, R, 4, {KPI_SUBSET_UNRESOLVED}, 3}}},
       {"no profile for component 6, which 5 can go without",
        Day(OneDciEach(), Without(MeasuredProfiles(), 6)),
        {{6, R, 4, {KPI_SLOT_ABSENT}}, {5, 50, 0, {}}}},
       {"component 6 measured and refused", Day(refused6, MeasuredProfiles()),
        {{6, R, 4, {KPI_INPUT_REFUSED}}, {5, R, 4, {KPI_SUBSET_UNRESOLVED}, 6}}},
       {"component 1 at level 42 takes only its own DCIs",
        Day(OneDciEach(), With(Without(MeasuredProfiles(), 3), Profile(1, ComponentMethod::Measured, 1, 42))),
        {{1, 10, 0, {}}, {2, 20, 0, {}}, {3, R, 4, {KPI_SLOT_ABSENT}}}},
       {"zero for components 0 and 1 is invalid, for 4 it is zero",
        Day(OneDciEach(), With(With(With(MeasuredProfiles(), Profile(0, ComponentMethod::Zero)), Profile(1, ComponentMethod::Zero)),
                               Profile(4, ComponentMethod::Zero))),
        {{0, R, 4, {KPI_PROFILE_INVALID}}, {1, R, 4, {KPI_PROFILE_INVALID}}, {4, 0, 0, {}}}},
       {"invalid profiles: an unknown method, a measured one expecting no DCI",
        Day(OneDciEach(), With(With(MeasuredProfiles(), Profile(2, static_cast<ComponentMethod>(5))), Profile(7, ComponentMethod::Measured, 0))),
        {{2, R, 4, {KPI_PROFILE_INVALID}}, {7, R, 4, {KPI_PROFILE_INVALID}}, {1, R, 4, {KPI_SUBSET_UNRESOLVED}, 2}}},
       {"a proxy component over half a day", halfDay, {{4, 18, 1, {KPI_PROXY_USED, KPI_PROXY_USED}, 2}}},
       {"a proxy component without a proxy", Day({}, {Profile(4, ComponentMethod::Proxy)}), {{4, R, 4, {KPI_NO_VALID_PROXY}}}},
       {"a proxy component with a deduction",
        Day({}, {Profile(4, ComponentMethod::Proxy)}, {Proxy(1, 4, 'A', 5), Proxy(2, 4, 'D', 1)}),
        {{4, R, 4, {KPI_DEDUCTION_WITHOUT_MEASUREMENT}}}},
       {"proxies on absent, zero and ambiguous components are ignored",
        Day({}, {Profile(3, ComponentMethod::Zero), Profile(4, ComponentMethod::Ambiguous)},
            {Proxy(7, 2, 'A', 5), Proxy(8, 3, 'A', 5), Proxy(9, 4, 'D', 5)}),
        {{2, R, 4, {KPI_PROXY_IGNORED_STATE, KPI_SLOT_ABSENT}},
         {3, 0, 0, {KPI_PROXY_IGNORED_STATE}, 8},
         {4, R, 4, {KPI_PROXY_IGNORED_STATE, KPI_SLOT_LEVEL_AMBIGUOUS}}}},
       {"a proxy on an invalid profile leaves no note", Day({}, {Profile(0, ComponentMethod::Zero)}, {Proxy(1, 0, 'A', 5)}),
        {{0, R, 4, {KPI_PROFILE_INVALID}}}},
       {"two DCIs expected, one bound and one excluded",
        [] {
           // Built in a lambda because the excluded flag has to be set after the bindings exist.
           // The excluded DCI does not count, so one is bound where two are expected.
           FacilityDayInput input = Day({AcceptedDci(1, 4, 5), AcceptedDci(2, 4, 5)}, {Profile(4, ComponentMethod::Measured, 2)});
           input.bindings[1].excluded = 1;
           return input;
        }(),
        {{4, R, 4, {KPI_BINDING_COUNT_MISMATCH}, 1}}},
       {"an estimated sub-component makes its parent estimated",
        Day(OneDciEach(), With(MeasuredProfiles(), Profile(2, ComponentMethod::Proxy)), {Proxy(1, 2, 'A', 8)}),
        {{2, 8, 1, {KPI_PROXY_USED}}, {1, 10 + 8 + 30, 1, {}}}},
       {"deductions above the sum", Day({AcceptedDci(1, 4, 5)}, {Profile(4, ComponentMethod::Measured)}, {Proxy(1, 4, 'A', 1), Proxy(2, 4, 'D', 10)}),
        {{4, R, 4, {KPI_NEGATIVE_RESULT}, -4}}},
   };
   for (const Case &c : cases)
   {
      FacilityDayResult result = Compute(c.input);
      for (const Expected &e : c.expected)
         Check(c.name, result, e);
   }
}

TEST(ComponentEvaluation, ComponentZeroIsSplitIntoShares)
{
   // The measured 100 less the deduction of 30 leaves 70 for the profile's class 2, and the
   // additive 20 goes to class 0. The total is 90, which the shares divide by.
   FacilityDayInput withProxies =
       Day({AcceptedDci(1, 0, 100)}, {Profile(0, ComponentMethod::Measured, 1, 0, 2)}, {Proxy(5, 0, 'D', 30), Proxy(4, 0, 'A', 20)});
   FacilityDayResult result = Compute(withProxies);
   EXPECT_NEAR(result.components[0].value, 90, 1e-9);
   EXPECT_EQ(result.components[0].status, KPI_STATUS_ESTIMATED);
   EXPECT_NEAR(result.shares[2], 70.0 / 90, 1e-12);
   EXPECT_NEAR(result.shares[0], 20.0 / 90, 1e-12);
   // The profile asks for class 2, yet 0 is reported once proxies have gone into the value.
   EXPECT_EQ(result.shareClass, 0);
   std::vector<KpiDiagnostic> notes = NotesOf(result, 0);
   ASSERT_EQ(Reasons(notes), (std::vector<int>{KPI_PROXY_USED, KPI_PROXY_USED}));
   // A used proxy's note carries its id. Proxy 5 is passed in first, so finding 4 here proves the
   // sorting.
   EXPECT_EQ(notes[0].value, 4) << "in proxy order";

   // The same profile without proxies: the full share and the reported class are both the
   // profile's own.
   result = Compute(Day({AcceptedDci(1, 0, 100)}, {Profile(0, ComponentMethod::Measured, 1, 0, 2)}));
   EXPECT_EQ(result.components[0].value, 100);
   EXPECT_EQ(result.components[0].status, KPI_STATUS_MEASURED);
   EXPECT_EQ(result.shares, (std::array<double, 4>{0, 0, 1, 0}));
   EXPECT_EQ(result.shareClass, 2);

   result = Compute(Day({AcceptedDci(1, 0, 100)}, {Profile(0, ComponentMethod::Measured, 1, 0, 7)}));
   EXPECT_EQ(result.shares, (std::array<double, 4>{1, 0, 0, 0})) << "a share class of 4 or more counts as 0";

   // With no measured part at all, the whole quantity falls to class 0.
   result = Compute(Day({}, {Profile(0, ComponentMethod::Proxy)}, {Proxy(1, 0, 'A', 10)}));
   EXPECT_EQ(result.shares, (std::array<double, 4>{1, 0, 0, 0}));
   EXPECT_EQ(result.shareClass, 0);
}

TEST(ComponentEvaluation, AnEmptyDayRefusesEveryComponentAsAbsent)
{
   FacilityDayResult result = Compute(Day({}, {}));
   // The slot starts with share class 0, so -1 shows that the refusal itself set it.
   EXPECT_EQ(result.shareClass, -1);
   EXPECT_EQ(result.shares, (std::array<double, 4>{0, 0, 0, 0}));
   // One note for each component and none for a DCI, which is why the index below equals the
   // component number.
   ASSERT_EQ(result.diagnostics.size(), 8u);
   for (int c = 0; c < KPI_COMPONENT_COUNT; c++)
   {
      EXPECT_EQ(result.diagnostics[c].component, c);
      EXPECT_EQ(result.diagnostics[c].reason, KPI_SLOT_ABSENT);
      EXPECT_EQ(result.components[c].status, KPI_STATUS_REFUSED);
      EXPECT_EQ(result.components[c].coverage, 0);
   }
}

TEST(ComponentEvaluation, NotesComeDciFirstAndReplaceThoseOfAnEarlierDay)
{
   // The ids are passed as 30, 20 and 10 to show the sorting. DCI 10 has two samples in one
   // second, so its first note is the duplicate, written before the refusal for having too few
   // samples.
   FacilityDayInput input = Day({RefusedDci(30, 4), AcceptedDci(20, 4, 7), Binding(10, DciKind::Rate, {At(DAY, 1), At(DAY, 2)}, 900, 3)},
                                {Profile(4, ComponentMethod::Measured, 2)});
   FacilityDayResult result{};
   // A leftover from an earlier computation, which must be gone afterwards.
   result.diagnostics.push_back(KpiDiagnostic{5, 5, 5, 5, 5, 5});
   ComputeFacilityDay(input, &result);
   ASSERT_GE(result.diagnostics.size(), 3u);
   EXPECT_EQ(result.diagnostics[0].dciId, 10u) << "DCI notes in DCI order";
   EXPECT_EQ(result.diagnostics[0].reason, KPI_DUPLICATE_TIMESTAMP);
   std::vector<int> components;
   for (const KpiDiagnostic &n : result.diagnostics)
      components.push_back(n.component);
   // DCI notes carry component -1, so a sorted list means that they all come before component 0.
   EXPECT_TRUE(std::is_sorted(components.begin(), components.end())) << "then the components in order";
   // The one note left is the new one, as component 5 has no profile here.
   EXPECT_EQ(NotesOf(result, 5).size(), 1u) << "no note of the earlier day is left";
   // Two DCIs are bound as expected, so the count passes and the refused DCI 30 decides the
   // outcome.
   EXPECT_EQ(Reasons(NotesOf(result, 4)), std::vector<int>{KPI_INPUT_REFUSED});
}

TEST(ComponentEvaluation, TwoBindingsOfOneDciBothReadTheOneResultKept)
{
   // DCI 1 bound twice, to components 3 and 4: both are computed, and the
   // one result kept under the DCI serves both components.
   FacilityDayInput input = Day({AcceptedDci(1, 3, 5), AcceptedDci(1, 4, 9)},
                                {Profile(3, ComponentMethod::Measured), Profile(4, ComponentMethod::Measured)});
   FacilityDayResult result = Compute(input);
   EXPECT_EQ(result.components[3].value, result.components[4].value);
   // Either value is right: std::sort promises no order for equal ids, and the binding computed
   // last overwrites the result in the map.
   EXPECT_TRUE(result.components[3].value == 5 || result.components[3].value == 9) << result.components[3].value;

   // One sample fewer leaves each binding without a pair to measure.
   input.bindings[0].samples.pop_back();
   input.bindings[1].samples.pop_back();
   result = Compute(input);
   // Results are kept by DCI id, but notes are appended by each computation, so two bindings leave
   // two notes.
   EXPECT_EQ(Reasons(NotesOf(result, -1)), (std::vector<int>{KPI_TOO_FEW_SAMPLES, KPI_TOO_FEW_SAMPLES})) << "both leave their notes";
   EXPECT_EQ(Reasons(NotesOf(result, 3)), std::vector<int>{KPI_INPUT_REFUSED});
}

TEST(ComponentEvaluation, APeriodWithoutLengthIsRefusedBeforeAnyDivision)
{
   // Covers a period of zero length and one that ends before it starts.
   for (int64_t end : {DAY, DAY - HOUR})
   {
      // The zero component needs no samples and no division, yet it has to be refused like the
      // rest.
      FacilityDayInput input = Day({AcceptedDci(1, 4, 5)}, {Profile(4, ComponentMethod::Measured), Profile(3, ComponentMethod::Zero)},
                                   {Proxy(1, 4, 'A', 10)});
      input.dayEnd = end;
      // Must exist before the computation runs, or the refusal lines would not be captured.
      LogCapture log;
      FacilityDayResult result = Compute(input);
      // Component 7 is the last, so its line shows that the refusals went through to the end.
      EXPECT_TRUE(log.contains(L"Facility 9 day 1767225600: component 7 refused (PERIOD_INVALID)")) << log.dump();
      ASSERT_EQ(result.diagnostics.size(), 8u) << "no DCI is computed";
      for (int c = 0; c < KPI_COMPONENT_COUNT; c++)
      {
         EXPECT_EQ(result.diagnostics[c].reason, KPI_PERIOD_INVALID);
         EXPECT_EQ(result.components[c].status, KPI_STATUS_REFUSED);
         EXPECT_EQ(result.components[c].coverage, 0);
      }
      // Zero for the first period and negative for the second, so the note tells the two apart.
      EXPECT_EQ(result.diagnostics[0].value, static_cast<double>(end - DAY)) << "the period's length";
      EXPECT_EQ(result.shareClass, -1);
   }
}
