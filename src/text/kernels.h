// SPDX-License-Identifier: MIT
#pragma once

// The inner loops of UTF-8 validation and reversal, in a portable form and in vector forms for
// the processors that have them. The public operations (`is_valid_utf8`,
// `reverse_text_in_place`, ...) run the best form this processor supports; tests and
// benchmarks may pick one:
//
//   for (KernelPath path : available_paths()) {
//     select_path(path);
//     ... is_valid_utf8(bytes) now runs `path` ...
//   }
//
// Reversal is split into two steps that vector code does well: reversing bytes, which turns
// each multi-byte group of valid UTF-8 around too, and restoring the groups, which puts the
// bytes of each group back in order. A group of byte-reversed text is its continuation bytes
// followed by its lead byte; restoring makes it a lead byte followed by its continuations.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace flip::kernels {

enum class KernelPath {
  Portable,  // plain C++, any processor
  Ssse3,     // x86-64 with SSSE3 (16-byte vectors with byte shuffles), chosen at run time
  Avx2,      // x86-64 with AVX2 (32-byte vectors), chosen at run time
  Avx512,    // x86-64 with AVX-512 F, BW and VBMI (64-byte vectors), chosen at run time
  Neon,      // AArch64, whose processors all have NEON (16-byte vectors)
};

struct Kernels {
  // True when the bytes are well-formed UTF-8.
  bool (*validate)(const char* bytes, std::size_t size);
  // Exchanges the `size` bytes at `front` with the `size` bytes at `back`, each in reverse
  // order: front[i] takes back[size - 1 - i] and the other way round. The ranges do not
  // overlap.
  void (*swap_reversed)(char* front, char* back, std::size_t size);
  // Puts the bytes of every multi-byte group back in order. The range holds whole groups of
  // byte-reversed valid UTF-8.
  void (*restore_groups)(char* bytes, std::size_t size);
  // Turns the first bytes of the valid UTF-8 `text` into its lines in order, each reversed,
  // joined by single line feeds, and returns how many they are (reverse_lines_in_place).
  std::size_t (*reverse_lines)(char* text, std::size_t size);
  // Writes the scalar values of the `size` bytes at `src` in reverse order to `dst`, which does
  // not overlap them, and returns true when they are well-formed UTF-8; false, with other bytes
  // at `dst`, when they are not (reverse_valid_text). What is written is what was checked, even
  // while another process changes the bytes at `src`.
  bool (*reverse_valid)(char* dst, const char* src, std::size_t size);
  // The line feeds among the `size` bytes at `bytes` that follow a carriage return, `before`
  // being the byte before them (crlf_pairs).
  std::uint64_t (*crlf_pairs)(const char* bytes, std::size_t size, char before);
};

// The kernels the public operations run.
const Kernels& active();
KernelPath active_path();

// Makes `path` the active one; false (and nothing changes) when this processor cannot run it.
bool select_path(KernelPath path);

// The paths this processor can run, the portable one first and the best one last.
std::span<const KernelPath> available_paths();

// "portable", "ssse3", "avx2", "avx512", "neon"; "unknown" for a path this build does not have.
std::string_view path_name(KernelPath path);

// Reverses the bytes of a range in place.
inline void reverse_bytes(const Kernels& k, char* bytes, std::size_t size) {
  k.swap_reversed(bytes, bytes + (size + 1) / 2, size / 2);
}

}  // namespace flip::kernels
