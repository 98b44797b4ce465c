// The fold table held against one built another way: each Windows-1252 byte
// decoded by the C library's converter and folded by its Unicode
// decomposition and case.
#include "search/FoldText.h"

#include <QString>

#include <gtest/gtest.h>

#include <iconv.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The character a Windows-1252 byte stands for; none for the five bytes the
// code page leaves undefined.
std::optional<char16_t> Decoded(unsigned char byte)
{
    iconv_t converter = iconv_open("UTF-16LE", "WINDOWS-1252");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    std::array<unsigned char, 8> out{};
    char* from = in;
    char* to = reinterpret_cast<char*>(out.data());
    std::size_t left = 1;
    std::size_t room = out.size();
    const std::size_t done = iconv(converter, &from, &left, &to, &room);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || room != out.size() - 2)
        return std::nullopt;
    return static_cast<char16_t>(out[0] | (out[1] << 8));
}

// The fold a player expects: a letter whose canonical decomposition starts
// with a plain Latin letter folds to it in lower case ("É" to "e"); another
// letter to its own lower case where the code page has it ("Æ" to "æ"); "Ø"
// and "ø", which Unicode does not decompose, to "o"; the no-break space to a
// space; every other byte stays.
unsigned char ExpectedFold(unsigned char byte, const std::map<char16_t, unsigned char>& codePage)
{
    const std::optional<char16_t> decoded = Decoded(byte);
    if (!decoded)
        return byte;
    const QChar c(*decoded);
    if (c.unicode() == 0x00A0)
        return ' ';
    if (c.unicode() == 0x00D8 || c.unicode() == 0x00F8)
        return 'o';
    if (!c.isLetter())
        return byte;
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    const QChar base = decomposed.at(0).toLower();
    if (base.unicode() >= 'a' && base.unicode() <= 'z')
        return static_cast<unsigned char>(base.unicode());
    const auto lower = codePage.find(c.toLower().unicode());
    return lower != codePage.end() ? lower->second : byte;
}

TEST(FoldTable, foldsEveryByteAsItsUnicodeLetterReads)
{
    std::map<char16_t, unsigned char> codePage;
    for (int b = 0; b < 256; ++b)
        if (const std::optional<char16_t> decoded = Decoded(static_cast<unsigned char>(b)))
            codePage.emplace(*decoded, static_cast<unsigned char>(b));
    // The converter knows the code page: all but its five undefined bytes.
    ASSERT_EQ(codePage.size(), std::size_t{251});

    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(static_cast<int>(foldtext::kFolded[byte]), static_cast<int>(ExpectedFold(byte, codePage)))
            << "byte 0x" << std::hex << b;
    }
}

// Every needle cut from a text, and a few it lacks, found where a plain
// search finds them: at each end of the text and on both sides of the
// sixteen-byte steps.
TEST(FoldTable, containsFindsWhatAPlainSearchFinds)
{
    const std::string texts[] = {"",
                                 "a",
                                 "ab",
                                 "trade partner\nhome",
                                 "ore ore ore ore or",
                                 "x0123456789abcdefghijklmnopqrstuvwxyz0123456789y",
                                 std::string(40, 'a') + "ab" + std::string(40, 'b')};
    for (const std::string& text : texts) {
        std::vector<std::string> needles = {"", "zz", "ba", "aab", "yx", "abc"};
        for (std::size_t from = 0; from < text.size(); ++from)
            for (const std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}})
                if (from + length <= text.size())
                    needles.push_back(text.substr(from, length));
        for (const std::string& needle : needles)
            EXPECT_EQ(foldtext::Contains(text, needle), text.find(needle) != std::string::npos)
                << text << " / " << needle;
    }
}

} // namespace
