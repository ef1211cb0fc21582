// UTF-8 validation of arbitrary bytes against the reference decoder, and the lossy form: always
// valid, equal to the input when that is valid.

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "reference.h"
#include "utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto scalars = flip::reference::decode(bytes);
  FUZZ_CHECK(flip::is_valid_utf8(bytes) == scalars.has_value());
  if (scalars) FUZZ_CHECK(flip::count_scalars(bytes) == scalars->size());

  const std::string lossy = flip::utf8_lossy(bytes);
  FUZZ_CHECK(flip::reference::decode(lossy).has_value());
  if (scalars) FUZZ_CHECK(lossy == bytes);
  return 0;
}
