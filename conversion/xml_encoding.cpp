#include "conversion/xml_encoding.h"

#include "runtime/read_file.h"
#include "runtime/text.h"

#include <array>
#include <memory>

namespace wayfold {
namespace {

constexpr std::size_t kUtf16BlockSize = 1 << 20;

// The declaration's encoding name ("<?xml version="1.0" encoding="X"?>"), or
// empty where it names none.
std::string_view DeclaredName(std::string_view head)
{
    if (!head.starts_with("<?xml"))
        return {};
    head = head.substr(0, head.find("?>"));
    const std::size_t key = head.find("encoding");
    if (key == std::string_view::npos)
        return {};
    std::size_t at = key + 8;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    if (at >= head.size() || head[at] != '=')
        return {};
    ++at;
    while (at < head.size() && (head[at] == ' ' || head[at] == '\t' || head[at] == '\r' || head[at] == '\n'))
        ++at;
    if (at >= head.size() || (head[at] != '"' && head[at] != '\''))
        return {};
    const std::size_t close = head.find(head[at], at + 1);
    return close == std::string_view::npos ? std::string_view() : head.substr(at + 1, close - at - 1);
}

} // namespace

TXmlEncoding DeclaredXmlEncoding(std::string_view head)
{
    TXmlEncoding encoding;
    if (head.starts_with("\xFF\xFE") || head.starts_with(std::string_view("<\0?\0", 4))) {
        encoding.Kind = TXmlEncoding::TKind::Utf16;
        return encoding;
    }
    if (head.starts_with("\xFE\xFF") || head.starts_with(std::string_view("\0<\0?", 4))) {
        encoding.Kind = TXmlEncoding::TKind::Utf16;
        encoding.BigEndian = true;
        return encoding;
    }
    if (head.starts_with("\xEF\xBB\xBF")) // UTF-8's mark: whatever the declaration says
        return encoding;
    const std::string name = ToLowerAscii(DeclaredName(head));
    // The names XML documents use for the encodings this program reads, as
    // IANA registers them and as Windows and Java programs write them.
    static constexpr struct {
        std::string_view Declared;
        std::string_view CodePage; // empty: the code-page step
    } kKnown[] = {
        {"", ""},
        {"utf-8", ""},
        {"utf8", ""},
        {"us-ascii", ""},
        {"ascii", ""},
        {"utf-16", ""}, // said of a file whose bytes are no UTF-16: its bytes tell
        {"iso-8859-1", "ISO-8859-1"},
        {"iso_8859-1", "ISO-8859-1"},
        {"iso8859-1", "ISO-8859-1"},
        {"latin1", "ISO-8859-1"},
        {"latin-1", "ISO-8859-1"},
        {"l1", "ISO-8859-1"},
        {"windows-1252", "CP1252"},
        {"cp1252", "CP1252"},
        {"shift_jis", "CP932"},
        {"shift-jis", "CP932"},
        {"sjis", "CP932"},
        {"x-sjis", "CP932"},
        {"windows-31j", "CP932"},
        {"cp932", "CP932"},
        {"ms_kanji", "CP932"},
        {"euc-jp", "EUC-JP"},
        {"eucjp", "EUC-JP"},
        {"x-euc-jp", "EUC-JP"},
    };
    for (const auto& known : kKnown) {
        if (name == known.Declared) {
            if (!known.CodePage.empty()) {
                encoding.Kind = TXmlEncoding::TKind::CodePage;
                encoding.Name = known.CodePage;
            }
            return encoding;
        }
    }
    encoding.Kind = TXmlEncoding::TKind::Unknown;
    encoding.Name = DeclaredName(head);
    return encoding;
}

TXmlEncoding DeclaredXmlEncoding(TReadFile& file)
{
    std::array<char, 512> head;
    const std::size_t count = file.ReadAt(0, head.data(), head.size());
    TXmlEncoding encoding = DeclaredXmlEncoding(std::string_view(head.data(), count));
    if (encoding.Kind == TXmlEncoding::TKind::Unknown)
        throw TRefusal{TRefusal::TKind::UnreadableEncoding, encoding.Name};
    return encoding;
}

std::shared_ptr<TReadFile> Utf8TextOfUtf16(TReadFile& file, bool bigEndian, const std::string& besidePath,
                                           const std::function<void()>& afterBlock)
{
    return TReadFile::Scratch(besidePath, file.Path(), [&](const TReadFile::TWriter& write) {
        TUtf16Decoder decoder(bigEndian);
        const auto block = std::make_unique_for_overwrite<char[]>(kUtf16BlockSize);
        std::string text;
        std::uint64_t offset = 0;
        while (const std::size_t count = file.ReadAt(offset, block.get(), kUtf16BlockSize)) {
            offset += count;
            text.clear();
            decoder.Decode(std::string_view(block.get(), count), text);
            write(text);
            if (afterBlock)
                afterBlock();
        }
        text.clear();
        decoder.Finish(text);
        write(text);
    });
}

} // namespace wayfold
