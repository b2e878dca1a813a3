// csamt1d-survey: the fields, impedance tensor, tipper, apparent resistivity
// and phase of csamt1d at any receivers and frequencies, as a CSV table and as
// sounding curves, computed on all cores.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/csv.hpp"
#include "survey/edi_files.hpp"
#include "survey/options.hpp"
#include "survey/progress.hpp"
#include "survey/pseudo_section.hpp"
#include "survey/source_survey.hpp"
#include "survey/survey.hpp"
#include "survey/svg_plot.hpp"

namespace {

constexpr const char* program = "csamt1d-survey";

[[noreturn]] void fail(const std::string& message, int status) {
  csamt::fatal::flush_all();
  std::cerr << program << ": " << message << '\n';
  csamt::fatal::stop(status);
}

// An output file opened (and so emptied) before the evaluations start, so that
// an unwritable path is reported at once and not after a long survey.
struct Output {
  std::string path;
  std::ofstream file;
  std::ostream* stream = nullptr;

  void open(const std::string& p) {
    path = p;
    if (p == "-") {
      stream = &std::cout;
      return;
    }
    errno = 0;
    file.open(p, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file) fail("cannot write " + p + ": " + std::strerror(errno ? errno : EIO), csamt::exit_output_io);
    stream = &file;
  }

  void finish() {
    if (stream == nullptr) return;
    stream->flush();
    if (file.is_open()) file.close();
    if (!*stream || (path != "-" && file.fail())) {
      fail("cannot write " + (path == "-" ? std::string("standard output") : path) + ": " +
               std::strerror(errno ? errno : EIO),
           csamt::exit_output_io);
    }
  }
};

// Sounding curves above the pseudo-sections (when there is a profile).
std::string survey_picture(const csamt::survey::SurveyResult& result,
                           std::vector<csamt::survey::SectionQuantity> scalars, bool period_axis,
                           const std::string& title) {
  namespace sv = csamt::survey;
  const std::string curves = sv::svg_plot(result, title);
  const sv::SvgPart sections =
      sv::pseudo_sections(sv::section_data(result, std::move(scalars), period_axis, title));
  if (sections.body.empty()) return curves;
  return sv::stack_svgs({curves, sections.body}, title);
}

// A survey on sources of its own: wires and dipoles, scalar readings, the
// tensor of two sources, EDI files.
int source_survey(const csamt::survey::Options& opt, const csamt1d::Model& model) {
  namespace sv = csamt::survey;
  const auto srcs = sv::survey_sources(opt);
  try {
    sv::check_source_receivers(opt.receivers, srcs);
  } catch (const csamt1d::ReceiverError& e) {
    fail(e.what(), csamt::exit_guard);
  }
  Output csv;
  Output plot;
  if (!opt.csv_path.empty()) {
    csv.open(opt.csv_path);
  } else if (opt.plot_path.empty() && opt.edi_dir.empty()) {
    csv.open("-");
  }
  if (!opt.plot_path.empty()) plot.open(opt.plot_path);
  if (!opt.edi_dir.empty()) {
    try {
      sv::prepare_edi_directory(opt.edi_dir);
    } catch (const std::runtime_error& e) {
      fail(e.what(), csamt::exit_output_io);
    }
  }

  const std::size_t total = opt.receivers.size() * opt.freqs.size();
  sv::Progress progress(total, stderr);
  sv::SourceSurveyResult result;
  try {
    result = sv::run_source_survey(model, opt.receivers, opt.freqs, srcs, opt.rotate_deg, opt.threads,
                                   progress.enabled() ? sv::ProgressFn([&progress](std::size_t done, std::size_t) {
                                     progress.update(done);
                                   })
                                                      : sv::ProgressFn());
  } catch (const std::exception& e) {
    const sv::RunFailure f = sv::run_failure(e);
    fail(f.message, f.status);
  }
  progress.finish(total);

  std::size_t singular = 0;
  for (std::size_t r = 0; r < result.receivers.size(); ++r) {
    for (std::size_t j = 0; j < result.freqs.size(); ++j) {
      const std::size_t i = r * result.freqs.size() + j;
      const std::string& m = result.messages[i];
      const std::string where = sv::where_text(r + 1, result.receivers[r], result.freqs[j]);
      if (!m.empty()) {
        std::cerr << where << ":\n" << m;
        if (m.back() != '\n') std::cerr << '\n';
      }
      if (result.tensor() && !result.rows[i].has_tensor) {
        // Every refused point is named: these rows hold no tensor, and the
        // EDI files carry the EMPTY value there.
        ++singular;
        std::cerr << program << ": " << where << ": " << result.rows[i].tensor_error << '\n';
      }
    }
  }

  const sv::ColumnGroups groups{opt.det_columns, opt.phase_tensor_columns, opt.tipper_columns};
  if (csv.stream != nullptr) {
    sv::write_source_csv(*csv.stream, result, groups);
    csv.finish();
  }
  if (plot.stream != nullptr) {
    *plot.stream << survey_picture(sv::as_survey_result(result), sv::scalar_sections(result), opt.section_period,
                                   opt.model_path);
    plot.finish();
  }
  if (!opt.edi_dir.empty()) {
    try {
      sv::write_edi_files(opt.edi_dir, result, model, opt.model_path, {opt.edi_floor_z, opt.edi_floor_t});
    } catch (const std::runtime_error& e) {
      fail(e.what(), csamt::exit_output_io);
    }
  }
  csamt::fatal::flush_all();
  if (singular > 0) {
    std::cerr << program << ": " << singular
              << " receiver-frequency pairs without a tensor: the two sources are parallel there\n";
    return csamt::exit_guard;
  }
  return csamt::exit_ok;
}

}  // namespace

int main(int argc, char** argv) {
  namespace sv = csamt::survey;
  sv::Options opt;
  try {
    opt = sv::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const sv::UsageError& e) {
    std::cerr << program << ": " << e.what() << '\n'
              << "Try '" << program << " --help' for more information.\n";
    return csamt::exit_usage;
  }
  if (opt.help) {
    std::cout << sv::usage_text();
    return csamt::exit_ok;
  }

  csamt::arm_traps();

  std::unique_ptr<csamt1d::Model> model;
  try {
    model = std::make_unique<csamt1d::Model>(csamt1d::Model::read_file(opt.model_path));
  } catch (const std::exception& e) {
    fail(e.what(), csamt::exit_model_input);
  }
  if (opt.source_survey()) return source_survey(opt, *model);
  try {
    sv::check_receivers(opt.receivers);
  } catch (const csamt1d::ReceiverError& e) {
    fail(e.what(), csamt::exit_guard);
  }

  Output csv;
  Output plot;
  if (!opt.csv_path.empty()) {
    csv.open(opt.csv_path);
  } else if (opt.plot_path.empty()) {
    csv.open("-");
  }
  if (!opt.plot_path.empty()) plot.open(opt.plot_path);

  const std::size_t total = opt.receivers.size() * opt.freqs.size();
  sv::Progress progress(total, stderr);
  sv::SurveyResult result;
  try {
    result = sv::run_survey(*model, opt.receivers, opt.freqs, opt.threads,
                            progress.enabled() ? sv::ProgressFn([&progress](std::size_t done, std::size_t) {
                              progress.update(done);
                            })
                                               : sv::ProgressFn());
  } catch (const std::exception& e) {
    const sv::RunFailure f = sv::run_failure(e);
    fail(f.message, f.status);
  }
  progress.finish(total);

  // The linear solver's messages, in receiver-frequency order.
  for (std::size_t r = 0; r < result.receivers.size(); ++r) {
    for (std::size_t j = 0; j < result.freqs.size(); ++j) {
      const std::string& m = result.messages[r * result.freqs.size() + j];
      if (m.empty()) continue;
      std::cerr << sv::where_text(r + 1, result.receivers[r], result.freqs[j]) << ":\n" << m;
      if (m.back() != '\n') std::cerr << '\n';
    }
  }

  if (csv.stream != nullptr) {
    sv::write_csv(*csv.stream, result);
    csv.finish();
  }
  if (plot.stream != nullptr) {
    *plot.stream << survey_picture(result, sv::scalar_sections(result), opt.section_period, opt.model_path);
    plot.finish();
  }
  csamt::fatal::flush_all();
  return csamt::exit_ok;
}
