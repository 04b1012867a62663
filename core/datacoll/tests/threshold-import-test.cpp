// Thresholds from the threshold elements of a configuration import: every
// tag read, the defaults of a bare element, the older "param1" and scripts
// of the old syntax converted unless the import says they are current.
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-threshold.h>

#include <ovconfig.h>
#include <ovjson.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Each test parses a small XML text and builds a threshold for an INT64 item, whose type decides
// how the threshold value is read.
class ThresholdImportTest : public testing::Test
{
 protected:
   // Wraps one threshold element in a root tag and builds a Threshold from the entry found. The
   // configuration is kept in m_config and replaced by the next call. scriptsInV5Syntax set to
   // false asks for the script to be converted.
   std::unique_ptr<Threshold> import(const char *element, bool scriptsInV5Syntax = true)
   {
      std::string xml = std::string("<thresholds>") + element + "</thresholds>";
      m_config = std::make_unique<Config>();
      EXPECT_TRUE(m_config->loadXmlConfigFromMemory(xml.c_str(), xml.size(), nullptr, "thresholds", false)) << element;
      // The wildcard finds the element both with an id attribute, as in the first test, and
      // without one.
      auto entries = m_config->getSubEntries(L"/", L"threshold*");
      EXPECT_EQ(entries->size(), 1) << element;
      return std::make_unique<Threshold>(entries->get(0), &m_item, scriptsInV5Syntax);
   }

   // Reads the script source through the export record. The text is copied before json_decref,
   // because json_string_value points into the record.
   static std::string ExportedScript(const Threshold &threshold)
   {
      json_t *record = threshold.createExportRecord();
      std::string script = json_string_value(json_object_get(record, "script"));
      json_decref(record);
      return script;
   }

   DCItem m_item{81, L"Disk.Free", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT64, DCI_SCHEDULE_DEFAULT,
                 nullptr, DCI_RETENTION_DEFAULT, nullptr, nullptr};
   std::unique_ptr<Config> m_config;
};
} // namespace

TEST_F(ThresholdImportTest, EveryTagOfTheElementIsRead)
{
   // Function and condition come as numeric codes. The element holds both sampleCount and param1,
   // with different values, to show which one wins.
   std::unique_ptr<Threshold> threshold = import("<threshold id=\"7\">"
                                                 "<function>1</function><condition>4</condition><value>10G</value>"
                                                 "<activationEvent>SYS_THRESHOLD_REACHED</activationEvent>"
                                                 "<deactivationEvent>NO_SUCH_EVENT</deactivationEvent>"
                                                 "<sampleCount>5</sampleCount><param1>9</param1>"
                                                 "<deactivationSampleCount>3</deactivationSampleCount>"
                                                 "<script>return $1 &gt; 2;</script>"
                                                 "<regenerateOnValueChange>true</regenerateOnValueChange>"
                                                 "<repeatInterval>600</repeatInterval>"
                                                 "</threshold>");
   EXPECT_EQ(threshold->getFunction(), F_AVERAGE);
   EXPECT_EQ(threshold->getOperation(), OP_GT);
   // The suffix G is a decimal multiplier: 10G becomes 10 * 1000000000, not a multiple of 1024.
   EXPECT_EQ(threshold->getValue().getInt64(), 10000000000LL);
   EXPECT_EQ(threshold->getEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REACHED));
   // NO_SUCH_EVENT cannot be resolved, so the default deactivation event is used instead of
   // failing the import.
   EXPECT_EQ(threshold->getRearmEventCode(), static_cast<uint32_t>(SYS_THRESHOLD_REARMED));
   // sampleCount takes precedence; the 9 in param1 is ignored.
   EXPECT_EQ(threshold->getSampleCount(), 5u);
   EXPECT_EQ(threshold->getDeactivationSampleCount(), 3);
   EXPECT_TRUE(threshold->hasScript());
   // The XML parser has already turned &gt; into >, and a script in current syntax is otherwise
   // kept as written.
   EXPECT_EQ(ExportedScript(*threshold), "return $1 > 2;");
   EXPECT_TRUE(threshold->isRegenerateOnValueChange());
   EXPECT_EQ(threshold->getRepeatInterval(), 600);
   // The id in the file belongs to the exporting side. The import creates a new one, which must
   // also not be 0.
   EXPECT_NE(threshold->getId(), 7u);
   EXPECT_NE(threshold->getId(), 0u);
   EXPECT_FALSE(threshold->isDisabled());
   EXPECT_FALSE(threshold->isReached());
}

TEST_F(ThresholdImportTest, ABareElementTakesTheDefaults)
{
   std::unique_ptr<Threshold> threshold = import("<threshold/>");
   Threshold defaults(&m_item);
   // Compares with a threshold made by the plain constructor, so both ways of creating one must
   // agree on defaults; the checks below pin down the values.
   EXPECT_TRUE(threshold->equals(defaults));
   EXPECT_EQ(threshold->getFunction(), F_LAST);
   EXPECT_EQ(threshold->getOperation(), OP_EQ);
   EXPECT_STREQ(threshold->getValue().getString(), L"");
   EXPECT_EQ(threshold->getSampleCount(), 1u);
   EXPECT_EQ(threshold->getRepeatInterval(), -1);
   EXPECT_FALSE(threshold->hasScript());
}

TEST_F(ThresholdImportTest, AnOlderElementGivesItsSampleCountAsParam1)
{
   // With no sampleCount present, param1 is taken as the number of samples.
   EXPECT_EQ(import("<threshold><param1>3</param1></threshold>")->getSampleCount(), 3u);
}

TEST_F(ThresholdImportTest, AnOldSyntaxScriptIsConvertedUnlessTheImportSaysItIsCurrent)
{
   const char element[] = "<threshold><function>6</function><script>return $1 . \"%\" == $2-&gt;text;</script></threshold>";
   std::unique_ptr<Threshold> old = import(element, false);
   // The old concatenation dot becomes ".." and the old arrow becomes ".". The dot that replaces
   // the arrow must not be doubled in turn: $2->text ends as $2.text, not $2..text.
   EXPECT_EQ(ExportedScript(*old), "return $1 .. \"%\" == $2.text;");
   EXPECT_TRUE(old->hasScript());
   // The same old text passes through untouched when declared current, so the flag decides and not
   // the look of the script.
   EXPECT_EQ(ExportedScript(*import(element, true)), "return $1 . \"%\" == $2->text;");
}
