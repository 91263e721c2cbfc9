// What the program and its code reader say to each other: a request's
// header as the reader takes or refuses it, and the answers the program
// takes whole, waits for the rest of, or refuses as broken.
#include "RefusedRequestHeaders.h"

#include "platform/engines/CodeReaderFraming.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tide::codereader;

namespace {

std::vector<unsigned char> header(uint32_t formats, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> bytes(kRequestHeaderBytes);
    putRequestHeader(bytes.data(), {formats, width, height});
    return bytes;
}

std::vector<unsigned char> answerOf(const std::vector<std::string> &texts)
{
    std::vector<unsigned char> answer;
    beginAnswer(answer);
    for (const std::string &text : texts)
        EXPECT_TRUE(addAnswerText(answer, text.data(), text.size()));
    return answer;
}

std::vector<std::string> textsOf(const std::vector<unsigned char> &answer)
{
    std::vector<std::string> texts;
    forEachAnswerText(answer.data(), [&](const char *utf8, size_t length) { texts.emplace_back(utf8, length); });
    return texts;
}

const char *stateName(AnswerState state)
{
    return state == AnswerState::Whole ? "whole" : state == AnswerState::Partial ? "partial" : "broken";
}

std::string stateOf(const std::vector<unsigned char> &bytes)
{
    return stateName(answerState(bytes.data(), bytes.size()));
}

} // namespace

// A header the program writes is taken back as it was written; one the
// reader must not take (it ends with status 2 at it) is refused, whatever
// its numbers, sides whose product overflows included.
TEST(CodeReaderFraming, TheReaderTakesTheHeadersItCanReadAndNoOther)
{
    RequestHeader taken;
    ASSERT_TRUE(takeRequestHeader(header(kAllFormats, 2048, 2048).data(), &taken));
    EXPECT_EQ(taken.formats, kAllFormats);
    EXPECT_EQ(taken.width, 2048u);
    EXPECT_EQ(taken.height, 2048u);
    EXPECT_EQ(taken.pixelBytes(), size_t(kMaxPixels));
    ASSERT_TRUE(takeRequestHeader(header(QRCode, 1, 1).data(), &taken));
    EXPECT_EQ(taken.pixelBytes(), 1u);

    for (const tide::test::RefusedRequestHeader &refused : tide::test::kRefusedRequestHeaders) {
        unsigned char bytes[kRequestHeaderBytes];
        tide::test::putRefusedHeader(bytes, refused);
        EXPECT_FALSE(takeRequestHeader(bytes, &taken)) << refused.name;
    }
}

// Texts written into an answer are read back in their order, the empty and
// the Chinese ones included; every part of the answer short of its end
// waits for the rest; a text that would take the answer past its most is
// left out, and the answer stays whole.
TEST(CodeReaderFraming, AnAnswerIsReadBackWholeAndEachPartOfItWaitsForTheRest)
{
    const std::vector<std::string> texts = {"http://www.example.com/", "", "会员卡 8848", "6901234567892"};
    const std::vector<unsigned char> answer = answerOf(texts);
    EXPECT_EQ(stateOf(answer), "whole");
    EXPECT_EQ(textsOf(answer), texts);
    EXPECT_EQ(textsOf(answerOf({})), std::vector<std::string>());
    for (size_t size = 0; size < answer.size(); ++size)
        EXPECT_STREQ(stateName(answerState(answer.data(), size)), "partial") << size << " bytes";

    std::vector<unsigned char> full;
    beginAnswer(full);
    const std::string large(kMaxAnswerBytes / 2, 'x');
    EXPECT_TRUE(addAnswerText(full, large.data(), large.size()));
    EXPECT_FALSE(addAnswerText(full, large.data(), large.size()));
    EXPECT_TRUE(addAnswerText(full, "tail", 4));
    EXPECT_EQ(stateOf(full), "whole");
    EXPECT_EQ(textsOf(full), std::vector<std::string>({large, "tail"}));
}

// Bytes that can be no answer are broken at once, not waited on: a wrong
// magic, more texts than the most an answer holds, a text's length past it,
// a byte past the last text, more bytes than an answer may take.
TEST(CodeReaderFraming, BytesThatCanBeNoAnswerAreBroken)
{
    const auto withCount = [](uint32_t count) {
        std::vector<unsigned char> bytes = answerOf({});
        put32(bytes.data() + 4, count);
        return bytes;
    };
    std::vector<unsigned char> longText = withCount(1);
    longText.resize(longText.size() + 4);
    put32(longText.data() + kAnswerHeaderBytes, uint32_t(kMaxAnswerBytes) + 1);
    std::vector<unsigned char> wrongMagic = answerOf({"a"});
    put32(wrongMagic.data(), kRequestMagic);
    std::vector<unsigned char> trailing = answerOf({"a"});
    trailing.push_back(0);
    std::vector<unsigned char> tooMany = answerOf({});
    tooMany.resize(kMaxAnswerBytes + 1);
    const struct
    {
        const char *name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"a wrong magic", wrongMagic},
        {"more texts than an answer holds", withCount(uint32_t(kMaxAnswerBytes / 4) + 1)},
        {"a length past the most", longText},
        {"a byte past the last text", trailing},
        {"more bytes than an answer takes", tooMany},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stateOf(c.bytes), "broken") << c.name;
}
