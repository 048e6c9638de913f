// The read-ahead rule: every line a reader hands out is followed by at least
// kReadablePast bytes that may be read (the next line's, or zeros), and so is
// every text made from such lines on its way to a scanner: a line decoded from
// another code page, a token gathered from pieces, a number copied out of a
// tag. The scanners and the number reading of lines (runtime/numbers.h) look
// ahead there a word at a time, deciding nothing by what they find.
//
// A text under the rule is a TPaddedView, made only where the rule is kept:
// by the text reader, KeepReadAhead, TLineCopy, TShortPaddedCopy and the
// decoding of lines. Its parts keep the type (the bytes after a part are the
// rest of the text, then the rule's), so that code that reads ahead takes a
// TPaddedView, and a plain std::string_view does not compile there.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace wayfold {

inline constexpr std::size_t kReadablePast = 32;

class TPaddedView;
TPaddedView KeepReadAhead(std::string& text);

class TPaddedView {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // Empty, followed by zeros.
    constexpr TPaddedView() : text_(kZeros, 0) {}

    // Gives up the promise: any plain view may be made of it.
    operator std::string_view() const { return text_; }
    std::string_view Text() const { return text_; }

    const char* data() const { return text_.data(); }
    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    char operator[](std::size_t at) const { return text_[at]; }
    char front() const { return text_.front(); }
    char back() const { return text_.back(); }
    const char* begin() const { return text_.data(); }
    const char* end() const { return text_.data() + text_.size(); }

    TPaddedView substr(std::size_t at, std::size_t count = npos) const { return TPaddedView(text_.substr(at, count)); }
    // The `count` bytes from `from`, which lie within the text: unchecked, for
    // the scanning loops that found them there.
    TPaddedView Part(const char* from, std::size_t count) const { return TPaddedView(std::string_view(from, count)); }
    // From `from` (within the text) to its end.
    TPaddedView From(const char* from) const { return Part(from, text_.data() + text_.size() - from); }
    void remove_prefix(std::size_t count) { text_.remove_prefix(count); }
    void remove_suffix(std::size_t count) { text_.remove_suffix(count); }

    std::size_t find(char c, std::size_t at = 0) const { return text_.find(c, at); }
    std::size_t find(std::string_view s, std::size_t at = 0) const { return text_.find(s, at); }
    std::size_t find_first_of(std::string_view s, std::size_t at = 0) const { return text_.find_first_of(s, at); }
    std::size_t rfind(char c, std::size_t at = npos) const { return text_.rfind(c, at); }
    bool starts_with(std::string_view s) const { return text_.starts_with(s); }
    bool starts_with(char c) const { return text_.starts_with(c); }

    friend bool operator==(TPaddedView a, std::string_view b) { return a.text_ == b; }

private:
    explicit TPaddedView(std::string_view text) : text_(text) {}

    friend class TTextReader;
    friend class TFileCodePage;
    friend class TLineCopy;
    template <std::size_t Longest>
    friend class TShortPaddedCopy;
    friend TPaddedView KeepReadAhead(std::string& text);

    static constexpr char kZeros[kReadablePast] = {};
    std::string_view text_;
};

// Puts the rule's bytes, zeros, after the text held in `text` (which then
// holds them too); returns a view of the text alone.
inline TPaddedView KeepReadAhead(std::string& text)
{
    const std::size_t size = text.size();
    text.append(kReadablePast, '\0');
    return TPaddedView(std::string_view(text.data(), size));
}

// A copy of a text, under the rule: a line made up by a test, say.
class TLineCopy {
public:
    explicit TLineCopy(std::string_view text) : bytes_(text), text_(KeepReadAhead(bytes_)) {}
    TLineCopy(const TLineCopy&) = delete;
    TLineCopy& operator=(const TLineCopy&) = delete;
    operator TPaddedView() const { return text_; }

private:
    std::string bytes_;
    TPaddedView text_;
};

// A copy of a text of at most `Longest` bytes, under the rule, without an
// allocation (a number copied out of a name or a value).
template <std::size_t Longest>
class TShortPaddedCopy {
public:
    explicit TShortPaddedCopy(std::string_view text) : size_(text.size() < Longest ? text.size() : Longest)
    {
        std::memcpy(bytes_, text.data(), size_);
    }
    TShortPaddedCopy(const TShortPaddedCopy&) = delete;
    TShortPaddedCopy& operator=(const TShortPaddedCopy&) = delete;
    operator TPaddedView() const { return TPaddedView(std::string_view(bytes_, size_)); }

private:
    char bytes_[Longest + kReadablePast] = {};
    std::size_t size_;
};

} // namespace wayfold
