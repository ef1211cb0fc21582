// SPDX-License-Identifier: MIT
// UTF-8 validation of arbitrary bytes against the reference decoder, on every kernel path this
// processor runs and at every alignment, and the checked reversal, which must reject the same
// bytes, write the reference's reversal of the others and stay inside both buffers; decoding at
// every position against the reference, and in the WTF-8 mode, which differs only at encoded
// surrogates; and the lossy form: always valid, and equal to the input when that is valid.

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "placed.h"
#include "reference.h"
#include "text/kernels.h"
#include "text/reverse.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto scalars = flip::reference::decode(bytes);

  const Placed placed(bytes, offset);
  const std::string_view at_offset = placed.view();
  const std::string reversed = scalars ? flip::reference::reverse_text(bytes) : std::string();

  for (const flip::kernels::KernelPath path : flip::kernels::available_paths()) {
    FUZZ_CHECK(flip::kernels::select_path(path));
    FUZZ_CHECK(flip::is_valid_utf8(at_offset) == scalars.has_value());
    Placed out(std::string(bytes.size(), '\0'), offset);
    FUZZ_CHECK(flip::reverse_valid_text(placed.bytes, out.bytes) == scalars.has_value());
    if (scalars) FUZZ_CHECK(out.view() == reversed);
  }
  if (scalars) FUZZ_CHECK(flip::count_scalars(bytes) == scalars->size());

  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const flip::Utf8Decoded ours = flip::decode_scalar_at(bytes, i);
    const auto theirs = flip::reference::decode_one(bytes, i);
    FUZZ_CHECK(ours.has_value() == theirs.has_value());
    if (ours) FUZZ_CHECK(ours->value == theirs->scalar && ours->length == theirs->length);
    const flip::Utf8Decoded wide = flip::decode_scalar_at(bytes, i, flip::Surrogates::Allowed);
    if (ours) {
      FUZZ_CHECK(wide && wide->value == ours->value && wide->length == ours->length);
    } else if (wide) {
      FUZZ_CHECK(wide->value >= 0xD800 && wide->value <= 0xDFFF && wide->length == 3);
    }
  }

  const std::string lossy = flip::utf8_lossy(bytes);
  FUZZ_CHECK(flip::reference::decode(lossy).has_value());
  if (scalars) FUZZ_CHECK(lossy == bytes);
  return 0;
}
