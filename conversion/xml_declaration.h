// The end of an XML declaration ("<!DOCTYPE kml [ … ]>"), read a character
// at a time as the document's pieces come: its quoted strings and its
// internal subset are passed over, and the subset's declarations and
// comments may hold any markup (an entity's text is no part of the document
// for the readings). The GPX and KML scanners both pass over declarations so.
#pragma once

#include <string>

namespace wayfold {

class TXmlDeclarationEnd {
public:
    // The declaration's next character (after "<!"): true at the ">" that
    // ends it.
    bool Ends(char c);

private:
    char quote_ = 0;      // the quote of the string being read
    int subsetDepth_ = 0; // inside "[" … "]" (a DOCTYPE's internal subset)
    std::string recent_;  // the last characters, for a comment's start and end
    bool inComment_ = false;
};

} // namespace wayfold
