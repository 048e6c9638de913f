// Helpers of the tests that make faults with POSIX calls.
#pragma once

#include <filesystem>
#include <string>

namespace wayfold::test {

// A small tmpfs at `folder` that the test fills and then makes read-only: a
// folder that not even root may write. Needs root; Mounted() tells whether it
// worked (tests skip otherwise).
class TReadOnlyMount {
public:
    explicit TReadOnlyMount(std::filesystem::path folder);
    ~TReadOnlyMount();
    bool Mounted() const { return mounted_; }
    std::string Why() const { return why_; }
    // Remounts read-only; false (and Why()) when refused.
    bool MakeReadOnly();

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace wayfold::test
