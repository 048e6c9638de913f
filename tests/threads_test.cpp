// What two threads of the program may do at once, also under ThreadSanitizer.
#include "runtime/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace wayfold {
namespace {

// Copies of a code page share one converter. The window's thread (a settings
// error) and a run's worker (a file's name) decode at the same moment, in a
// locale whose code page is no UTF-8: each gets its own text whole.
TEST(CodePage, TwoThreadsDecodeAtOnce)
{
    const TCodePage eucJp = TCodePage::Named("EUC-JP");
    if (eucJp.IsUtf8())
        GTEST_SKIP() << "no EUC-JP converter on this system";
    const TCodePage copy = eucJp;
    const std::string walked = "\xca\xe2\xa4\xa4\xa4\xbf\xc6\xbb"; // 歩いた道
    const std::string map = "\xc3\xcf\xbf\xde";                    // 地図
    std::string texts[2];
    for (int i = 0; i < 400; ++i) {
        texts[0] += walked;
        texts[1] += map;
    }
    std::vector<std::string> wrong[2];
    auto decode = [&](const TCodePage& page, int which, const std::string& expected) {
        for (int round = 0; round < 300; ++round) {
            std::string scratch;
            const std::string_view text = page.Decode(texts[which], scratch);
            if (text != expected)
                wrong[which].emplace_back(text);
        }
    };
    std::string expected[2];
    for (int i = 0; i < 400; ++i) {
        expected[0] += "歩いた道";
        expected[1] += "地図";
    }
    std::thread worker([&] { decode(eucJp, 0, expected[0]); });
    decode(copy, 1, expected[1]);
    worker.join();
    EXPECT_TRUE(wrong[0].empty()) << wrong[0].size() << " of 300 decoded wrong";
    EXPECT_TRUE(wrong[1].empty()) << wrong[1].size() << " of 300 decoded wrong";
}

} // namespace
} // namespace wayfold
