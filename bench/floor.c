// SPDX-License-Identifier: MIT
/* The floor of whole-file work: read the file named by INPUT whole into memory and write it
 * unchanged to the file OUTPUT, or to standard output when there is none. No reversal, no
 * validation: what is left is the cost of the bytes moving.
 *
 *   floor [--large-pages] INPUT [OUTPUT]
 *
 * --large-pages asks for the buffer in large pages first, as flip-text does for large files. */

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int large_pages = argc > 1 && strcmp(argv[1], "--large-pages") == 0;
  argc -= large_pages;
  argv += large_pages;
  if (argc < 2 || argc > 3) {
    fputs("usage: floor [--large-pages] INPUT [OUTPUT]\n", stderr);
    return 2;
  }
  int in = open(argv[1], O_RDONLY);
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0) {
    perror(argv[1]);
    return 1;
  }
  size_t size = (size_t)st.st_size;
  char* buffer = malloc(size + 1);
  if (buffer == NULL) return 1;
  if (large_pages) {
    uintptr_t begin = ((uintptr_t)buffer + 4095) & ~(uintptr_t)4095;
    uintptr_t end = ((uintptr_t)buffer + size + 1) & ~(uintptr_t)4095;
    if (end > begin) madvise((void*)begin, end - begin, MADV_HUGEPAGE);
  }
  size_t have = 0;
  for (;;) {
    ssize_t got = read(in, buffer + have, size + 1 - have);
    if (got < 0) {
      perror("read");
      return 1;
    }
    if (got == 0) break;
    have += (size_t)got;
  }
  close(in);
  int out = argc == 3 ? open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666) : 1;
  if (out < 0) {
    perror(argv[2]);
    return 1;
  }
  for (size_t done = 0; done < have;) {
    ssize_t put = write(out, buffer + done, have - done);
    if (put <= 0) {
      perror("write");
      return 1;
    }
    done += (size_t)put;
  }
  return close(out) == 0 ? 0 : 1;
}
