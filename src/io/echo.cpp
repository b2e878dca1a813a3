/*
 * Each function appends fixed-width fields to a local string and returns it, leaving the output
 * itself to the caller.
 */
#include "io/echo.hpp"

#include "io/format.hpp"

namespace csamt {

std::string model_echo(const LayerModel& m) {
  std::string s;
  s += "    model parameters:\n";
  s += "\n";
  s += "    layer      sigmat           lamda           thickness\n";
  // Layers count from 1; the row of layer mcap ends after lamda, so no thickness is requested for
  // it.
  for (int i = 1; i <= m.mcap; ++i) {
    s += "    " + fmt::edit_i(i, 4) + fmt::edit_f(m.sigmat(i), 16, 4) + fmt::edit_f(m.lamda(i), 16, 4);
    if (i < m.mcap) s += fmt::edit_f(m.thickness(i), 16, 4);
    s += "\n";
  }
  return s;
}

std::string coordinates_block(double x, double y, double freq) {
  std::string s;
  s += "\n";
  s += "   coordinates of the observation point:  x=" + fmt::edit_f(x, 7, 1) + "  y=" + fmt::edit_f(y, 7, 1) + "\n";
  s += "\n";
  s += "   frequency=" + fmt::edit_f(freq, 7, 1) + "\n";
  return s;
}

}  // namespace csamt
