// Numbers in messages and tables: the shortest decimal text of a double that
// reads back to the same 64-bit value.
#pragma once

#include <string>

namespace csamt {

// std::to_chars without a format: the shortest round-trip digits in fixed or
// scientific notation, whichever is shorter (fixed on a tie): "1000",
// "1e-05", "-0.125", "0.1", "1.7976931348623157e+308"; "inf", "-inf" and
// "nan" for the values that are not finite.  strtod of the text gives v back bit for bit (the sign of a zero
// included).
std::string number_text(double v);

}  // namespace csamt
