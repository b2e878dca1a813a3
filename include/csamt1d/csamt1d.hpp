// csamt1d library API: surface fields, impedance tensor, tipper, apparent
// resistivity and phase of two horizontal electric dipoles at the origin over a
// horizontally layered earth with electrically anisotropic layers.
//
// Conventions
//   - SI units: metres, hertz, siemens per metre; mu0 = 4 pi 1e-7 H/m.
//   - Time dependence exp(-i omega t).
//   - x, y, z right-handed, z down; both dipoles lie at the origin on the
//     surface, unit moment (1 A m), pointing +x (the "x-dipole") and +y (the
//     "y-dipole"); the receiver is on the surface at (x, y), air side.
//   - E in V/m and H in A/m per A m of source moment; Z = E/H in ohm.
//   - Apparent resistivity (Cagniard) rho_a = |Z|^2 / (omega mu0), ohm m.
//   - Phase = arg(Z) in degrees, atan2(Im Z, Re Z) in [-180, 180].  Under
//     exp(-i omega t) the plane-wave impedance of a uniform half-space has Zxy
//     at -45 degrees and Zyx at +135 degrees.
//
// Reentrancy: every evaluation works on its own earth value and storage; nothing on this path
// is process-wide mutable state, so evaluations may run side by side on any
// number of threads with the same or different models.
//
// Failures are reported, never by ending the process: bad arguments throw
// std::invalid_argument (ModelError, ReceiverError), numerical failures throw
// NumericalError (SingularMatrixError for a numerically singular mode matrix).
// Floating-point exceptions: each evaluation clears the overflow, underflow,
// division-by-zero and invalid flags of the calling thread, tests them after,
// and restores the caller's flags; a raised flag or a non-finite result throws
// NumericalError naming the receiver and the frequency, whether the caller has
// armed floating-point traps or not (with traps armed, the trap fires first).
//
// Same numbers as the csamt1d program with Integration::grid: for the same model,
// point and frequency the fields and the tensor are bit for bit those csamt1d writes.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/constants.hpp"
#include "csamt1d/errors.hpp"

namespace csamt1d {

using cplx = std::complex<double>;

inline constexpr int max_layers = 33;

// The project's version number, such as "1.0": the first line of the file
// VERSION of the source tree, which the build reads.  Both programs' --version,
// the EDI files' PROGVERS and the Python package's __version__ give it.
const char* version() noexcept;

// One layer of the earth.  sigma: conductivity (S/m) along x and z;
// anisotropy: coefficient of anisotropy, the conductivity along y being
// sigma / anisotropy^2 (1 is isotropic; the model file calls it lamda);
// thickness in metres.  The last layer of a model is the basement half-space:
// its thickness is not used.
struct Layer {
  double sigma = 0.0;
  double anisotropy = 1.0;
  double thickness = 0.0;
};

// A layered model that fails validation; layer() is the 1-based layer at fault
// (0 when the fault is the number of layers).
class ModelError : public std::invalid_argument {
 public:
  ModelError(const std::string& what, int layer) : std::invalid_argument(what), layer_(layer) {}
  int layer() const noexcept { return layer_; }

 private:
  int layer_;
};

// A model file that cannot be read as a model (the parame.in format): the
// message names the file, the line and what was expected.
class ModelFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A receiver the integration cannot take: inside the guard circle, closer than
// guard_radius = 0.01 m to the source (within_guard), or not a finite position.
class ReceiverError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A case the integration asked for cannot take: an explicit hankel on an earth,
// frequency or receiver outside hankel_applies; either estimating path at
// k0 r > 200 (k0 = omega sqrt(mu0 eps0), r the distance from the source),
// where its estimates stop bounding the error; the polar path beyond its
// range (a receiver farther than 1e6 m from the source, or an earth whose
// anisotropy its rule for directions and orders cannot make converge: the
// message names the layer); the grid's internal frames (the direct sums need
// both offsets non-zero, the frame turned by 45 degrees needs |x| != |y|; the
// functions of this header choose the frame from the point and never ask for
// one that refuses it).  Never a silent fallback to another integration.
class IntegrationError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Validated earth model: 1..33 layers, each sigma and anisotropy finite and > 0,
// each thickness above the basement finite and > 0.
class Model {
 public:
  // Throws ModelError naming the first layer at fault.
  explicit Model(std::vector<Layer> layers);

  // Reads a model in the parame.in format (layer count, then sigmat lamda
  // thickness per layer, sigmat lamda for the basement), with the csamt1d
  // reader and its messages; then validates it as above.  Throws ModelFileError
  // or ModelError.
  static Model read_file(const std::string& path);
  static Model read_text(const std::string& text, const std::string& name);

  const std::vector<Layer>& layers() const noexcept { return layers_; }
  std::size_t size() const noexcept { return layers_.size(); }

 private:
  std::vector<Layer> layers_;
};

// Ex, Ey, Hx, Hy, Hz of one dipole at the receiver, air side of the surface.
struct DipoleFields {
  cplx ex, ey, hx, hy, hz;
};

// Fields of the x-directed dipole and of the y-directed dipole.
struct Fields {
  DipoleFields x;
  DipoleFields y;
};

// Impedance tensor and tipper, the exact solution of the two-source system
//   Ex = Zxx Hx + Zxy Hy,  Ey = Zyx Hx + Zyy Hy,  Hz = A Hx + B Hy
// written for both dipoles.
struct Tensor {
  cplx zxx, zxy, zyx, zyy, a, b;
};

// Apparent resistivity and phase of one tensor element.
struct Sounding {
  double rho_a = 0.0;      // ohm m
  double phase_deg = 0.0;  // degrees, arg(Z)
};

// Tensor elements in the order xx, xy, yx, yy.
enum Element : int { xx = 0, xy = 1, yx = 2, yy = 3 };

// How the wavenumber integral is evaluated.
//   automatic (the default): hankel when hankel_applies (every layer isotropic,
//     the model, frequency and receiver in its range), polar otherwise: every
//     anisotropic earth, and isotropic ones outside the Hankel path's range.
//     Where the polar path refuses the case (its own range, see polar), the
//     evaluation throws IntegrationError; it never falls back to another
//     integration and never picks grid.
//   accurate: an alias of automatic (the same resolution, the same numbers);
//     Response::integration names the path taken, never accurate.
//   hankel: isotropic earths only: Hankel transforms of order 0 and 1 of the
//     TE and TM responses by J0/J1 filters on a wavenumber grid shared by all
//     receivers of a frequency, the branch point by nested Gauss-Kronrod
//     panels; an error estimate from a second, independent filter and the
//     embedded Gauss rules, on the same samples.  Its range and
//     measured accuracy: README "Accuracy of the integrations".
//   polar: any diagonal anisotropy: angular harmonics of the kernels at the
//     directions and orders the earth needs (csamt::polar::options_for), each
//     a Hankel transform of order n by order-n filters on a wavenumber grid
//     shared by all receivers of a frequency, the branch point by nested
//     Gauss-Kronrod panels; an estimate from a second filter, the embedded
//     Gauss rule and truncated orders.  Receivers up to 1e6 m from the source;
//     an earth beyond the anisotropy its rule takes is refused
//     (IntegrationError naming the layer).  Measured range and accuracy:
//     README "Accuracy of the integrations".
//   grid: the fixed 116 x 116 filter grid of csamt1d, bit for bit its numbers;
//     no error estimate (the estimates are NaN).
// Response::integration names the one used: hankel, polar or grid.
enum class Integration { automatic, accurate, hankel, grid, polar };

// "automatic", "accurate", "hankel", "grid", "polar".
const char* integration_name(Integration integration) noexcept;

// Whether the Hankel path takes the model, receiver and frequency: every layer
// isotropic, each sigma in [1e-8, 1e6] S/m, each thickness above the basement
// in [1e-3, 1e6] m, freq in [1e-6, 1e6] Hz, 1e-2 m <= sqrt(x^2 + y^2) <= 1e6 m.
bool hankel_applies(const Model& model, double x, double y, double freq) noexcept;

// The integration `requested` resolves to at this receiver and frequency:
// automatic (and its alias accurate) becomes hankel where hankel_applies,
// polar otherwise; hankel, polar and grid are returned as they are.  The
// resolution does not test the chosen path's range: an explicit hankel the
// model does not allow, or a polar path beyond its range, is refused by the
// evaluation with an IntegrationError.
Integration resolve_integration(const Model& model, double x, double y, double freq,
                                Integration requested) noexcept;

// Estimated integration errors (absolute, in the units of the value).
struct DipoleErrors {
  double ex, ey, hx, hy, hz;
};
struct FieldErrors {
  DipoleErrors x;
  DipoleErrors y;
};
struct TensorErrors {
  double zxx, zxy, zyx, zyy, a, b;
};

// Everything at one receiver and frequency.
struct Response {
  double x = 0.0, y = 0.0, freq = 0.0;
  Fields fields{};
  Tensor tensor{};
  std::array<Sounding, 4> sounding{};  // indexed by Element
  Integration integration = Integration::automatic;  // the one used: hankel, polar or grid
  FieldErrors field_errors{};    // estimated error of each field
  TensorErrors tensor_errors{};  // estimated error of each tensor and tipper element
};

// Throws ReceiverError when (x, y) is not finite or lies strictly inside the
// guard circle, sqrt(x^2 + y^2) < guard_radius = 0.01 m (within_guard); a
// receiver on the circle is taken.
void check_receiver(double x, double y);

// Fields of both dipoles at (x, y) and frequency freq (Hz, finite and > 0;
// std::invalid_argument otherwise).  `messages` receives the linear solver's
// message lines of this evaluation (null: they are dropped).  Throws
// ReceiverError for a refused receiver and NumericalError (naming receiver and
// frequency) when the evaluation leaves the normal range or is not finite.
Fields fields(const Model& model, double x, double y, double freq, std::ostream* messages = nullptr,
              Integration integration = Integration::automatic);

// Impedance tensor and tipper from the fields of the two dipoles.
Tensor impedance_tensor(const Fields& f);

// fields + impedance_tensor.
Tensor tensor(const Model& model, double x, double y, double freq, std::ostream* messages = nullptr,
              Integration integration = Integration::automatic);

// |Z|^2 / (omega mu0), omega = 2 pi freq.  A value below the smallest normal
// double is returned as 0 rather than computed into the subnormal range.
double apparent_resistivity(cplx z, double freq);

// arg(Z) in degrees: atan2(Im Z, Re Z) in [-180, 180] (-180 for a negative real
// Z with imaginary part -0); 0 for Z = 0.
double phase_degrees(cplx z);

// apparent_resistivity and phase_degrees of one element.
Sounding sounding(cplx z, double freq);

// Fields, tensor, apparent resistivities and phases at one receiver and
// frequency, with the integration's error estimates; same errors as fields(),
// and every returned number is finite (the estimates of the grid are NaN).
Response evaluate(const Model& model, double x, double y, double freq, std::ostream* messages = nullptr,
                  Integration integration = Integration::automatic);

// A receiver position (m).
struct Point {
  double x = 0.0, y = 0.0;
};

// evaluate() at every receiver at one frequency, in the order given.  Receivers
// that resolve to the Hankel path share one set of kernel samples (one
// evaluation of the layered earth per wavenumber serves every distance and
// azimuth), and so do those that resolve to the polar path (one set of
// samples per radial wavenumber and direction), and each receiver's numbers are bit for bit those of evaluate() at
// that receiver alone.  messages, when not null, is resized to the receivers
// and receives each evaluation's solver message lines.  The first receiver
// refused (ReceiverError, IntegrationError) or failing (NumericalError)
// throws, naming it.
std::vector<Response> evaluate(const Model& model, const std::vector<Point>& receivers, double freq,
                               std::vector<std::string>* messages = nullptr,
                               Integration integration = Integration::automatic);

}  // namespace csamt1d
