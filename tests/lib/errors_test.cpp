// The error table, the error lookup and the driver identification.
#include "errors.h"
#include "result_codes.h"
#include "tavolink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The public header's codes, each under its own name: a code whose table
// record carries another name or value fails here.
#define TAVO_HEADER_CODE(name, code, message) {Tavo_##name, "Tavo_" #name},
// One entry of the expected list. Its order matters as well, since the table test compares record
// by record at the same position.
struct HeaderCode {
    uint32_t Code;
    const char *Name;
};
// The macro builds value and text from the same name and drops the message, so NoData becomes
// {Tavo_NoData, "Tavo_NoData"}. A code added to TAVO_RESULT_CODES is tested here without further
// work.
const HeaderCode kHeaderCodes[] = {TAVO_RESULT_CODES(TAVO_HEADER_CODE)};
#undef TAVO_HEADER_CODE

// Filler for output buffers: a byte that still has this value counts as not written.
constexpr char kPoison = '\x5a';

std::vector<char> poisoned(std::size_t size)
{
    return std::vector<char>(size, kPoison);
}

// Checks from the given index to the end of the buffer. Passing the size given to the function
// under test shows that nothing was written behind it. An index at or past the end compares
// nothing and gives true.
bool allPoison(const std::vector<char> &buffer, std::size_t from = 0)
{
    for (std::size_t i = from; i < buffer.size(); ++i)
        if (buffer[i] != kPoison)
            return false;
    return true;
}

TEST(ErrorTable, HoldsEveryHeaderCodeInOrderAndEndsWithTheClosingRecord)
{
    std::size_t i = 0;
    for (const HeaderCode &expected : kHeaderCodes) {
        SCOPED_TRACE(expected.Name);
        // An assert and not an expectation: a null name marks the closing record, and going on
        // from there would read past the end of the table.
        ASSERT_NE(Tavo_Errors[i].Name, nullptr) << "table ends early at record " << i;
        EXPECT_EQ(Tavo_Errors[i].Code, expected.Code);
        EXPECT_STREQ(Tavo_Errors[i].Name, expected.Name);
        ASSERT_NE(Tavo_Errors[i].Message, nullptr);
        EXPECT_GT(std::strlen(Tavo_Errors[i].Message), 0u);
        ++i;
    }
    // After the loop, i equals the number of header codes. A surplus record in the table would
    // stand at this place and fail the three checks.
    EXPECT_EQ(Tavo_Errors[i].Code, 0u);
    EXPECT_EQ(Tavo_Errors[i].Name, nullptr);
    EXPECT_EQ(Tavo_Errors[i].Message, nullptr);
}

TEST(ErrorTable, CodesAscendWithoutRepeats)
{
    // Starts at 1 because each record is compared with the one before it. The strict comparison
    // rules out equal codes as well as a wrong order.
    for (std::size_t i = 1; Tavo_Errors[i].Name != nullptr; ++i)
        EXPECT_LT(Tavo_Errors[i - 1].Code, Tavo_Errors[i].Code) << Tavo_Errors[i].Name;
}

TEST(ErrorInfo, EveryHeaderCodeGivesItsNameAndMessage)
{
    for (const HeaderCode &expected : kHeaderCodes) {
        SCOPED_TRACE(expected.Name);
        // Both buffers must hold the longest name and message with their terminator. A text that
        // outgrows them is cut, and the comparison below then fails although the table is right.
        char name[50];
        char message[150];
        ASSERT_EQ(TavoGetErrorInfo(expected.Code, name, sizeof name, message, sizeof message), 0u);
        EXPECT_STREQ(name, expected.Name);
        EXPECT_STREQ(Tavo_ErrorName(expected.Code), expected.Name);
        // The messages are matched as they stand, so compare them whole.
        const TavoErrorRecord *record = Tavo_Errors;
        // Looks the code up directly in the table, so the expected message does not depend on the
        // function being tested. If the code is missing, the loop stops at the closing record,
        // whose null message can't match.
        while (record->Name != nullptr && record->Code != expected.Code)
            ++record;
        EXPECT_STREQ(message, record->Message);
    }
}

TEST(ErrorInfo, MessagesKeepTheirFixedWording)
{
    struct Case {
        uint32_t Code;
        const char *Message;
    };
    // The texts are compared letter for letter, unusual spellings included, so tidying up a
    // message in the table fails here.
    const Case cases[] = {
        {Tavo_AccNotAllowed,
         "access not allowed(e.g. Soft Realtime Mode enabled, Venor master already in use, ...)"},
        {Tavo_NotInitialized, "not initialised"},
        {Tavo_HostnameTooLong, "hostname is to long/short"},
        {Tavo_CantInitWinSock, "WSAStartup() call failed on WIN32"},
        {Tavo_HostNotFound, "gethostbyname() could not resolve hostname"},
        {Tavo_SendError, "Error ocurred while sending data to the device"},
        {Tavo_ReceiveError, "Error ocurred while receiving data from the device"},
        {Tavo_InvalidHandle, "The handle passed to any Tavo* function is invalid"},
        {Tavo_FieldNotAvail,
         "The data field requested is not available for the current connection"},
        {Tavo_CantStoppMeasurement, "can not stopp series of measurement or SPC"},
        {Tavo_TmpCmpEn, "Temp. compensation is enabled"},
        {Tavo_InvCmpTable, "invalid compensation table"},
    };
    for (const Case &c : cases) {
        char message[150];
        ASSERT_EQ(TavoGetErrorInfo(c.Code, nullptr, 0, message, sizeof message), 0u);
        EXPECT_STREQ(message, c.Message);
    }
}

TEST(ErrorInfo, ZeroAndUnknownCodesAreIllegalAndTouchNothing)
{
    // 0 is also the code of the closing record. A lookup that compared codes before checking for
    // the end would find that record and hand out its null texts.
    for (uint32_t code :
         {0u, 1u, 0x60000001u, 0x6000000bu, 0xa0000015u, 0xb000000eu, 0xffffffffu}) {
        SCOPED_TRACE(code);
        std::vector<char> name = poisoned(20);
        std::vector<char> message = poisoned(20);
        EXPECT_EQ(TavoGetErrorInfo(code, name.data(), 20, message.data(), 20),
                  Tavo_IllegalParameter);
        EXPECT_TRUE(allPoison(name));
        EXPECT_TRUE(allPoison(message));
        EXPECT_EQ(Tavo_ErrorName(code), nullptr);
    }
}

TEST(ErrorInfo, LongNameIsCutToSizeMinusOneAndTerminated)
{
    std::vector<char> name = poisoned(16);
    // Size 10 leaves nine characters, "Tavo_AccN", with the terminator at index 9. The bytes 10 to
    // 15 lie beyond the size and must keep the filler.
    ASSERT_EQ(TavoGetErrorInfo(Tavo_AccNotAllowed, name.data(), 10, nullptr, 0), 0u);
    EXPECT_EQ(std::string(name.data()), "Tavo_AccN");
    EXPECT_EQ(name[9], '\0');
    EXPECT_TRUE(allPoison(name, 10)) << "wrote past the given size";
}

// "Tavo_NoData" has 11 characters: around that size the terminator decides.
TEST(ErrorInfo, CutAtTheLengthBoundaryKeepsTheTerminatorInside)
{
    struct Case {
        int32_t Size;
        const char *Expected;
    };
    // Size 11 has no room for the terminator behind the full name, so the last letter gives way.
    // Size 12 fits exactly, and size 13 leaves one spare byte.
    for (const Case &c :
         {Case{11, "Tavo_NoDat"}, Case{12, "Tavo_NoData"}, Case{13, "Tavo_NoData"}}) {
        SCOPED_TRACE(c.Size);
        std::vector<char> name = poisoned(20);
        ASSERT_EQ(TavoGetErrorInfo(Tavo_NoData, name.data(), c.Size, nullptr, 0), 0u);
        EXPECT_STREQ(name.data(), c.Expected);
        EXPECT_TRUE(allPoison(name, static_cast<std::size_t>(c.Size)));
    }
}

TEST(ErrorInfo, MessageIsCutLikeTheName)
{
    std::vector<char> message = poisoned(24);
    // Size 8 gives the seven characters "The net" and a terminator. The null name with size 0
    // shows that the message can be asked for alone.
    ASSERT_EQ(TavoGetErrorInfo(Tavo_ConnTimeout, nullptr, 0, message.data(), 8), 0u);
    EXPECT_EQ(std::string(message.data()), "The net");
    EXPECT_TRUE(allPoison(message, 8));
}

TEST(ErrorInfo, SizeOneGivesAnEmptyTerminatedText)
{
    std::vector<char> name = poisoned(4);
    std::vector<char> message = poisoned(4);
    // The smallest size that writes anything: the single byte goes to the terminator, and the call
    // still succeeds.
    ASSERT_EQ(TavoGetErrorInfo(Tavo_ConnReset, name.data(), 1, message.data(), 1), 0u);
    EXPECT_EQ(name[0], '\0');
    EXPECT_EQ(message[0], '\0');
    EXPECT_TRUE(allPoison(name, 1));
    EXPECT_TRUE(allPoison(message, 1));
}

TEST(ErrorInfo, TextThatFitsIsZeroFilledUpToTheSize)
{
    std::vector<char> name = poisoned(32);
    // The name takes bytes 0 to 10, bytes 11 to 19 are zeroed, and from 20 on the filler stays.
    // The size is smaller than the buffer so that both limits can be seen, and callers must pass
    // no more than they really own, since the whole size is written.
    ASSERT_EQ(TavoGetErrorInfo(Tavo_NoData, name.data(), 20, nullptr, 0), 0u);
    EXPECT_STREQ(name.data(), "Tavo_NoData");
    for (std::size_t i = std::strlen("Tavo_NoData"); i < 20; ++i)
        EXPECT_EQ(name[i], '\0') << i;
    EXPECT_TRUE(allPoison(name, 20));
}

// A size of 0 or less leaves its buffer alone; the other buffer is still filled.
TEST(ErrorInfo, SizeZeroOrNegativeLeavesThatBufferUntouched)
{
    // A negative size must be caught while it is still signed: turned into an unsigned length, -1
    // would become the largest possible one.
    for (int32_t size : {0, -1, -1000}) {
        SCOPED_TRACE(size);
        std::vector<char> name = poisoned(16);
        char message[64];
        ASSERT_EQ(TavoGetErrorInfo(Tavo_FIFOEmpty, name.data(), size, message, sizeof message), 0u);
        EXPECT_TRUE(allPoison(name));
        EXPECT_STREQ(message, "The FIFO is empty, cannot retrieve element");

        // The same with the roles swapped: now the message has the unusable size and the name must
        // still arrive.
        char name2[32];
        std::vector<char> message2 = poisoned(16);
        ASSERT_EQ(TavoGetErrorInfo(Tavo_FIFOEmpty, name2, sizeof name2, message2.data(), size), 0u);
        EXPECT_STREQ(name2, "Tavo_FIFOEmpty");
        EXPECT_TRUE(allPoison(message2));
    }
}

TEST(ErrorInfo, NullBuffersAreSkipped)
{
    // A null pointer is skipped whatever size comes with it. With both null the call merely tells
    // whether the code is known.
    EXPECT_EQ(TavoGetErrorInfo(Tavo_KeyError, nullptr, 50, nullptr, 150), 0u);

    char message[150];
    ASSERT_EQ(TavoGetErrorInfo(Tavo_KeyError, nullptr, 50, message, sizeof message), 0u);
    EXPECT_STREQ(message, "not allowed key or key commands too fast");

    char name[50];
    ASSERT_EQ(TavoGetErrorInfo(Tavo_KeyError, name, sizeof name, nullptr, 150), 0u);
    EXPECT_STREQ(name, "Tavo_KeyError");
}

TEST(DriverID, SizeOfEightOrLessIsTooSmallAndWritesNothing)
{
    // The identification has eight digits, so 8 is the largest size that fails: it would hold the
    // digits but not the terminator.
    for (uint32_t size : {0u, 1u, 8u}) {
        SCOPED_TRACE(size);
        std::vector<char> buffer = poisoned(12);
        EXPECT_EQ(TavoGetDriverID(buffer.data(), size), Tavo_BufferTooSmall);
        EXPECT_TRUE(allPoison(buffer));
    }
}

TEST(DriverID, SizeNineGivesTheDigitsAndTheTerminator)
{
    std::vector<char> buffer = poisoned(12);
    ASSERT_EQ(TavoGetDriverID(buffer.data(), 9), 0u);
    // Both strings are built with an explicit length of 9, because otherwise they would end at the
    // zero and the terminator would not be compared.
    EXPECT_EQ(std::string(buffer.data(), 9), std::string("58216930\0", 9));
    EXPECT_TRUE(allPoison(buffer, 9));
}

TEST(DriverID, RestOfTheBufferIsZeroFilledUpToItsSize)
{
    std::vector<char> buffer = poisoned(40);
    // Of the 40 bytes only 32 are offered: digits in 0 to 7, zeros in 8 to 31, filler from 32 on.
    ASSERT_EQ(TavoGetDriverID(buffer.data(), 32), 0u);
    EXPECT_STREQ(buffer.data(), "58216930");
    for (std::size_t i = 8; i < 32; ++i)
        EXPECT_EQ(buffer[i], '\0') << i;
    EXPECT_TRUE(allPoison(buffer, 32));
}

TEST(DriverID, NullBufferIsRefused)
{
    // Size 9 would be enough, so the refusal can only come from the null pointer.
    EXPECT_EQ(TavoGetDriverID(nullptr, 9), Tavo_IllegalParameter);
}

TEST(DriverVersion, IsOne)
{
    // A start value other than 1 shows that the call really writes the version.
    int32_t version = -7;
    ASSERT_EQ(TavoGetDriverVersion(&version), 0u);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(TavoGetDriverVersion(nullptr), Tavo_IllegalParameter);
}

} // namespace
