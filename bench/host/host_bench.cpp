// How the launcher's text logic scales with its input, from ordinary sizes up
// to the largest the system allows (a command line and a path of 32,767
// units, an environment block of several MiB). Each family fits its
// complexity; bench/run-host refuses any fit above n log n.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "command_line.hpp"
#include "environment.hpp"
#include "path.hpp"

namespace {

using quorvel::Text16;
using quorvel::View16;

constexpr std::int64_t kLongestCommandLine = 32767;
constexpr std::int64_t kLongestPath = 32767;

// Repeats pattern until the text has exactly units units.
Text16 fill(Text16 text, View16 pattern, std::size_t units) {
  while (text.size() < units) text.append(pattern.substr(0, units - text.size()));
  text.resize(units);
  return text;
}

// ---- Splitting the launcher's command line -------------------------------

// Shapes of command line: what callers pass, and the runs that a careless
// split would scan again and again.
Text16 ordinary_line(std::size_t units) {
  return fill(u"\"C:\\Program Files\\app\\bin\\quorvel.exe\" ",
              u"build \"two words\" C:\\dir\\ a\\\"b --opt=\"x y\\\\\" \t", units);
}
Text16 backslash_line(std::size_t units) {
  return fill(u"quorvel ", u"\\", units - 1) + u'"';
}
Text16 quote_line(std::size_t units) { return fill(u"quorvel ", u"\"", units); }

template <Text16 (*Shape)(std::size_t)>
void split_command_line(benchmark::State& state) {
  const auto units = static_cast<std::size_t>(state.range(0));
  const Text16 line = Shape(units);
  const auto executable = [] { return Text16(u"C:\\app\\bin\\quorvel.exe"); };
  for (auto _ : state) {
    std::vector<Text16> elements = quorvel::split_command_line(line.c_str(), executable);
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(units * sizeof(char16_t)));
}
BENCHMARK(split_command_line<ordinary_line>)
    ->Name("split_command_line/ordinary")
    ->RangeMultiplier(2)->Range(64, kLongestCommandLine)->Complexity();
BENCHMARK(split_command_line<backslash_line>)
    ->Name("split_command_line/backslash_run")
    ->RangeMultiplier(2)->Range(64, kLongestCommandLine)->Complexity();
BENCHMARK(split_command_line<quote_line>)
    ->Name("split_command_line/quote_run")
    ->RangeMultiplier(2)->Range(64, kLongestCommandLine)->Complexity();

// ---- Forming the child command line ---------------------------------------

// The launcher's child arguments: "-m", "quorvel", then the caller's, which
// cycle through texts that need no quoting, quotes, escapes and both.
std::vector<Text16> child_arguments(std::size_t count) {
  static const View16 samples[] = {u"build",    u"two words", u"C:\\My Files\\", u"say \"hi\"",
                                   u"a\\\\\"b", u"",          u"--level=3",      u"x y\\\\"};
  std::vector<Text16> arguments = {u"-m", u"quorvel"};
  for (std::size_t i = 0; arguments.size() < count; ++i) {
    arguments.emplace_back(samples[i % std::size(samples)]);
  }
  arguments.resize(count);
  return arguments;
}

void form_command_line(benchmark::State& state) {
  const std::vector<Text16> arguments = child_arguments(static_cast<std::size_t>(state.range(0)));
  const Text16 program = u"C:\\Program Files\\app\\python\\python.exe";
  for (auto _ : state) {
    quorvel::Result<Text16> line = quorvel::form_command_line(program, arguments);
    benchmark::DoNotOptimize(line.value().data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(form_command_line)->RangeMultiplier(2)->Range(8, 8000)->Complexity();

// One argument that is nothing but backslashes before a quote: each of them
// is doubled, and a quadratic escape would show here first.
void quote_backslash_run(benchmark::State& state) {
  const auto units = static_cast<std::size_t>(state.range(0));
  const std::vector<Text16> arguments = {fill(u"a b", u"\\", units - 1) + u'"'};
  for (auto _ : state) {
    quorvel::Result<Text16> line = quorvel::form_command_line(u"C:\\p\\python.exe", arguments);
    benchmark::DoNotOptimize(line.value().data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(quote_backslash_run)->RangeMultiplier(2)->Range(64, kLongestCommandLine)->Complexity();

// ---- Capturing and building the environment -------------------------------

// A launcher's block of count variables in no particular order, with some
// names that differ only in case (merged) and the two removed ones.
Text16 environment_block(std::size_t count, std::size_t value_units) {
  Text16 block;
  std::uint32_t scramble = 2463534242u;
  for (std::size_t i = 0; i < count; ++i) {
    scramble ^= scramble << 13;
    scramble ^= scramble >> 17;
    scramble ^= scramble << 5;
    Text16 name = i % 97 == 0 ? Text16(i % 2 ? u"PythonPath" : u"PYTHONHOME") : Text16(u"Var_");
    if (name == u"Var_") {
      for (std::uint32_t digits = scramble % 100000; digits != 0; digits /= 16) {
        name.push_back(u"0123456789abcdef"[digits % 16]);
      }
      if (i % 3 == 0) name[0] = u'V', name[1] = u'A', name[2] = u'R';
    }
    block += name;
    block += u'=';
    block += fill(u"", u"C:\\Program Files\\Common;", value_units);
    block += u'\0';
  }
  block += u'\0';
  return block;
}

const std::vector<Text16> kRemoved = {u"PYTHONHOME", u"PYTHONPATH"};

void capture_and_build(benchmark::State& state, std::size_t count, std::size_t value_units) {
  const Text16 block = environment_block(count, value_units);
  for (auto _ : state) {
    quorvel::EnvironmentMap map =
        quorvel::capture_environment(block.data(), kRemoved, quorvel::ascii_fold_compare);
    Text16 child_block = quorvel::build_environment_block(std::move(map));
    benchmark::DoNotOptimize(child_block.data());
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(block.size() * sizeof(char16_t)));
}

void environment(benchmark::State& state) {
  capture_and_build(state, static_cast<std::size_t>(state.range(0)), 40);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(environment)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

// The largest block: 8,192 variables of 245-unit values, about 4 MiB of UTF-16.
void environment_4mib(benchmark::State& state) {
  capture_and_build(state, 8192, 245);
  state.counters["block_bytes"] =
      static_cast<double>(environment_block(8192, 245).size() * sizeof(char16_t));
}
BENCHMARK(environment_4mib)->Unit(benchmark::kMillisecond);

// ---- Reading paths ---------------------------------------------------------

Text16 drive_path(std::size_t units) {
  return fill(u"C:\\", u"Program Files\\", units - 10) + u"\\quorvel.exe";
}
Text16 extended_path(std::size_t units) {
  return fill(u"\\\\?\\C:\\", u"app\\.\\\\", units - 10) + u"\\quorvel.exe";
}
// A long tail of empty and "." segments before the last name: the parent
// walks back over all of them.
Text16 void_tail_path(std::size_t units) {
  return fill(u"C:\\a", u"\\.\\\\", units - 10) + u"\\quorvel.exe";
}

template <Text16 (*Shape)(std::size_t)>
void parent_of(benchmark::State& state) {
  const Text16 path = Shape(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::optional<View16> parent = quorvel::parent_of(path);
    benchmark::DoNotOptimize(parent);
    std::optional<View16> root = quorvel::parent_of(*parent);
    benchmark::DoNotOptimize(root);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(parent_of<drive_path>)
    ->Name("parent_of/drive")
    ->RangeMultiplier(2)->Range(64, kLongestPath)->Complexity();
BENCHMARK(parent_of<void_tail_path>)
    ->Name("parent_of/void_tail")
    ->RangeMultiplier(2)->Range(64, kLongestPath)->Complexity();

template <Text16 (*Shape)(std::size_t)>
void join(benchmark::State& state) {
  const Text16 path = Shape(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Text16 joined = quorvel::join(quorvel::join(path, u"python"), u"python.exe");
    benchmark::DoNotOptimize(joined.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(join<drive_path>)
    ->Name("join/drive")
    ->RangeMultiplier(2)->Range(64, kLongestPath)->Complexity();
BENCHMARK(join<extended_path>)
    ->Name("join/extended")
    ->RangeMultiplier(2)->Range(64, kLongestPath)->Complexity();

// The whole road from the executable path to the runtime path.
void runtime_path_for(benchmark::State& state) {
  const Text16 path = drive_path(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::optional<Text16> runtime = quorvel::runtime_path_for(path);
    benchmark::DoNotOptimize(runtime->data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(runtime_path_for)->RangeMultiplier(2)->Range(64, kLongestPath)->Complexity();

}  // namespace

int main(int argc, char** argv) {
  // glibc hands blocks above 128 KiB to mmap and gives freed memory back to
  // the system, so every iteration of a long command line would pay for page
  // faults that the process heap of the launcher does not: a step in the times
  // that the fit reads as quadratic growth. Keep the memory instead.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
