// Thresholds in JSON: the full form and the export record read back into
// an equal definition, the lenient readings of a new threshold's members
// and a partial update that ignores what it does not accept.
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>

#include <ovjson.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using JsonPtr = std::unique_ptr<json_t, decltype(&json_decref)>;

JsonPtr Parse(const char *text)
{
   // The returned pointer releases the document through json_decref. A parse failure is reported
   // with EXPECT because the ASSERT macros cannot be used in a function that returns a value.
   json_error_t error;
   JsonPtr json(json_loads(text, 0, &error), json_decref);
   EXPECT_NE(json, nullptr) << text;
   return json;
}

// Gives one member as compact JSON text, so strings keep their quotes ("\"last\"") and a JSON null
// reads "null". The member must be present; a test for absence uses json_object_get directly.
std::string Member(json_t *json, const char *name)
{
   // JSON_ENCODE_ANY is needed because most members are plain values and not arrays or objects.
   // The text is allocated by json_dumps and has to be freed here.
   char *text = json_dumps(json_object_get(json, name), JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = text;
   free(text);
   return result;
}

class ThresholdJsonTest : public testing::Test
{
 protected:
   std::unique_ptr<Threshold> fromJson(const char *text)
   {
      JsonPtr json = Parse(text);
      return std::make_unique<Threshold>(json.get(), &m_item);
   }

   // Sets values that differ from the defaults, so a member lost in a round trip or overwritten by
   // an update is noticed. The value "%{limit}" also makes the threshold use macros.
   std::unique_ptr<Threshold> definedThreshold()
   {
      auto threshold = std::make_unique<Threshold>(&m_item);
      threshold->createId();
      threshold->setFunction(F_AVERAGE, OP_GT_EQ, L"%{limit}");
      threshold->setSampleCounts(5, 3);
      threshold->setRepeatInterval(600);
      threshold->setRegenerateOnValueChange(true);
      threshold->setScript(L"return $1 > 2;");
      return threshold;
   }

   DCItem m_item{71, L"CPU.Usage", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_FLOAT, DCI_SCHEDULE_DEFAULT,
                 nullptr, DCI_RETENTION_DEFAULT, nullptr, nullptr};
};
} // namespace

// equals compares the definition and leaves out the id: each copy equals the original while having
// an id of its own.
TEST_F(ThresholdJsonTest, BothFormsReadBackIntoTheSameDefinitionWithANewIdentifier)
{
   std::unique_ptr<Threshold> original = definedThreshold();
   JsonPtr full(original->toJson(), json_decref);
   JsonPtr record(original->createExportRecord(), json_decref);
   for (json_t *json : {full.get(), record.get()})
   {
      Threshold copy(json, &m_item);
      EXPECT_TRUE(copy.equals(*original)) << Member(json, "function");
      EXPECT_NE(copy.getId(), original->getId());
      EXPECT_TRUE(copy.isUsingMacros());
      EXPECT_TRUE(copy.hasScript());
   }
}

TEST_F(ThresholdJsonTest, TheFullFormNamesItsCodesAndCarriesTheState)
{
   std::unique_ptr<Threshold> threshold = definedThreshold();
   ItemValue high(L"9", Timestamp(), false);
   ItemValue fvalue, tvalue;
   // Replaces the average by a plain comparison with 5, and the sample counts drop to 1, so the
   // single value 9 is enough to reach the threshold. Without that, the check would not give
   // numMatches 1 and isReached true.
   threshold->setFunction(F_LAST, OP_GT, L"5");
   threshold->setSampleCounts(1, 1);
   threshold->check(high, {}, fvalue, tvalue, nullptr, &m_item);
   JsonPtr json(threshold->toJson(), json_decref);
   EXPECT_EQ(Member(json.get(), "function"), "\"last\"");
   EXPECT_EQ(Member(json.get(), "condition"), "\"greater\"");
   EXPECT_EQ(Member(json.get(), "dataType"), "\"float\"");
   // Reaching the threshold does not itself set a severity or message. They stay "normal" and null
   // until markLastEvent records an event.
   EXPECT_EQ(Member(json.get(), "currentSeverity"), "\"normal\"");
   EXPECT_EQ(Member(json.get(), "activationEvent"), "\"SYS_THRESHOLD_REACHED\"");
   EXPECT_EQ(Member(json.get(), "isReached"), "true");
   EXPECT_EQ(Member(json.get(), "numMatches"), "1");
   EXPECT_EQ(Member(json.get(), "lastEventMessage"), "null");

   // Codes outside the known range still get a valid name: function 42 is written as "last" and
   // condition 42 as "equal".
   threshold->setFunction(42, 42, L"5");
   threshold->markLastEvent(3, L"Too high");
   json.reset(threshold->toJson());
   EXPECT_EQ(Member(json.get(), "function"), "\"last\"");
   EXPECT_EQ(Member(json.get(), "condition"), "\"equal\"");
   // Severity 3, passed to markLastEvent above, is written by name as "major".
   EXPECT_EQ(Member(json.get(), "currentSeverity"), "\"major\"");
   EXPECT_EQ(Member(json.get(), "lastEventMessage"), "\"Too high\"");
}

// No event template is known, so every name reads as the default event.
TEST_F(ThresholdJsonTest, AnEventThisServerDoesNotKnowIsExportedAsUnknownAndImportedAsTheDefault)
{
   std::unique_ptr<Threshold> threshold = definedThreshold();
   // These codes have no template to supply a name, so export writes a placeholder. The codes
   // themselves are lost, and the import ends with the default events.
   threshold->setEvents(4100, 4200);
   JsonPtr record(threshold->createExportRecord(), json_decref);
   EXPECT_EQ(Member(record.get(), "activationEvent"), "\"UNKNOWN_EVENT\"");
   EXPECT_EQ(Member(record.get(), "deactivationEvent"), "\"UNKNOWN_EVENT\"");
   // An enabled threshold leaves "disabled" out of the export record instead of writing false.
   EXPECT_EQ(json_object_get(record.get(), "disabled"), nullptr);
   Threshold imported(record.get(), &m_item);
   EXPECT_EQ(imported.getEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REACHED));
   EXPECT_EQ(imported.getRearmEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REARMED));
}

TEST_F(ThresholdJsonTest, ANewThresholdReadsItsMembersLeniently)
{
   struct Case
   {
      const char *json;
      int function;
      int operation;
      uint32_t sampleCount;
      int32_t deactivationSampleCount;
      int32_t repeatInterval;
      bool disabled;
      bool regenerate;
   };
   // Functions and conditions are accepted by name in either letter case or by number (5 is
   // F_SUM); unknown names fall back to F_LAST and OP_EQ. sampleCount must be a number, and the
   // string "5" gives 0. param1 counts only when sampleCount is absent and is read more freely:
   // "0x10" gives 16.
   const Case cases[] = {
       {R"({})", F_LAST, OP_EQ, 1, 1, -1, false, false},
       {R"({"function":"average","condition":"greater","value":"80"})", F_AVERAGE, OP_GT, 1, 1, -1, false, false},
       {R"({"function":"AbsoluteDeviation","condition":"iNotLike"})", F_ABS_DEVIATION, OP_INOTLIKE, 1, 1, -1, false, false},
       {R"({"function":"median","condition":"near"})", F_LAST, OP_EQ, 1, 1, -1, false, false},
       {R"({"function":5,"condition":0})", F_SUM, OP_LE, 1, 1, -1, false, false},
       {R"({"sampleCount":"5"})", F_LAST, OP_EQ, 0, 1, -1, false, false},
       {R"({"sampleCount":4,"param1":3})", F_LAST, OP_EQ, 4, 1, -1, false, false},
       {R"({"param1":3})", F_LAST, OP_EQ, 3, 1, -1, false, false},
       {R"({"param1":"0x10"})", F_LAST, OP_EQ, 16, 1, -1, false, false},
       {R"({"param1":true,"deactivationSampleCount":"3"})", F_LAST, OP_EQ, 1, 3, -1, false, false},
       {R"({"repeatInterval":"600"})", F_LAST, OP_EQ, 1, 1, 600, false, false},
       {R"({"repeatInterval":true})", F_LAST, OP_EQ, 1, 1, 1, false, false},
       {R"({"repeatInterval":false})", F_LAST, OP_EQ, 1, 1, 0, false, false},
       {R"({"repeatInterval":[60]})", F_LAST, OP_EQ, 1, 1, -1, false, false},
       {R"({"disabled":"TRUE","regenerateOnValueChange":1})", F_LAST, OP_EQ, 1, 1, -1, true, true},
       {R"({"disabled":"False","regenerateOnValueChange":"yes"})", F_LAST, OP_EQ, 1, 1, -1, false, false},
       {R"({"disabled":true,"regenerateOnValueChange":0})", F_LAST, OP_EQ, 1, 1, -1, true, false},
   };
   // repeatInterval takes numeric text and booleans (true is 1, false is 0), but an array leaves
   // the default -1. For the two flags the text "TRUE" counts in any letter case and a nonzero
   // number counts as true, while "yes" reads as false.
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.json);
      std::unique_ptr<Threshold> threshold = fromJson(c.json);
      EXPECT_EQ(threshold->getFunction(), c.function);
      EXPECT_EQ(threshold->getOperation(), c.operation);
      EXPECT_EQ(threshold->getSampleCount(), c.sampleCount);
      EXPECT_EQ(threshold->getDeactivationSampleCount(), c.deactivationSampleCount);
      EXPECT_EQ(threshold->getRepeatInterval(), c.repeatInterval);
      EXPECT_EQ(threshold->isDisabled(), c.disabled);
      EXPECT_EQ(threshold->isRegenerateOnValueChange(), c.regenerate);
      EXPECT_EQ(threshold->getEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REACHED));
      EXPECT_FALSE(threshold->isReached());
   }
   // Suffixes work for a floating point item too, with k meaning 1000.
   EXPECT_EQ(fromJson(R"({"value":"2k"})")->getValue().getDouble(), 2000.0);
}

TEST_F(ThresholdJsonTest, AnUpdateTakesOnlyTheMembersItAccepts)
{
   struct Case
   {
      const char *json;
      int function;
      uint32_t sampleCount;
      int32_t deactivationSampleCount;
      int32_t repeatInterval;
      bool disabled;
      const wchar_t *value;
   };
   // An update is stricter than creation. The value must be a string, so 90 without quotes is
   // ignored, and sampleCount and param1 must be numbers, so "7" and "2" change nothing.
   // deactivationSampleCount and repeatInterval still take text. A deactivation count of 0 is
   // raised to 1.
   const Case cases[] = {
       {R"({})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
       {R"({"function":"sum","value":"90"})", F_SUM, 5, 3, 600, false, L"90"},
       {R"({"function":"median","value":90})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
       {R"({"sampleCount":"7"})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
       {R"({"sampleCount":7,"param1":2})", F_AVERAGE, 7, 3, 600, false, L"%{limit}"},
       {R"({"param1":2})", F_AVERAGE, 2, 3, 600, false, L"%{limit}"},
       {R"({"param1":"2"})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
       {R"({"deactivationSampleCount":0})", F_AVERAGE, 5, 1, 600, false, L"%{limit}"},
       {R"({"deactivationSampleCount":"4","repeatInterval":"0"})", F_AVERAGE, 5, 4, 0, false, L"%{limit}"},
       {R"({"repeatInterval":{}})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
       {R"({"disabled":"TRUE"})", F_AVERAGE, 5, 3, 600, true, L"%{limit}"},
       {R"({"disabled":[1]})", F_AVERAGE, 5, 3, 600, false, L"%{limit}"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.json);
      // Every case starts from a fresh threshold, so changes made by one case do not carry over to
      // the next.
      std::unique_ptr<Threshold> threshold = definedThreshold();
      uint32_t id = threshold->getId();
      threshold->updateFromJson(Parse(c.json).get());
      EXPECT_EQ(threshold->getFunction(), c.function);
      // No case sends a condition, so the operation must stay as set even when the function
      // changes.
      EXPECT_EQ(threshold->getOperation(), OP_GT_EQ);
      EXPECT_EQ(threshold->getSampleCount(), c.sampleCount);
      EXPECT_EQ(threshold->getDeactivationSampleCount(), c.deactivationSampleCount);
      EXPECT_EQ(threshold->getRepeatInterval(), c.repeatInterval);
      EXPECT_EQ(threshold->isDisabled(), c.disabled);
      EXPECT_STREQ(threshold->getValue().getString(), c.value);
      // Macro use follows the current value: replacing "%{limit}" by "90" must clear it, while an
      // ignored value must leave it set.
      EXPECT_EQ(threshold->isUsingMacros(), wcschr(c.value, L'%') != nullptr);
      EXPECT_EQ(threshold->getId(), id);
   }

   std::unique_ptr<Threshold> threshold = definedThreshold();
   threshold->setEvents(4100, 4200);
   // An unknown event name or a number in its place keeps the present code, where a new threshold
   // would take the default. An empty script is accepted and removes the script, unlike a missing
   // member, which leaves it alone.
   threshold->updateFromJson(Parse(R"({"activationEvent":"NO_SUCH_EVENT","deactivationEvent":7,"script":""})").get());
   EXPECT_EQ(threshold->getEventCode(), 4100u);
   EXPECT_EQ(threshold->getRearmEventCode(), 4200u);
   EXPECT_FALSE(threshold->hasScript());
}
