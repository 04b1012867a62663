// Compilation and conversion of a script whose bytes are almost all one long
// comment, beside the same number of bytes in short comment lines, for
// 64 KiB, 1 MiB and 4 MiB of comment. Scanning takes time in proportion to
// the input, so the ratio of the two stays the same at every size.
#include <benchmark/benchmark.h>
#include <ovsl-compiler.h>
#include <ovsl-environment.h>
#include <ovsl-program.h>

#include <string>

namespace
{
std::string OneCommentLine(size_t bytes)
{
   return "// " + std::string(bytes, 'c') + "\nreturn 1;";
}

std::string ShortCommentLines(size_t bytes)
{
   std::string source;
   while (source.size() < bytes)
      source += "// " + std::string(76, 'c') + "\n";
   return source + "return 1;";
}

template <typename Pass> void Measure(benchmark::State &state, std::string (*makeSource)(size_t), Pass pass)
{
   std::string source = makeSource(static_cast<size_t>(state.range(0)) * 1024);
   for (auto _ : state)
      pass(source);
   state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void Compile(benchmark::State &state, std::string (*makeSource)(size_t))
{
   OVSL_Environment env;
   Measure(state, makeSource, [&env](const std::string &source) {
      OVSL_Program *program = OVSLCompile(source.c_str(), &env, nullptr);
      benchmark::DoNotOptimize(program);
      delete program;
   });
}

void Convert(benchmark::State &state, std::string (*makeSource)(size_t))
{
   Measure(state, makeSource, [](const std::string &source) {
      char *converted = OVSLConvertToV5(source.c_str());
      benchmark::DoNotOptimize(converted);
      MemFree(converted);
   });
}
} // namespace

#define SIZES_IN_KIB ->Arg(64)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(Compile, one_comment_line, OneCommentLine) SIZES_IN_KIB;
BENCHMARK_CAPTURE(Compile, short_comment_lines, ShortCommentLines) SIZES_IN_KIB;
BENCHMARK_CAPTURE(Convert, one_comment_line, OneCommentLine) SIZES_IN_KIB;
BENCHMARK_CAPTURE(Convert, short_comment_lines, ShortCommentLines) SIZES_IN_KIB;
