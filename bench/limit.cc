// SPDX-License-Identifier: MIT
// The limit of one thread: the least a correct reversal of a file must do, with the program's
// own kernels and nothing else. The file is mapped whole and checked for UTF-8 once, then its
// reversal is made a megabyte at a time from the mapping into one buffer and written out. No
// second check, no care for a file that changes meanwhile, no threads.
//
//   limit [-l] INPUT [OUTPUT]      (standard output when there is no OUTPUT)

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "text/reverse.h"
#include "text/utf8.h"

namespace {

constexpr std::size_t kPiece = 1 << 20;

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// The whole reversal, from the end, in pieces cut before a scalar value.
bool write_whole(int out, const char* text, std::size_t size, char* buffer) {
  for (std::size_t end = size; end > 0;) {
    std::size_t start = end > kPiece ? end - kPiece : 0;
    while (start > 0 && flip::is_continuation_byte(text[start])) ++start;
    std::memcpy(buffer, text + start, end - start);
    flip::reverse_text_in_place({buffer, end - start});
    if (!write_all(out, buffer, end - start)) return false;
    end = start;
  }
  return true;
}

// The lines in order, a piece of whole lines at a time; a longer line whole in its own buffer.
bool write_lines(int out, const char* text, std::size_t size, char* buffer) {
  for (std::size_t pos = 0; pos < size;) {
    std::size_t take = size - pos < kPiece ? size - pos : kPiece;
    if (pos + take < size) {
      const std::string_view piece(text + pos, take);
      const std::size_t lf = piece.rfind('\n');
      if (lf == std::string_view::npos) {
        const void* next = std::memchr(text + pos + take, '\n', size - pos - take);
        take = next ? static_cast<std::size_t>(static_cast<const char*>(next) - (text + pos)) + 1
                    : size - pos;
      } else {
        take = lf + 1;
      }
    }
    std::unique_ptr<char[]> large(take > kPiece ? new char[take] : nullptr);
    char* into = large ? large.get() : buffer;
    std::memcpy(into, text + pos, take);
    std::size_t kept = flip::reverse_lines_in_place({into, take});
    if (pos + take < size) into[kept++] = '\n';
    if (!write_all(out, into, kept)) return false;
    pos += take;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool lines = argc > 1 && std::strcmp(argv[1], "-l") == 0;
  argc -= lines;
  argv += lines;
  if (argc < 2 || argc > 3) {
    std::fputs("usage: limit [-l] INPUT [OUTPUT]\n", stderr);
    return 2;
  }
  const int in = ::open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || ::fstat(in, &st) != 0) return std::perror(argv[1]), 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  const char* text = "";
  if (size > 0) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, in, 0);
    if (mapped == MAP_FAILED) return std::perror("mmap"), 1;
    text = static_cast<const char*>(mapped);
  }
  if (!flip::is_valid_utf8({text, size})) {
    std::fputs("limit: not UTF-8\n", stderr);
    return 1;
  }
  const int out = argc == 3 ? ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666) : 1;
  if (out < 0) return std::perror(argv[2]), 1;
  std::unique_ptr<char[]> buffer(new char[kPiece]);
  const bool written = lines ? write_lines(out, text, size, buffer.get())
                             : write_whole(out, text, size, buffer.get());
  if (!written) return std::perror("write"), 1;
  return ::close(out) == 0 ? 0 : 1;
}
