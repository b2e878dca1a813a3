// Descriptors 0, 1 and 2 at start-up.
//
// A program started with a standard descriptor closed (`prog >&-`, `2>&-`)
// would hand that number to the first file it opens, and its progress records
// or error messages would then land inside that output file.  Opening
// /dev/null on every closed one first keeps each stream where it belongs:
// what goes to a closed stream is discarded.
#pragma once

namespace csamt {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is not open.  Call
// first thing in main, before any file is opened.  Returns false when one could
// not be opened (the process then has no safe place for it).
bool open_standard_streams() noexcept;

}  // namespace csamt
