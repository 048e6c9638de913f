// How far a conversion has come, told to its host as the input is read: the
// bytes done of all the reading it plans (the track run reads its input
// twice, the pre-scan and the record pass, and says when its pre-scan
// stopped early), a reading started over counted on top. After each block
// the host is asked whether to stop at once, and TConversionStopped is
// raised when it says so.
#pragma once

#include "conversion/conversion_host.h"
#include "runtime/environment.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace wayfold {

class TTextReader;

class TProgressMeter {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    // `passes` readings of the input that `reader` reads; the file's name as
    // the environment's file names decode.
    TProgressMeter(TConversionHost& host, TTextReader& reader, int passes, const TEnvironment& environment);
    // Tells the host that the conversion ended, however it ended.
    ~TProgressMeter();
    TProgressMeter(const TProgressMeter&) = delete;
    TProgressMeter& operator=(const TProgressMeter&) = delete;

    // The reader starts pass `pass` (from 0) at the start of the file.
    void StartPass(int pass) { passStart_ = static_cast<std::uint64_t>(pass) * size_ + offPlan_; }
    // The reader starts the current pass over (the file read again in
    // another code page): what it read of it counts on top of the passes.
    void ReadAgain()
    {
        offPlan_ += reached_;
        passStart_ += reached_;
        total_ += reached_;
        reached_ = 0;
    }
    // The current pass ended at the last block read: the rest of the file is
    // not read in it.
    void SkipRestOfPass()
    {
        offPlan_ -= size_ - reached_;
        total_ -= size_ - reached_;
    }
    // All read: 100 %.
    void Finish();

private:
    void BlockRead(std::uint64_t offset);
    void Tell(std::uint64_t done);

    // At most this many reports a second reach the host.
    static constexpr std::chrono::milliseconds kInterval{100};

    TConversionHost& host_;
    TTextReader& reader_;
    TClock clock_;
    std::string file_;
    std::uint64_t size_;
    std::uint64_t total_;
    std::uint64_t passStart_ = 0;
    std::uint64_t reached_ = 0; // of the file in the current pass
    // Read beyond the planned passes (a pass started over), less what a pass
    // that ended early left unread; modulo 2^64, as the sums it goes into.
    std::uint64_t offPlan_ = 0;
    std::uint64_t done_ = 0; // never told less than before
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastTold_;
};

} // namespace wayfold
