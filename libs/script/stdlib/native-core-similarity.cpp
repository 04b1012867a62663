// Text similarity functions of the core function set.
#include "native-core.h"
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovtext.h>

static int CheckSimilarityArguments(int argc, OVSL_Value **argv)
{
   if (argc < 2 || argc > 3)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString() || !argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   return OVSL_ERR_SUCCESS;
}

static bool IgnoreCaseFlag(int argc, OVSL_Value **argv)
{
   return (argc > 2) && argv[2]->isTrue();
}

int F_LevenshteinDistance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckSimilarityArguments(argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   size_t distance = CalculateLevenshteinDistance(argv[0]->getValueAsCString(), argv[1]->getValueAsCString(), IgnoreCaseFlag(argc, argv));
   *result = vm->createValue(static_cast<uint32_t>(distance));
   return OVSL_ERR_SUCCESS;
}

// Two empty texts are equal, so their score is 1 rather than 0/0.
int F_SimilarityScore(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckSimilarityArguments(argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   double score = CalculateStringSimilarity(argv[0]->getValueAsCString(), argv[1]->getValueAsCString(), IgnoreCaseFlag(argc, argv));
   *result = vm->createValue(score);
   return OVSL_ERR_SUCCESS;
}
