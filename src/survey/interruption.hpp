// SIGINT and SIGTERM (and SIGHUP) during a survey: the run ends at once with
// one line on standard error, every temporary output file removed and every
// output not yet renamed into place left as it was; exit status 128 + the
// signal number (130, 143, 129), as a shell reports a run ended by it.
#pragma once

namespace csamt::survey {

// Installs the handlers for the whole process.
void handle_interruptions();

}  // namespace csamt::survey
