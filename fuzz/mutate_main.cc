// SPDX-License-Identifier: MIT
// The driver of the fuzz targets where libFuzzer is missing: a build for another processor,
// run under an emulator. It runs the target on every file of the corpus directories given, then
// on inputs made from them by random changes until the time is up. It reads libFuzzer's
// -max_total_time=N and -seed=N and -artifact_prefix=P and ignores its other options, so that
// fuzz/run.sh drives both:
//
//   qemu-aarch64 -L /usr/aarch64-linux-gnu ./utf8_fuzz -max_total_time=30 fuzz/corpus/utf8_fuzz
//
// It is not steered by coverage. The changes are those that reach the kernels' cases: bits
// flipped, bytes set to lead, continuation, CR and LF bytes, bytes inserted and removed, a piece
// repeated, two inputs joined. An input that stops the process is written to the artifact
// prefix followed by "crash" first.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A sanitizer's report ends in abort, which the handler below turns into a saved input. The
// leak check cannot run under an emulator, which is where this driver runs.
extern "C" const char* __asan_default_options() {
  return "abort_on_error=1:detect_leaks=0";
}
extern "C" const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=1:print_stacktrace=1";
}

namespace {

using Input = std::vector<std::uint8_t>;

// What the signal handler writes out: the input being run and where it goes.
const Input* g_running = nullptr;
std::string g_artifact = "crash";

void save_running(int signal) {
  if (g_running != nullptr) {
    const int fd = ::open(g_artifact.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      (void)!::write(fd, g_running->data(), g_running->size());
      ::close(fd);
    }
    static const char kSaved[] = "the input that stopped the process is saved\n";
    (void)!::write(2, kSaved, sizeof kSaved - 1);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void run(const Input& input) {
  g_running = &input;
  LLVMFuzzerTestOneInput(input.data(), input.size());
  g_running = nullptr;
}

Input read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One random change to `input`; `other` is a second input to join with.
void mutate(Input& input, const Input& other, std::mt19937_64& rng) {
  static constexpr std::uint8_t kBytes[] = {0x00, '\n', '\r', 'a',  0x7F, 0x80, 0xBF,
                                            0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0,
                                            0xF4, 0xF5, 0xFF, 0xA0, 0x8F, 0x90};
  auto below = [&rng](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
  const std::size_t at = below(input.size() + 1);
  switch (rng() % 6) {
    case 0:
      if (at < input.size()) input[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      break;
    case 1:
      if (at < input.size()) input[at] = kBytes[below(std::size(kBytes))];
      break;
    case 2:
      input.insert(input.begin() + at, below(8) + 1, kBytes[below(std::size(kBytes))]);
      break;
    case 3:
      input.erase(input.begin() + at,
                  input.begin() + at + below(std::min<std::size_t>(input.size() - at, 16) + 1));
      break;
    case 4: {  // a piece repeated, up to a few hundred bytes longer
      if (input.empty()) break;
      const std::size_t from = below(input.size()), length = below(input.size() - from) + 1;
      const Input piece(input.begin() + from, input.begin() + from + length);
      for (std::size_t n = below(8) + 1; n > 0 && input.size() < 4096; --n) {
        input.insert(input.begin() + at, piece.begin(), piece.end());
      }
      break;
    }
    default:
      input.insert(input.begin() + at, other.begin(), other.end());
      break;
  }
  if (input.size() > 8192) input.resize(8192);
}

}  // namespace

int main(int argc, char** argv) {
  std::chrono::seconds total{10};
  std::uint64_t seed = std::random_device{}();
  std::vector<Input> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg.starts_with("-max_total_time=")) {
      total = std::chrono::seconds(std::atoi(argv[i] + 16));
    } else if (arg.starts_with("-seed=")) {
      seed = std::strtoull(argv[i] + 6, nullptr, 10);
    } else if (arg.starts_with("-artifact_prefix=")) {
      g_artifact = std::string(arg.substr(17)) + "crash";
    } else if (!arg.starts_with("-") && std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) corpus.push_back(read_file(entry.path()));
      }
    }
  }
  for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    ::signal(signal, save_running);
  if (corpus.empty()) corpus.push_back({});

  for (const Input& input : corpus) run(input);
  std::mt19937_64 rng(seed);
  std::uint64_t runs = corpus.size();
  const auto end = std::chrono::steady_clock::now() + total;
  while (std::chrono::steady_clock::now() < end) {
    Input input = corpus[rng() % corpus.size()];
    for (std::uint64_t n = rng() % 4 + 1; n > 0; --n) {
      mutate(input, corpus[rng() % corpus.size()], rng);
    }
    run(input);
    ++runs;
  }
  // The line fuzz/run.sh reads, as libFuzzer prints it.
  std::printf("stat::number_of_executed_units: %llu\n", static_cast<unsigned long long>(runs));
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  return 0;
}
