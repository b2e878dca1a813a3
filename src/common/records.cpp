/*
 * Sets the frequency-dependent records and picks the stream for solver messages.
 */
#include "common/records.hpp"

#include <iostream>

namespace csamt {

void set_frequency(Records& rec, double freq) {
  rec.freq = freq;
  // mu0 = 4e-7 pi times (2 pi freq)^2 gives the pi cubed and 1.6e-6.
  const double k0sq = pi * pi * pi * 1.6e-6 * epsiln * freq * freq;
  rec.k0s[0] = cplx(k0sq, 0.0);
  rec.k0s[1] = std::sqrt(rec.k0s[0]);
}

std::ostream& message_stream(const Records& rec) { return rec.messages ? *rec.messages : std::cout; }

}  // namespace csamt
