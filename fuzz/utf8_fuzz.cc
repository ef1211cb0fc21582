// UTF-8 validation of arbitrary bytes against the reference decoder, on every kernel path this
// processor runs and at every alignment; and the lossy form: always valid, and equal to the
// input when that is valid.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "check.h"
#include "reference.h"
#include "text/kernels.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto scalars = flip::reference::decode(bytes);

  // A buffer of exactly the input's size after `offset` bytes: a read past its end is a heap
  // overflow the sanitizer sees.
  const auto placed = std::make_unique<char[]>(offset + bytes.size());
  if (!bytes.empty()) std::memcpy(placed.get() + offset, bytes.data(), bytes.size());
  const std::string_view at_offset(placed.get() + offset, bytes.size());

  for (const flip::kernels::KernelPath path : flip::kernels::available_paths()) {
    FUZZ_CHECK(flip::kernels::select_path(path));
    FUZZ_CHECK(flip::is_valid_utf8(at_offset) == scalars.has_value());
  }
  if (scalars) FUZZ_CHECK(flip::count_scalars(bytes) == scalars->size());

  const std::string lossy = flip::utf8_lossy(bytes);
  FUZZ_CHECK(flip::reference::decode(lossy).has_value());
  if (scalars) FUZZ_CHECK(lossy == bytes);
  return 0;
}
