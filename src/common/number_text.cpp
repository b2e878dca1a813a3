#include "common/number_text.hpp"

#include <charconv>

namespace csamt {

std::string number_text(double v) {
  char buf[32];  // the longest shortest form, "-2.2250738585072014e-308", has 24 characters
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace csamt
