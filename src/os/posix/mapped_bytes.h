// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "os/file_system.h"
#include "os/io_failure.h"

namespace flip::os {

// The `size` bytes of the file on descriptor `fd` from `offset` on, mapped read-only.
std::expected<std::unique_ptr<MappedBytes>, IoFailure> map_file(int fd, std::uint64_t offset,
                                                                std::size_t size);

}  // namespace flip::os
