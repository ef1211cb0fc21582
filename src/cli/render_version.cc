/*
 * Joins the definition's name and version with a space, unstyled.
 */
#include "cli/render_version.h"

namespace flip {

StyledText render_version(const CommandSpec& cmd) {
  StyledText out;
  out.append(cmd.name);
  out.append(" ");
  out.append(cmd.version);
  out.append("\n");
  return out;
}

}  // namespace flip
