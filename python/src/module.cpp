// The csamt1d._core extension module: the library's validated model and a
// vectorised, threaded evaluation, for the Python package csamt1d (which adds
// the documented interface, the exception classes and the plots).
//
// Every evaluation runs on a worker thread of the library's evaluation engine
// with the interpreter lock released; the calling thread waits with the lock
// released too, taking it back a few times a second to report progress and to
// notice Ctrl-C, which cancels the run (evaluations in flight finish, no new
// ones start) before KeyboardInterrupt propagates.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <exception>
#include <cmath>
#include <complex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "batch.hpp"
#include "csamt1d/csamt1d.hpp"

namespace py = pybind11;

namespace {

using csamt1d::python::BatchArrays;
using csamt1d::python::FailureKind;

using LayerTuple = std::tuple<double, double, double>;  // sigma (S/m), anisotropy, thickness (m)

// The Python exception class `name` of csamt1d._errors.
py::object error_class(const char* name) { return py::module_::import("csamt1d._errors").attr(name); }

// Raises csamt1d.ModelError (or a subclass) with the layer at fault.
[[noreturn]] void raise_model_error(const char* cls_name, const std::string& message, py::object layer) {
  py::object cls = error_class(cls_name);
  py::object inst = cls(message, py::arg("layer") = layer);
  PyErr_SetObject(cls.ptr(), inst.ptr());
  throw py::error_already_set();
}

csamt1d::Model make_model(const std::vector<LayerTuple>& layers) {
  std::vector<csamt1d::Layer> v;
  v.reserve(layers.size());
  for (const auto& [sigma, anisotropy, thickness] : layers) v.push_back({sigma, anisotropy, thickness});
  return csamt1d::Model(std::move(v));
}

std::vector<LayerTuple> model_layers(const csamt1d::Model& m) {
  std::vector<LayerTuple> out;
  out.reserve(m.size());
  for (const csamt1d::Layer& l : m.layers()) out.emplace_back(l.sigma, l.anisotropy, l.thickness);
  return out;
}

const char* kind_name(FailureKind k) {
  switch (k) {
    case FailureKind::numerical:
      return "numerical";
    case FailureKind::singular:
      return "singular";
    case FailureKind::refused:
      return "refused";
    case FailureKind::beyond_range:
      return "beyond_range";
    case FailureKind::memory:
      return "memory";
    case FailureKind::other:
      break;
  }
  return "other";
}

using InArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The integrations a caller may name, by the library's own names ("automatic"
// also as "auto", the survey tool's spelling; "accurate" is the library's
// alias of automatic).
constexpr csamt1d::Integration integrations[] = {csamt1d::Integration::automatic, csamt1d::Integration::accurate,
                                                 csamt1d::Integration::hankel, csamt1d::Integration::grid,
                                                 csamt1d::Integration::polar};

csamt1d::Integration integration_named(const std::string& name) {
  if (name == "auto") return csamt1d::Integration::automatic;
  for (const csamt1d::Integration i : integrations) {
    if (name == csamt1d::integration_name(i)) return i;
  }
  throw py::value_error("integration must be 'auto', 'hankel', 'polar', 'grid' or 'accurate', not '" + name + "'");
}

// Evaluates every model at every receiver and frequency with the integration
// named (see integration_named).  models: nm models; receivers: (n, 2) x, y in
// m; freqs: (nf,) Hz.  Returns a dict of the result arrays, each with the
// leading axes (model, receiver, frequency) (the error estimates None for the
// grid), `integration_used` (the library's Integration of each evaluation as
// an int, -1 where it failed), the solvers' messages as (index, text) pairs,
// the number of workers, `failure`: None, or (kind, index, message) where kind
// is "receiver" or "frequency" (index of the argument refused before anything
// ran) or a FailureKind name (index of the evaluation, (m * n + r) * nf + j),
// and `failures`: every failed evaluation so, in index order (stop_on_failure
// false: the batch went on after them).
py::dict evaluate(const std::vector<csamt1d::Model>& models, const InArray& receivers, const InArray& freqs,
                  unsigned threads, const std::string& integration_name, bool stop_on_failure,
                  const py::object& progress) {
  const csamt1d::Integration integration = integration_named(integration_name);
  if (receivers.ndim() != 2 || receivers.shape(1) != 2) {
    throw py::value_error("receivers must be an (n, 2) array of x, y in metres");
  }
  if (freqs.ndim() != 1) throw py::value_error("frequencies must be a one-dimensional array of hertz");
  const auto nr = static_cast<std::size_t>(receivers.shape(0));
  const auto nf = static_cast<std::size_t>(freqs.shape(0));
  const double* rp = receivers.data();
  const double* fp = freqs.data();

  py::dict out;
  out["failure"] = py::none();
  for (std::size_t r = 0; r < nr; ++r) {
    try {
      csamt1d::check_receiver(rp[2 * r], rp[2 * r + 1]);
    } catch (const csamt1d::ReceiverError& e) {
      out["failure"] = py::make_tuple("receiver", r, e.what());
      return out;
    }
  }
  for (std::size_t j = 0; j < nf; ++j) {
    if (!(std::isfinite(fp[j]) && fp[j] > 0.0)) {
      out["failure"] = py::make_tuple("frequency", j, "a frequency must be finite and > 0 Hz");
      return out;
    }
  }

  using cplx = std::complex<double>;
  const auto l = static_cast<py::ssize_t>(models.size());
  const auto n = static_cast<py::ssize_t>(nr);
  const auto m = static_cast<py::ssize_t>(nf);
  py::array_t<cplx> fields({l, n, m, py::ssize_t{2}, py::ssize_t{5}});
  py::array_t<cplx> z({l, n, m, py::ssize_t{2}, py::ssize_t{2}});
  py::array_t<cplx> tipper({l, n, m, py::ssize_t{2}});
  py::array_t<double> rho_a({l, n, m, py::ssize_t{2}, py::ssize_t{2}});
  py::array_t<double> phase({l, n, m, py::ssize_t{2}, py::ssize_t{2}});
  // The grid integration gives no error estimates: no arrays for them.
  const bool estimates = integration != csamt1d::Integration::grid;
  py::array_t<double> field_errors(estimates ? std::vector<py::ssize_t>{l, n, m, 2, 5}
                                             : std::vector<py::ssize_t>{0});
  py::array_t<double> tensor_errors(estimates ? std::vector<py::ssize_t>{l, n, m, 6} : std::vector<py::ssize_t>{0});
  BatchArrays arrays{fields.mutable_data(),
                           z.mutable_data(),
                           tipper.mutable_data(),
                           rho_a.mutable_data(),
                           phase.mutable_data(),
                           estimates ? field_errors.mutable_data() : nullptr,
                           estimates ? tensor_errors.mutable_data() : nullptr,
                           nullptr};
  py::array_t<int> integration_used({l, n, m});
  std::fill_n(integration_used.mutable_data(), integration_used.size(), -1);
  arrays.integration_used = integration_used.mutable_data();

  // Progress and Ctrl-C on the calling thread, a few times a second: the
  // interpreter lock is taken back for them only.  A Ctrl-C or an exception
  // of the progress callback cancels the run (evaluations in flight finish,
  // no new ones start) and is raised once the workers have finished.
  csamt1d::CancelToken cancel;
  bool interrupted = false;
  std::exception_ptr progress_error;
  const auto report = [&](std::size_t done, std::size_t total) {
    if (interrupted) return;
    py::gil_scoped_acquire held;
    try {
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!progress.is_none()) progress(done, total);
    } catch (py::error_already_set& e) {
      e.restore();
      interrupted = true;
      cancel.cancel();
    } catch (...) {
      progress_error = std::current_exception();
      interrupted = true;
      cancel.cancel();
    }
  };
  csamt1d::python::BatchOutcome batch;
  {
    py::gil_scoped_release released;
    batch = csamt1d::python::run_batch(models, rp, nr, fp, nf, threads, integration, arrays, stop_on_failure,
                                       report, &cancel);
  }
  if (progress_error) std::rethrow_exception(progress_error);
  if (interrupted) throw py::error_already_set();
  const std::size_t total = models.size() * nr * nf;

  py::list messages;
  for (std::size_t i = 0; i < total; ++i) {
    const std::string& text = batch.messages[i];
    if (!text.empty()) messages.append(py::make_tuple(i, text));
  }
  out["fields"] = fields;
  out["z"] = z;
  out["tipper"] = tipper;
  out["rho_a"] = rho_a;
  out["phase"] = phase;
  out["field_errors"] = estimates ? py::object(field_errors) : py::none();
  out["tensor_errors"] = estimates ? py::object(tensor_errors) : py::none();
  out["integration"] = integration_name;
  out["integration_used"] = integration_used;
  out["messages"] = messages;
  out["threads"] = batch.threads;
  if (const auto& f = batch.failure) out["failure"] = py::make_tuple(kind_name(f->kind), f->index, f->message);
  py::list failures;
  for (const auto& f : batch.failures) failures.append(py::make_tuple(kind_name(f.kind), f.index, f.message));
  out["failures"] = failures;
  return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "csamt1d native core: validated layered model and threaded evaluation (use the csamt1d package)";

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const csamt1d::ModelError& e) {
      raise_model_error("ModelError", e.what(), e.layer() > 0 ? py::object(py::int_(e.layer())) : py::none());
    } catch (const csamt1d::ModelFileError& e) {
      raise_model_error("ModelFileError", e.what(), py::none());
    }
  });

  py::class_<csamt1d::Model>(m, "Model")
      .def(py::init(&make_model), py::arg("layers"),
           "Validated model from (sigma S/m, anisotropy, thickness m) per layer, basement last.")
      .def_static("read_file", &csamt1d::Model::read_file, py::arg("path"))
      .def_static("read_text", &csamt1d::Model::read_text, py::arg("text"), py::arg("name"))
      .def_property_readonly("layers", &model_layers);

  m.def("evaluate", &evaluate, py::arg("models"), py::arg("receivers"), py::arg("frequencies"), py::arg("threads"),
        py::arg("integration"), py::arg("stop_on_failure"), py::arg("progress") = py::none());
  py::list names;
  for (const csamt1d::Integration i : integrations) names.append(py::make_tuple(static_cast<int>(i), csamt1d::integration_name(i)));
  m.attr("integration_names") = names;
  m.attr("mu0") = csamt1d::mu0;
  m.attr("max_layers") = csamt1d::max_layers;
  m.attr("max_threads") = csamt1d::max_threads;
  m.attr("__version__") = csamt1d::version();
}
