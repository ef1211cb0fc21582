#pragma once

#include <expected>

#include "cli/arg_values.h"
#include "cli/cli.h"
#include "cli/parse_error.h"

namespace flip {

// Turns the values of a successful parse into the record. Fails, with a MissingRequiredArguments
// error that carries only a plain message, when a value the record needs is absent: this happens
// only if the definition and the record disagree.
[[nodiscard]] std::expected<Cli, ParseError> fill_cli(const ArgValues& values);

}  // namespace flip
