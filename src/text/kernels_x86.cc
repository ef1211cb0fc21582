// SPDX-License-Identifier: MIT
// Which vector tiers this x86-64 processor runs, asked of the processor (once, by the dispatch).

#include <cpuid.h>

#include "text/kernel_tiers.h"

namespace flip::kernels::x86 {

bool has_ssse3() {
  unsigned a, b, c, d;
  return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_SSSE3) != 0;
}

// AVX2 needs the processor's flag and the operating system's saving of the wide registers; the
// tier is built for BMI1 and BMI2 as well, which come with it.
bool has_avx2() {
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0) return false;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0x6) != 0x6) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 && (b & bit_BMI2) != 0;
}

// AVX-512 needs AVX2, the operating system's saving of the mask registers and of all 512 bits
// of the 32 vector registers, and the F, BW and VBMI flags; VBMI's byte permutes reverse a
// vector and put its groups back in order. The tier also asks for VBMI2, which it does not
// use: the processors that have it (Ice Lake, Zen 4 and later) run 512-bit vectors at full
// speed, where the first ones with AVX-512 slow the whole core down for them.
bool has_avx512() {
  if (!has_avx2()) return false;
  unsigned a, b, c, d;
  unsigned xcr0_low, xcr0_high;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 0xE6) != 0xE6) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX512F) != 0 && (b & bit_AVX512BW) != 0 && (c & bit_AVX512VBMI) != 0 &&
         (c & bit_AVX512VBMI2) != 0;
}

}  // namespace flip::kernels::x86
