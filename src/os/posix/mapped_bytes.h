// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>

#include "os/file_system.h"
#include "os/io_failure.h"

namespace flip::os {

// Whether the file on descriptor `fd` can be mapped without the mapping allocating anything:
// not for a file whose pages live in memory only (tmpfs, shared memory, ramfs), where reading a
// hole through a mapping fills it, nor for a sparse file. Such files are read instead.
bool maps_without_allocating(int fd);

// The `size` bytes of the file on descriptor `fd` from `offset` on, mapped read-only.
std::expected<std::unique_ptr<MappedBytes>, IoFailure> map_file(int fd, std::uint64_t offset,
                                                                std::size_t size);

}  // namespace flip::os
