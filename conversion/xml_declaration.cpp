/*
 * Steps a small state machine once per character, its state kept in members so that a declaration
 * may be split anywhere between calls.
 */
#include "conversion/xml_declaration.h"

#include <string_view>

namespace wayfold {

bool TXmlDeclarationEnd::Ends(char c)
{
    constexpr std::string_view kCommentStart = "<!--";
    constexpr std::string_view kCommentEnd = "-->";
    // Tested before the quotes: an apostrophe in a comment opens no string.
    if (inComment_) {
        recent_ += c;
        if (recent_.size() > kCommentEnd.size())
            recent_.erase(0, recent_.size() - kCommentEnd.size());
        if (recent_ == kCommentEnd) {
            inComment_ = false;
            recent_.clear();
        }
        return false;
    }
    if (quote_ != 0) {
        if (c == quote_)
            quote_ = 0;
        return false;
    }
    recent_ += c;
    if (recent_.size() > kCommentStart.size())
        recent_.erase(0, recent_.size() - kCommentStart.size());
    if (subsetDepth_ > 0 && recent_ == kCommentStart) {
        inComment_ = true;
        // The opening hyphens are dropped, so that in "<!-->" they cannot also count towards the
        // comment's end.
        recent_.clear();
        return false;
    }
    switch (c) {
    case '"':
    case '\'':
        quote_ = c;
        break;
    case '[':
        ++subsetDepth_;
        break;
    case ']':
        subsetDepth_ = subsetDepth_ > 0 ? subsetDepth_ - 1 : 0;
        break;
    case '>':
        // At depth 1 a ">" closes only a declaration inside the subset.
        return subsetDepth_ == 0;
    default:
        break;
    }
    return false;
}

} // namespace wayfold
