// SPDX-License-Identifier: MIT
#pragma once

// Whether the writes through a Windows handle land at the end of its file whatever offset they
// are given: so for a handle opened to append only, with FILE_APPEND_DATA and without
// FILE_WRITE_DATA in the access it was granted, however it was opened and by whom (a standard
// stream comes from the parent).

#include <expected>

#include "os/io_failure.h"

namespace flip::os {

// `handle`: a HANDLE.
[[nodiscard]] std::expected<bool, IoFailure> appends_only(void* handle);

}  // namespace flip::os
