// A file that a reading refuses to convert: nothing is written, the intake
// says why and goes on with the next file. Raised by a format's reading (or
// by the frame, for what every reading shares); worded only by the intake.
#pragma once

#include <string>

namespace wayfold {

struct TRefusal {
    enum class TKind {
        UnreadableEncoding, // a document's encoding this program cannot read: Detail as declared
        NotAZip,            // a KMZ that is no zip archive
        NoKmlDocument,      // a KMZ without a ".kml" entry
        EncryptedDocument,  // a KMZ whose document is encrypted
        DocumentMethod,     // a KMZ whose document is compressed by a method other than stored or deflate
        DamagedArchive,     // a KMZ whose directory or document does not agree with itself
        ChangedWhileRead,   // what was read of the file changed while it was read
        NotFit,             // a ".fit" whose bytes are no FIT file
    };
    TKind Kind;
    std::string Detail;
};

} // namespace wayfold
