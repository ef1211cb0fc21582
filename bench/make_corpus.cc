// SPDX-License-Identifier: MIT
// Writes a generated corpus to a file, for the whole-process comparison:
//   make_corpus KIND MEBIBYTES OUTPUT     (KIND: ascii, mixed, cjk or emoji)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: make_corpus KIND MEBIBYTES OUTPUT\n", stderr);
    return 2;
  }
  const auto kind = flip::bench::corpus_from_name(argv[1]);
  const long mebibytes = std::strtol(argv[2], nullptr, 10);
  if (!kind || mebibytes <= 0) {
    std::fputs("make_corpus: KIND is ascii, mixed, cjk or emoji; MEBIBYTES is positive\n", stderr);
    return 2;
  }
  const std::string text =
      flip::bench::make_corpus(*kind, static_cast<std::size_t>(mebibytes) << 20);
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() ||
      std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
