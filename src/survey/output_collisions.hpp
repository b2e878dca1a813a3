// Outputs that would destroy an input or each other.
//
// `--csv m.in` with `--model m.in` would replace the model with the table, and
// `--csv o --plot o` would put both outputs into one file.  Two names are the
// same file when they reach the same inode (hard and symbolic links, "./o"
// and "o", "-" and /dev/stdout redirected to a file), or, for a file not yet
// there, when they resolve to the same absolute path.  "-" for both outputs is
// a collision too: standard output would carry the SVG after the CSV.
#pragma once

#include <string>

namespace csamt::survey {

//
// The EDI directory is replaced whole by a run (OutputDirectory), so the
// model, the CSV and the plot must not be it or lie in it or below it (by
// name, symbolic links resolved), and standard output must not be redirected
// into it: `--model out/R001.edi --edi out` would delete the model.  (A hard
// link of the model in it loses only that name.)  "-" is no directory:
// `--edi -` is refused.

// Throws UsageError naming the options at fault when the CSV or the plot
// output (each "" when not given, "-" for standard output) is the model file,
// or both name the same file; or, with an EDI directory (edi_dir not ""),
// when it is "-" or one of the three is in it (see above).
void check_output_paths(const std::string& model_path, const std::string& csv_path, const std::string& plot_path,
                        const std::string& edi_dir = "");

}  // namespace csamt::survey
