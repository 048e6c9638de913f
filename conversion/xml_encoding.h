// The encoding that a GPX or KML document declares for itself, as XML
// readers honour it: its byte-order mark, UTF-16's first bytes, or the XML
// declaration's "encoding" (its names from KnownCharset's table). A
// document that declares none, or UTF-8 (which Japanese tools write over
// Shift-JIS text), is left to the code-page step; UTF-32 is refused.
#pragma once

#include "conversion/file_code_page.h"
#include "conversion/refusal.h"
#include "runtime/code_page.h"
#include "runtime/environment.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace wayfold {

struct TXmlEncoding {
    enum class TKind {
        Undeclared, // or UTF-8: the code-page step decides
        CodePage,   // an ASCII-based code page: Name
        Utf16,      // UTF-16, little-endian or big-endian
        Unknown,    // one this program cannot read: Name as declared
    };
    TKind Kind = TKind::Undeclared;
    std::string Name;
    bool BigEndian = false; // of UTF-16
};

// From the document's first bytes (a few hundred hold the declaration).
TXmlEncoding DeclaredXmlEncoding(std::string_view head);

// The encoding `file` declares, from its first bytes; raises the refusal
// UnreadableEncoding (TRefusal) for one this program cannot read.
TXmlEncoding DeclaredXmlEncoding(TReadFile& file);

// The UTF-8 text of a UTF-16 `file`, decoded once as it is opened into a
// file without a name beside `besidePath` (named `file`'s path in messages),
// so that every reader of the document reads that text and none its
// bytes. `afterBlock` runs after each block (the stop is asked there).
std::shared_ptr<TReadFile> Utf8TextOfUtf16(TReadFile& file, bool bigEndian, const std::string& besidePath,
                                           const std::function<void()>& afterBlock);

// As ReadInFileCodePage, but a document that declares its encoding is read
// in it alone (a UTF-16 one as its UTF-8 text, Utf8TextOfUtf16's);
// `declared` keeps a declared code page while it is used.
template <typename Read>
const TCodePage& ReadInDeclaredCodePage(TTextReader& input, const TXmlEncoding& encoding,
                                        std::optional<TCodePage>& declared, const TEnvironment& environment,
                                        TProgressMeter& progress, Read&& read)
{
    if (encoding.Kind == TXmlEncoding::TKind::Undeclared)
        return ReadInFileCodePage(input, environment, progress, std::forward<Read>(read));
    declared.emplace(encoding.Kind == TXmlEncoding::TKind::CodePage ? TCodePage::Named(encoding.Name)
                                                                    : TCodePage::Utf8());
    TFileCodePage page = TFileCodePage::Fixed(*declared);
    TDecodedLines lines(input, page);
    read(lines);
    return *declared;
}

} // namespace wayfold
