// JSON documents in tests: parsed from text and owned by a smart pointer,
// and dumped in one canonical text (sorted keys, compact) to compare.
#pragma once

#include <jansson.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using JsonPtr = std::unique_ptr<json_t, decltype(&json_decref)>;

inline JsonPtr ParseJson(const std::string &text)
{
   json_error_t error;
   JsonPtr json(json_loads(text.c_str(), JSON_DECODE_ANY, &error), json_decref);
   EXPECT_NE(json, nullptr) << text;
   return json;
}

// "absent" for no value.
inline std::string DumpJson(json_t *json)
{
   if (json == nullptr)
      return "absent";
   char *text = json_dumps(json, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = text;
   free(text);
   return result;
}
