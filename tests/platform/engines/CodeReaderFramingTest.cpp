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

std::vector<unsigned char> header(uint32_t number, uint32_t formats, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> bytes(kRequestHeaderBytes);
    putRequestHeader(bytes.data(), {number, formats, width, height});
    return bytes;
}

std::vector<unsigned char> answerOf(const std::vector<std::string> &texts, uint32_t number = 7)
{
    std::vector<unsigned char> answer;
    beginAnswer(answer, number);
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

// "whole (N bytes)", "partial" or "broken": what the bytes begin with.
std::string stateOf(const unsigned char *bytes, size_t size)
{
    size_t length = 0;
    switch (answerState(bytes, size, &length)) {
    case AnswerState::Whole:
        return "whole (" + std::to_string(length) + " bytes)";
    case AnswerState::Partial:
        return "partial";
    case AnswerState::Broken:
        return "broken";
    }
    return "?";
}

std::string stateOf(const std::vector<unsigned char> &bytes)
{
    return stateOf(bytes.data(), bytes.size());
}

std::string whole(const std::vector<unsigned char> &answer)
{
    return "whole (" + std::to_string(answer.size()) + " bytes)";
}

} // namespace

// A header the program writes is taken back as it was written, its number
// included; one the reader must not take (it ends with status 2 at it) is
// refused, whatever its numbers, sides whose product overflows included.
TEST(CodeReaderFraming, TheReaderTakesTheHeadersItCanReadAndNoOther)
{
    RequestHeader taken;
    ASSERT_TRUE(takeRequestHeader(header(0xfffffffeu, kAllFormats, 2048, 2048).data(), &taken));
    EXPECT_EQ(taken.number, 0xfffffffeu);
    EXPECT_EQ(taken.formats, kAllFormats);
    EXPECT_EQ(taken.width, 2048u);
    EXPECT_EQ(taken.height, 2048u);
    EXPECT_EQ(taken.pixelBytes(), size_t(kMaxPixels));
    ASSERT_TRUE(takeRequestHeader(header(1, QRCode, 1, 1).data(), &taken));
    EXPECT_EQ(taken.number, 1u);
    EXPECT_EQ(taken.pixelBytes(), 1u);

    for (const tide::test::RefusedRequestHeader &refused : tide::test::kRefusedRequestHeaders) {
        unsigned char bytes[kRequestHeaderBytes];
        tide::test::putRefusedHeader(bytes, refused);
        EXPECT_FALSE(takeRequestHeader(bytes, &taken)) << refused.name;
    }
}

// Texts written into an answer are read back in their order, the empty and
// the Chinese ones included, with the number of the request it answers;
// every part of the answer short of its end waits for the rest; a text that
// would take the answer past its most is left out, and the answer stays
// whole.
TEST(CodeReaderFraming, AnAnswerIsReadBackWholeAndEachPartOfItWaitsForTheRest)
{
    const std::vector<std::string> texts = {"http://www.example.com/", "", "会员卡 8848", "6901234567892"};
    const std::vector<unsigned char> answer = answerOf(texts, 41);
    EXPECT_EQ(stateOf(answer), whole(answer));
    EXPECT_EQ(requestNumber(answer.data()), 41u);
    EXPECT_EQ(textsOf(answer), texts);
    EXPECT_EQ(textsOf(answerOf({})), std::vector<std::string>());
    for (size_t size = 0; size < answer.size(); ++size)
        EXPECT_EQ(stateOf(answer.data(), size), "partial") << size << " bytes";

    std::vector<unsigned char> full;
    beginAnswer(full, 1);
    const std::string large(kMaxAnswerBytes / 2, 'x');
    EXPECT_TRUE(addAnswerText(full, large.data(), large.size()));
    EXPECT_FALSE(addAnswerText(full, large.data(), large.size()));
    EXPECT_TRUE(addAnswerText(full, "tail", 4));
    EXPECT_EQ(stateOf(full), whole(full));
    EXPECT_EQ(textsOf(full), std::vector<std::string>({large, "tail"}));
}

// Answers that follow each other in the reader's output are taken one at a
// time: the first is whole at its own length, whatever comes after it, and
// what is left begins the next one, whole or partial.
TEST(CodeReaderFraming, AnswersThatFollowEachOtherAreTakenOneAtATime)
{
    const std::vector<unsigned char> first = answerOf({"stray"}, 1), second = answerOf({"a", "b"}, 2);
    std::vector<unsigned char> both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(stateOf(both), whole(first));
    EXPECT_EQ(stateOf(both.data() + first.size(), second.size()), whole(second));
    EXPECT_EQ(requestNumber(both.data() + first.size()), 2u);
    EXPECT_EQ(stateOf(both.data(), first.size() + 1), whole(first));
    EXPECT_EQ(stateOf(both.data() + first.size(), 1), "partial");
}

// Bytes that can be no answer are broken at once, not waited on: a wrong
// magic, more texts than the most an answer holds, a text's length past it,
// a text that would end past it.
TEST(CodeReaderFraming, BytesThatCanBeNoAnswerAreBroken)
{
    const auto withCount = [](uint32_t count) {
        std::vector<unsigned char> bytes = answerOf({});
        put32(bytes.data() + 8, count);
        return bytes;
    };
    std::vector<unsigned char> longText = withCount(1);
    longText.resize(longText.size() + 4);
    put32(longText.data() + kAnswerHeaderBytes, uint32_t(kMaxAnswerBytes) + 1);
    // A text that fills the answer but for a few bytes, then one more.
    std::vector<unsigned char> pastTheMost = withCount(2);
    const size_t filling = kMaxAnswerBytes - kAnswerHeaderBytes - 4 - 2;
    pastTheMost.resize(pastTheMost.size() + 4 + filling + 4);
    put32(pastTheMost.data() + kAnswerHeaderBytes, uint32_t(filling));
    std::vector<unsigned char> wrongMagic = answerOf({"a"});
    put32(wrongMagic.data(), kRequestMagic);
    const struct
    {
        const char *name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"a wrong magic", wrongMagic},
        {"more texts than an answer holds", withCount(uint32_t(kMaxAnswerBytes / 4) + 1)},
        {"a length past the most", longText},
        {"a text that would end past the most", pastTheMost},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stateOf(c.bytes), "broken") << c.name;
}
