// `kelvamiron-cli placeholders`: the placeholders a text mark's own text may hold, from the
// same table the signature page's help shows.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace km::cli {

/// Prints the placeholder table in the UI language; returns the exit status.
int RunPlaceholders(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
