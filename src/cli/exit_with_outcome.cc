#include "cli/exit_with_outcome.h"

#include "cli/render_help.h"
#include "cli/render_parse_error.h"
#include "cli/render_version.h"
#include "os/os.h"
#include "term/styled_writer.h"

namespace flip {
namespace {

StyledText outcome_text(const ParseError& error, const CommandSpec& cmd) {
  switch (error.kind) {
    case ParseErrorKind::HelpRequested:
      return render_help(cmd, error.form);
    case ParseErrorKind::VersionRequested:
      return render_version(cmd);
    default:
      return render_parse_error(error, cmd);
  }
}

}  // namespace

void exit_with_outcome(const ParseError& error, const CommandSpec& cmd) {
  const StyledText text = outcome_text(error, cmd);
  const auto stream = is_request(error.kind) ? os::StdStream::Output : os::StdStream::Error;
  {
    // One writer, one write. The writer writes straight through to the stream, so the text is
    // complete there once the writer is gone. A screen that cannot be written is lost without
    // notice: the status says what happened.
    StyledWriter writer = open_styled_writer(stream);
    (void)writer.write_text(text);
  }
  os::exit_process(exit_status(error.kind));
}

}  // namespace flip
