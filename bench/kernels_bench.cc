// SPDX-License-Identifier: MIT
// Throughput of validation, both reversals, the checked reversal and the count of CR LF pairs
// on each generated corpus and with each kernel path, beside memcpy of the same bytes in the
// same run.
//
//   build/bench/bench/flip_bench --benchmark_filter=mixed

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "corpus.h"
#include "text/kernels.h"
#include "text/line_breaks.h"
#include "text/reverse.h"
#include "text/utf8.h"

namespace flip::bench {
namespace {

constexpr std::size_t kCorpusSize = 16 << 20;

using kernels::KernelPath;

const std::string& corpus(CorpusKind kind) {
  static std::string texts[4];
  std::string& text = texts[static_cast<int>(kind)];
  if (text.empty()) text = make_corpus(kind, kCorpusSize);
  return text;
}

void set_bytes(benchmark::State& state, std::size_t size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(size));
}

void run_memcpy(benchmark::State& state, CorpusKind kind) {
  const std::string& text = corpus(kind);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    std::memcpy(out.data(), text.data(), text.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  set_bytes(state, text.size());
}

void run_validate(benchmark::State& state, CorpusKind kind) {
  const std::string& text = corpus(kind);
  for (auto _ : state) benchmark::DoNotOptimize(is_valid_utf8(text));
  set_bytes(state, text.size());
}

// Reversing twice gives the text back, so each round starts from a valid text.
void run_reverse_text_in_place(benchmark::State& state, CorpusKind kind) {
  std::string text = corpus(kind);
  for (auto _ : state) {
    reverse_text_in_place(text);
    benchmark::ClobberMemory();
  }
  set_bytes(state, text.size());
}

// From the corpus into another buffer, as the second pass takes a piece out of a mapped file.
void run_reverse_valid_text(benchmark::State& state, CorpusKind kind) {
  const std::string& text = corpus(kind);
  std::vector<char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(reverse_valid_text(text, out));
    benchmark::ClobberMemory();
  }
  set_bytes(state, text.size());
}

void run_crlf_pairs(benchmark::State& state, CorpusKind kind) {
  const std::string& text = corpus(kind);
  for (auto _ : state) benchmark::DoNotOptimize(crlf_pairs(text, '\0'));
  set_bytes(state, text.size());
}

void run_reverse_lines_in_place(benchmark::State& state, CorpusKind kind) {
  const std::string& original = corpus(kind);
  std::string text = original;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(text.data(), original.data(), original.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(reverse_lines_in_place(text));
    benchmark::ClobberMemory();
  }
  set_bytes(state, text.size());
}

using Runner = void (*)(benchmark::State&, CorpusKind);

struct Operation {
  const char* name;
  Runner run;
  bool per_path;  // memcpy is the same whatever the path
};

constexpr Operation kOperations[] = {
    {"memcpy", run_memcpy, false},
    {"validate", run_validate, true},
    {"reverse_text_in_place", run_reverse_text_in_place, true},
    {"reverse_valid_text", run_reverse_valid_text, true},
    {"reverse_lines_in_place", run_reverse_lines_in_place, true},
    {"crlf_pairs", run_crlf_pairs, true},
};

void register_all() {
  for (const CorpusKind kind : corpus_kinds()) {
    for (const Operation& op : kOperations) {
      const auto paths = kernels::available_paths();
      for (std::size_t i = op.per_path ? 0 : paths.size() - 1; i < paths.size(); ++i) {
        const KernelPath path = paths[i];
        // Appended piece by piece: concatenating temporaries trips a false -Wrestrict in
        // g++ 12's optimised builds.
        std::string name(op.name);
        name += '/';
        name += corpus_name(kind);
        if (op.per_path) {
          name += '/';
          name += kernels::path_name(path);
        }
        benchmark::RegisterBenchmark(name.c_str(), [op, kind, path](benchmark::State& state) {
          (void)kernels::select_path(path);
          op.run(state, kind);
        })->Unit(benchmark::kMillisecond);
      }
    }
  }
}

}  // namespace
}  // namespace flip::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  flip::bench::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
