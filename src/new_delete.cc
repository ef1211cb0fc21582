// SPDX-License-Identifier: MIT
// Running out of memory anywhere but in the input buffer ends the process at once with one
// line on standard error. Replacing the global allocation functions does it in one place.

#include <cstdlib>
#include <new>

#include "io/out_of_memory.h"
#include "os/os.h"

namespace {

void* allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) flip::report_allocation_failure(size);
  return p;
}

// The over-aligned forms go through the platform layer: each system has its own allocator and
// release function for them.
void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  void* p = flip::os::allocate_aligned(size, static_cast<std::size_t>(alignment));
  if (p == nullptr) flip::report_allocation_failure(size);
  return p;
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_aligned(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept {
  flip::os::free_aligned(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  flip::os::free_aligned(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  flip::os::free_aligned(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  flip::os::free_aligned(p);
}
