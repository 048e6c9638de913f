#include "runtime/errors.h"

#include <system_error>

namespace wayfold {

// The C runtime's text: Windows' own errors are told by SystemErrorText.
std::string SystemReason(int error) { return std::generic_category().message(error); }

} // namespace wayfold
